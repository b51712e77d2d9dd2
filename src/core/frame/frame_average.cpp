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
    sum1_.fill(0);
    sum2_.fill(0);
    key_.reset();
}

FrameCounts FrameAverager::add(const FrameCounts& frame, const AcquisitionKey& key) {
    if (key_ != key)
        restart();
    key_ = key;
    if (kept_.size() < static_cast<std::size_t>(depth_)) {
        kept_.push_back(frame);
    } else {
        FrameCounts& oldest = kept_[next_];
        for (std::size_t k = 0; k < sum1_.size(); ++k) {
            sum1_[k] -= oldest.ch1[k];
            sum2_[k] -= oldest.ch2[k];
        }
        oldest = frame;
        next_ = (next_ + 1) % kept_.size();
    }
    for (std::size_t k = 0; k < sum1_.size(); ++k) {
        sum1_[k] += frame.ch1[k];
        sum2_[k] += frame.ch2[k];
    }
    count_ = static_cast<int>(kept_.size());
    const auto n = static_cast<uint32_t>(count_);
    FrameCounts mean{};
    mean.whole = true;
    for (std::size_t k = 0; k < sum1_.size(); ++k) {
        mean.ch1[k] = rounded_mean(sum1_[k], n);
        mean.ch2[k] = rounded_mean(sum2_[k], n);
    }
    return mean;
}

} // namespace orvane
