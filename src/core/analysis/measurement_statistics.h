#pragma once
// The behaviour of each measurement over many frames: how many frames had it, its mean, its
// extremes and its standard deviation, over every frame since a reset or over the last N.

#include "core/analysis/measurements.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace orvane {

inline constexpr std::size_t kFewestStatisticsFrames = 2;
inline constexpr std::size_t kMostStatisticsFrames = 100000;

struct StatisticsSummary {
    std::size_t count = 0; // the frames that had the value
    double mean = 0;
    double minimum = 0;
    double maximum = 0;
    // Of the values themselves (divided by the count, as the RMS of one frame is): the spread
    // of what was seen, not an estimate for frames to come.
    double deviation = 0;
};

// One value's statistics. Every frame is added, also one without the value (a flat trace has no
// frequency), so that "the last N frames" means frames, not values; such a frame changes
// nothing but its place in the window.
class RunningStatistics {
  public:
    // `window` 0: every value since the reset; otherwise the last `window` frames.
    explicit RunningStatistics(std::size_t window = 0);

    void add(std::optional<double> value);
    void reset();
    StatisticsSummary summary() const;
    std::size_t window() const { return window_; }

  private:
    void refresh();

    std::size_t window_;
    std::uint64_t frames_ = 0; // added since the reset
    std::size_t count_ = 0;
    double mean_ = 0;
    double m2_ = 0; // the sum of the squared deviations from the mean
    double minimum_ = 0;
    double maximum_ = 0;

    // With a window only: its frames' values (NaN where there was none) in a ring, the frames
    // whose values may yet become the extreme, oldest first, and how much the updates since the
    // last exact pass could have cost m2_.
    std::vector<double> ring_;
    std::deque<std::uint64_t> lows_;
    std::deque<std::uint64_t> highs_;
    double updated_ = 0;
    std::uint64_t refreshed_at_ = 0;
};

// The measurements shown for a frame, by trace and by the order of kMeasurementFields.
enum class StatisticsTrace { Ch1, Ch2, Math };
inline constexpr std::size_t kStatisticsTraces = 3;

class FrameStatistics {
  public:
    explicit FrameStatistics(std::size_t window = 0);

    // `math` is null for a frame drawn without the math trace.
    void add(const Measurements& ch1, const Measurements& ch2, const Measurements* math = nullptr);
    void reset();
    // Frames added since the reset, or the window's worth once it is full.
    std::size_t frames() const;
    std::size_t window() const { return window_; }
    const RunningStatistics& of(StatisticsTrace trace, std::size_t field) const {
        return values_[static_cast<std::size_t>(trace)][field];
    }

  private:
    std::size_t window_;
    std::uint64_t frames_ = 0;
    std::array<std::array<RunningStatistics, kMeasurementFields.size()>, kStatisticsTraces> values_;
};

} // namespace orvane
