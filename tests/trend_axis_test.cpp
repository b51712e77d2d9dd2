// The Trend plot's level texts: each level's own value, or, where the digits cannot tell
// neighbouring levels apart, their differences from the middle one.

#include "core/analysis/measurements.h"
#include "drawing/trend_picture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace orvane {
namespace {

TEST(TrendAxis, NoTwoLevelsReadTheSame) {
    const std::function<std::string(double)> volts = [](double v) { return volts_text(v); };
    const std::function<std::string(double)> hertz = [](double v) { return hertz_text(v); };
    const struct {
        const char* name;
        double low, high;
        std::function<std::string(double)> text;
        std::vector<std::string> want;
    } rows[] = {
        {"a range the digits show",
         0,
         8,
         volts,
         {"8.000 V", "6.000 V", "4.000 V", "2.000 V", "0.000 V"}},
        {"a millivolt either side of four volts",
         3.998,
         4.002,
         volts,
         {"4.002 V", "4.001 V", "4.000 V", "3.999 V", "3.998 V"}},
        {"steps below the last digit: from the middle",
         3.9996,
         4.0004,
         volts,
         {"+400.0 uV", "+200.0 uV", "4.000 V", "-200.0 uV", "-400.0 uV"}},
        {"hertz from the middle",
         49.996,
         50.004,
         hertz,
         {"+0.004 Hz", "+0.002 Hz", "50.00 Hz", "-0.002 Hz", "-0.004 Hz"}},
        {"small around zero: the digits show it",
         -0.0004,
         0.0004,
         volts,
         {"400.0 uV", "200.0 uV", "0.000 V", "-200.0 uV", "-400.0 uV"}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(trend_axis_labels(row.low, row.high, 5, row.text), row.want) << row.name;
}

} // namespace
} // namespace orvane
