#pragma once
// What the screen shows besides the live frame, as the command line or the screen's menu chose
// it. Everything is off until chosen, and then the screen is exactly as without it.

#include "core/frame/trigger.h"
#include "core/overlays/math_trace.h"
#include "core/overlays/persistence.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

namespace orvane {

struct DisplayChoices {
    QString reference; // a waveform file; empty for none
    std::optional<MathOp> math;
    int average = 0; // frames, kFewestAveraged to kMostAveraged; 0 for none
    std::optional<PersistenceDepth> persistence;
    std::optional<TriggerSettings> trigger;

    bool operator==(const DisplayChoices&) const = default;
};

// The number of frames to average from the command line's text; nothing when it is not one.
std::optional<int> average_depth_named(std::string_view text);

// What the screen's tooltip says is drawn besides the live traces, one overlay a line ("Math:
// CH1 - CH2", "Averaging: 16 frames (5 so far)"); empty when nothing is. `averaged` is how many
// frames the shown mean is of, `reference_name` the reference file's name as the user knows it.
std::string overlays_text(const DisplayChoices& choices, std::string_view reference_name,
                          int averaged);

} // namespace orvane
