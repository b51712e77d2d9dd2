#pragma once
// A summary of many frames' measurements for a script: the count, mean, extremes and standard
// deviation of each, as a last block of lines, as rows of the measurement CSV, or as one JSON
// object.

#include "core/analysis/measurement_statistics.h"

#include <cstddef>
#include <optional>
#include <string>

namespace orvane {

// The statistics of a row, in their order: count mean min max sd.
inline constexpr std::array<std::string_view, 5> kStatisticNames{"count", "mean", "min", "max",
                                                                 "sd"};

// "summary: 3 files" (", 1 outside its limits" where limits were given), then per trace and
// statistic one line with the measurement names of --measure:
// "summary: CH1 mean vpp=2.01 max=... duty=0.5". With `math`, the MATH lines come last.
std::string statistics_text(const FrameStatistics& stats, bool math,
                            std::optional<std::size_t> failed);
// Rows under measurement_csv_header: the label "summary count" ... "summary sd", then each
// column's statistic; the clipped columns hold "-".
std::string statistics_csv_rows(const FrameStatistics& stats, bool math);
// {"summary":{"files":3,"failed":1,"ch1_vpp":{"count":3,"mean":...,"sd":...},...}} on one line,
// "failed" only where limits were given; null for a statistic of a value no frame had.
std::string statistics_json_line(const FrameStatistics& stats, bool math,
                                 std::optional<std::size_t> failed);

} // namespace orvane
