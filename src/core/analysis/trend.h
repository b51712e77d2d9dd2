#pragma once
// One measurement followed over the frames: its value at each frame's arrival, for the Trend
// window's plot and its CSV.

#include "core/analysis/measurement_statistics.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct TrendPoint {
    int64_t arrival_ms = 0; // milliseconds since 1970 (UTC)
    double value = 0;
};

// Which measurement: a trace and a place in kMeasurementFields.
struct TrendChoice {
    StatisticsTrace trace = StatisticsTrace::Ch1;
    std::size_t field = 0;
    bool operator==(const TrendChoice&) const = default;
};
// "CH1 peak-to-peak", as the window offers it; "ch1_vpp", as the tables name it.
std::string trend_title(const TrendChoice& choice);
std::string trend_key(const TrendChoice& choice);

// Count, mean, extremes and deviation of the points' values.
StatisticsSummary trend_summary(const std::vector<TrendPoint>& points);

// "time,ch1_vpp" then one line per point: the arrival in UTC as
// 2026-12-24T19:39:00.123Z and the value in base units, written with as many digits as read
// back to the same number, so that a script's statistics over it are ours. Lines end in LF.
std::string trend_csv(const TrendChoice& choice, const std::vector<TrendPoint>& points);

// The value of a row of the measurements in its unit, as the Measurements window shows it.
std::string trend_value_text(std::size_t field, double value);

} // namespace orvane
