#include "core/frame/frame_average.h"

#include <algorithm>

namespace orvane {

namespace {

uint16_t rounded_mean(uint32_t sum, uint32_t n) {
    uint32_t q = sum / n;
    const uint32_t twice_rest = 2 * (sum % n);
    if (twice_rest > n || (twice_rest == n && (q & 1) != 0))
        ++q;
    return static_cast<uint16_t>(q);
}

} // namespace

std::string frame_text(const FrameCounts& c) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(kFrameChars, '0');
    const auto put = [&text](std::size_t at, uint16_t v) {
        for (int d = 3; d >= 0; --d, v = static_cast<uint16_t>(v >> 4))
            text[at + static_cast<std::size_t>(d)] = kDigits[v & 0xF];
    };
    for (std::size_t k = 0; k < c.ch1.size(); ++k) {
        put(8 * k, c.ch1[k]);
        put(8 * k + 4, c.ch2[k]);
    }
    return text;
}

FrameAverager::FrameAverager(int depth)
    : depth_(std::clamp(depth, kFewestAveraged, kMostAveraged)) {
    kept_.reserve(static_cast<std::size_t>(depth_));
}

void FrameAverager::restart() {
    count_ = 0;
    next_ = 0;
    kept_.clear();
    kept_columns_.clear();
    sum1_.fill(0);
    sum2_.fill(0);
    have_.fill(0);
    key_.reset();
    covered_ = {};
}

FrameCounts FrameAverager::add(const FrameCounts& frame, const AcquisitionKey& key,
                               std::optional<DrawnColumns> columns) {
    if (key_ != key)
        restart();
    key_ = key;
    const auto range = [](const std::optional<DrawnColumns>& c) {
        return c ? std::pair{static_cast<std::size_t>(std::max(c->first, 0)),
                             static_cast<std::size_t>(std::min(c->last, kFramePairs - 1))}
                 : std::pair{std::size_t{0}, static_cast<std::size_t>(kFramePairs - 1)};
    };
    if (kept_.size() < static_cast<std::size_t>(depth_)) {
        kept_.push_back(frame);
        kept_columns_.push_back(columns);
    } else {
        FrameCounts& oldest = kept_[next_];
        const auto [from, to] = range(kept_columns_[next_]);
        for (std::size_t k = from; k <= to; ++k) {
            sum1_[k] -= oldest.ch1[k];
            sum2_[k] -= oldest.ch2[k];
            --have_[k];
        }
        oldest = frame;
        kept_columns_[next_] = columns;
        next_ = (next_ + 1) % kept_.size();
    }
    const auto [from, to] = range(columns);
    for (std::size_t k = from; k <= to; ++k) {
        sum1_[k] += frame.ch1[k];
        sum2_[k] += frame.ch2[k];
        ++have_[k];
    }
    count_ = static_cast<int>(kept_.size());
    FrameCounts mean{};
    mean.whole = true;
    int first = kFramePairs, last = -1;
    for (std::size_t k = 0; k < sum1_.size(); ++k)
        if (have_[k] > 0) {
            mean.ch1[k] = rounded_mean(sum1_[k], have_[k]);
            mean.ch2[k] = rounded_mean(sum2_[k], have_[k]);
            first = std::min(first, static_cast<int>(k));
            last = static_cast<int>(k);
        }
    covered_ = {std::max(first, kFirstDrawnSample), last};
    if (std::find(have_.begin(), have_.end(), 0) != have_.end())
        fill_uncovered(mean);
    return mean;
}

void FrameAverager::fill_uncovered(FrameCounts& mean) const {
    // Each column no frame had from its nearest one that some frame had, the left one of two
    // as near.
    std::array<int, kFramePairs> left{};
    int at = -1;
    for (int k = 0; k < kFramePairs; ++k) {
        if (have_[static_cast<std::size_t>(k)] > 0)
            at = k;
        left[static_cast<std::size_t>(k)] = at;
    }
    int right = -1;
    for (int k = kFramePairs - 1; k >= 0; --k) {
        const auto i = static_cast<std::size_t>(k);
        if (have_[i] > 0) {
            right = k;
            continue;
        }
        const int l = left[i];
        const int from = l >= 0 && (right < 0 || k - l <= right - k) ? l : right;
        if (from < 0)
            continue;
        mean.ch1[i] = mean.ch1[static_cast<std::size_t>(from)];
        mean.ch2[i] = mean.ch2[static_cast<std::size_t>(from)];
    }
}

} // namespace orvane
