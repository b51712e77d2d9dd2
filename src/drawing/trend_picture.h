#pragma once
// The Trend window's picture: one measurement's values against time, with their mean and the
// band one standard deviation either side of it.

#include "core/analysis/measurement_statistics.h"
#include "core/analysis/trend.h"

#include <QImage>
#include <QRect>
#include <QRgb>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

inline constexpr QRgb kTrendValueColour = qRgb(255, 255, 0);
inline constexpr QRgb kTrendMeanColour = qRgb(0, 255, 0);
inline constexpr QRgb kTrendDeviationColour = qRgb(0, 160, 255);
inline constexpr QRgb kTrendMarkColour = qRgb(255, 255, 255);

// Where the points go: the plot inside the picture, and the times and values at its edges.
struct TrendPlot {
    QRect area;
    int64_t first_ms = 0, last_ms = 0;
    double low = 0, high = 1;
    int x_of(int64_t ms) const;
    int y_of(double value) const;
};
// The values' range and the mean +-1 sd fit, with a little room; the times from the first point
// to the last.
TrendPlot trend_plot(QSize size, const std::vector<TrendPoint>& points,
                     const StatisticsSummary& summary);
// The point nearest pixel column `x`, none without points.
std::optional<std::size_t> trend_point_at(const TrendPlot& plot,
                                          const std::vector<TrendPoint>& points, int x);

// The texts of `lines` evenly spaced levels from `high` (first) down to `low`, written by
// `value_text`: each its own value where those differ; where the digits cannot tell neighbours
// apart (a range small beside its values), the middle level's value and each other level as
// its difference from it ("+500.0 uV"), so that no two levels read the same.
std::vector<std::string> trend_axis_labels(double low, double high, int lines,
                                           const std::function<std::string(double)>& value_text);

// `value_text` writes a value in its unit for the axis; `marked` a point read by mouse or keys.
QImage trend_picture(QSize size, const std::vector<TrendPoint>& points,
                     const StatisticsSummary& summary,
                     const std::function<std::string(double)>& value_text,
                     std::optional<std::size_t> marked = std::nullopt);

} // namespace orvane
