#pragma once
// Conditions on a frame's measurements that end continuous acquisition: "CH1.vpp>2.5",
// "CH2.freq<45", "CH1.clipped=yes". They use the names scripts already read from --measure, in
// the same base units, so that a threshold can be taken straight from a measured line.

#include "core/analysis/measurements.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The flag that --measure prints as yes or no after the values.
inline constexpr std::string_view kClippedField = "clipped";

struct StopCondition {
    enum class Compare { Less, LessOrEqual, Greater, GreaterOrEqual, Equal };
    int channel = 1;      // 1 or 2
    std::string quantity; // a name of kMeasurementFields, or kClippedField
    Compare compare = Compare::Greater;
    double threshold = 0; // for clipped: 1 for yes, 0 for no
    std::string text;     // as written, without blanks around it

    bool operator==(const StopCondition&) const = default;
};

struct ParsedStopCondition {
    std::optional<StopCondition> condition;
    // Why there is none, in words a user can act on: "there is no channel CH3; use CH1 or CH2".
    std::string why;
};

// Blanks around the parts are allowed, letter case is not significant, and the number is read
// with a point for decimals whatever the locale. A unit may follow it ("5 V", "25mV", "45 Hz",
// "2 ms", "50 %"), its prefix in SI's case, and must be the measurement's own. A channel alone
// names its signal: "CH1>5" is CH1.max>5 (the trace goes above 5 V), "CH1<-1" CH1.min<-1, and
// with a unit of frequency, time or share "CH1<45 Hz" is CH1.freq<45, and so on.
ParsedStopCondition parse_stop_condition(std::string_view text);

// The conditions of `lines`, one a line; blank lines are skipped. The reason names the first line
// that cannot be read: "Line 2, CH3.vpp>1: 'CH3' is not a channel; use CH1 or CH2".
struct StopConditionList {
    std::vector<StopCondition> conditions;
    std::string why;
};
StopConditionList read_stop_conditions(std::string_view lines);

// A value that is not there (no frequency in a flat or too short trace) meets no condition.
bool condition_met(const StopCondition& condition, const Measurements& ch1,
                   const Measurements& ch2);
// What the window says of its conditions: "Stop armed: CH1.vpp>2.5" (and "+ 2 more") while the
// acquisition runs, "Stopped by CH1.vpp>2.5 at 19:39:00.123" once a frame met one and until the
// run goes on; empty with no condition, or in one-shot before any stopped the run.
std::string stop_status_text(const std::vector<StopCondition>& conditions, bool running,
                             std::string_view fired_by, std::string_view fired_at);

// The first condition the measurements meet, or none.
const StopCondition* first_condition_met(const std::vector<StopCondition>& conditions,
                                         const Measurements& ch1, const Measurements& ch2);

} // namespace orvane
