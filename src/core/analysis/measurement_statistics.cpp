#include "core/analysis/measurement_statistics.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane {

namespace {

// The rounding of each update costs m2 at most a few units in the last place of that update's
// own size. Once the updates since the last exact pass add up to this many times what m2 still
// holds, as when a wide spread has just left the window and a narrow one is left, their
// rounding could show in the tenth digit of the deviation, so the window is summed again.
constexpr double kMostUpdatesPerSpread = 1e3;

bool is_value(double v) {
    return !std::isnan(v);
}

} // namespace

RunningStatistics::RunningStatistics(std::size_t window) : window_(window) {}

void RunningStatistics::reset() {
    *this = RunningStatistics(window_);
}

// Welford's updates: each one moves the mean by the new value's share of its distance from it,
// so a large common offset never enters the sum of squares, which holds only the deviations.
// A window takes a value out by the same update run backwards. That one is not exact, and its
// errors, unlike those of adding, do not shrink beside a growing sum; so the window is summed
// again from its ring once it has turned over (one extra pass per window of frames, a constant
// share of each frame), and sooner when the updates' size says their rounding could be seen.
void RunningStatistics::add(std::optional<double> value) {
    const bool present = value && std::isfinite(*value);
    const double x = present ? *value : std::numeric_limits<double>::quiet_NaN();
    if (window_ == 0) {
        ++frames_;
        if (!present)
            return;
        ++count_;
        if (count_ == 1) {
            mean_ = minimum_ = maximum_ = x;
            m2_ = 0;
            return;
        }
        const double d = x - mean_;
        mean_ += d / static_cast<double>(count_);
        m2_ += d * (x - mean_);
        minimum_ = std::min(minimum_, x);
        maximum_ = std::max(maximum_, x);
        return;
    }

    const std::uint64_t seq = frames_;
    const std::size_t slot = static_cast<std::size_t>(seq % window_);
    if (seq >= window_) {
        const std::uint64_t leaving = seq - window_;
        if (const double y = ring_[slot]; is_value(y)) {
            if (count_ == 1) {
                count_ = 0;
                mean_ = m2_ = 0;
            } else {
                --count_;
                const double d = y - mean_;
                mean_ -= d / static_cast<double>(count_);
                const double term = d * (y - mean_);
                m2_ -= term;
                updated_ += std::fabs(term);
            }
        }
        if (!lows_.empty() && lows_.front() == leaving)
            lows_.pop_front();
        if (!highs_.empty() && highs_.front() == leaving)
            highs_.pop_front();
        ring_[slot] = x;
    } else {
        ring_.push_back(x);
    }
    ++frames_;
    if (present) {
        ++count_;
        if (count_ == 1) {
            mean_ = x;
            m2_ = 0;
        } else {
            const double d = x - mean_;
            mean_ += d / static_cast<double>(count_);
            const double term = d * (x - mean_);
            m2_ += term;
            updated_ += term;
        }
        // Values the new one outdoes can never again be the window's extreme: it stays longer.
        while (!lows_.empty() && ring_[lows_.back() % window_] >= x)
            lows_.pop_back();
        lows_.push_back(seq);
        while (!highs_.empty() && ring_[highs_.back() % window_] <= x)
            highs_.pop_back();
        highs_.push_back(seq);
    }
    if (count_ > 0) {
        minimum_ = ring_[lows_.front() % window_];
        maximum_ = ring_[highs_.front() % window_];
    }
    // Deviations within a few units in the last place of the mean are the values' own rounding,
    // not a spread to keep ten digits of; without that floor a window of one value repeated
    // would be summed again at every frame.
    const double resolution = 4 * std::numeric_limits<double>::epsilon() * std::fabs(mean_);
    const double floor = static_cast<double>(count_) * resolution * resolution;
    if (frames_ - refreshed_at_ >= window_ || updated_ > kMostUpdatesPerSpread * m2_ + floor)
        refresh();
}

// Two passes over the window: the mean as a compensated sum of the values' distances from one of
// them (so a window of one value over and over has exactly that mean, and the updates after it
// move nothing), then the squared deviations from it, less the square of their own sum, which
// takes out what rounding of the mean left.
void RunningStatistics::refresh() {
    refreshed_at_ = frames_;
    updated_ = 0;
    count_ = 0;
    mean_ = m2_ = 0;
    const auto first = std::find_if(ring_.begin(), ring_.end(), is_value);
    if (first == ring_.end())
        return;
    const double base = *first;
    double sum = 0, compensation = 0;
    for (const double value : ring_) {
        if (!is_value(value))
            continue;
        ++count_;
        const double x = value - base;
        const double t = sum + x;
        compensation += std::fabs(sum) >= std::fabs(x) ? (sum - t) + x : (x - t) + sum;
        sum = t;
    }
    const auto n = static_cast<double>(count_);
    mean_ = base + (sum + compensation) / n;
    double squares = 0, deviations = 0;
    for (const double x : ring_) {
        if (!is_value(x))
            continue;
        const double d = x - mean_;
        squares += d * d;
        deviations += d;
    }
    m2_ = squares - deviations * deviations / n;
}

StatisticsSummary RunningStatistics::summary() const {
    if (count_ == 0)
        return {};
    return {count_, mean_, minimum_, maximum_,
            std::sqrt(std::max(m2_, 0.0) / static_cast<double>(count_))};
}

FrameStatistics::FrameStatistics(std::size_t window) : window_(window) {
    for (auto& trace : values_)
        trace.fill(RunningStatistics(window));
}

void FrameStatistics::add(const Measurements& ch1, const Measurements& ch2,
                          const Measurements* math) {
    ++frames_;
    const Measurements* traces[kStatisticsTraces] = {&ch1, &ch2, math};
    for (std::size_t t = 0; t < kStatisticsTraces; ++t)
        for (std::size_t f = 0; f < kMeasurementFields.size(); ++f)
            values_[t][f].add(traces[t] ? kMeasurementFields[f].value(*traces[t]) : std::nullopt);
}

void FrameStatistics::reset() {
    *this = FrameStatistics(window_);
}

std::size_t FrameStatistics::frames() const {
    return static_cast<std::size_t>(window_ == 0 ? frames_
                                                 : std::min<std::uint64_t>(frames_, window_));
}

} // namespace orvane
