#pragma once
// Limits a frame's measurements must keep to: "CH1.vpp=3.9..4.1", "CH2.freq>=45",
// "CH1.clipped=no". The names are those scripts read from --measure, in the same base units, so
// that a limit can be written from a measured line.

#include "core/analysis/measurement_statistics.h"
#include "core/analysis/measurements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct MeasurementLimit {
    StatisticsTrace trace = StatisticsTrace::Ch1;
    std::string quantity; // a name of kMeasurementFields, or "clipped"
    // For a number: the bounds there are; a range holds both, each one included.
    std::optional<double> low, high;
    bool low_included = true, high_included = true;
    // For clipped: what it must be.
    bool clipped = false;
    std::string text; // as written, without blanks around it

    bool operator==(const MeasurementLimit&) const = default;
};

struct ParsedLimit {
    std::optional<MeasurementLimit> limit;
    // Why there is none, in words a user can act on.
    std::string why;
};

// CH1, CH2 or MATH, a dot, a name, then "=LOW..HIGH", one bound (<, <=, >, >= and a number) or,
// for clipped, "=yes" or "=no". Blanks around the parts are allowed, letter case is not
// significant, and the numbers are read with a point whatever the locale.
ParsedLimit parse_limit(std::string_view text);

// The limits of `lines`, one a line, blank lines skipped; the reason names the first line that
// cannot be read.
struct LimitList {
    std::vector<MeasurementLimit> limits;
    std::string why;
};
LimitList read_limits(std::string_view lines);
// The limits as read_limits reads them back, one a line.
std::string limits_text(const std::vector<MeasurementLimit>& limits);

// The measurements of one frame; `math` is null when the frame was drawn without the math trace.
struct FrameMeasurements {
    const Measurements& ch1;
    const Measurements& ch2;
    const Measurements* math = nullptr;
};

// The value a limit looks at, or nothing where the frame has none (the frequency of a flat
// trace, any value of a math trace not drawn).
std::optional<double> limited_value(const MeasurementLimit& limit, const FrameMeasurements& m);
// A value that is not there does not pass: a frequency that could not be measured is not shown
// to be in range. A limit on the math trace of a frame without one is not applied.
bool within_limit(const MeasurementLimit& limit, const FrameMeasurements& m);
// The limits the frame breaks, in their order.
std::vector<const MeasurementLimit*> broken_limits(const std::vector<MeasurementLimit>& limits,
                                                   const FrameMeasurements& m);
// "CH1.vpp=3.9..4.1 (vpp=4.23)", "CH2.freq>=45 (freq=-)", joined by ", ".
std::string broken_limits_text(const std::vector<const MeasurementLimit*>& broken,
                               const FrameMeasurements& m);

} // namespace orvane
