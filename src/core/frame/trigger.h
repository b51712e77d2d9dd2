#pragma once
// The software trigger. The instrument has no trigger of its own: each frame starts wherever the
// instrument was when it got the request, so a trace rolls across the screen and any mean or
// persistence of frames is a smear. Here one edge of the source channel is found in each frame,
// and both channels are moved by whole samples so that it falls on a chosen column of the screen.
//
// The search works in counts, the unit the frames come in: the level and the hysteresis are
// turned into counts once per frame with the source channel's volts/div, so that a level in volts
// stays on the same place of the signal whatever the volts/div, and costs no conversion per
// sample. Where the screen draws the trace (the position control) moves the level's marker with
// it, so the level stays where it is on the signal.

#include "core/frame/frame_decode.h"
#include "core/frame/frame_samples.h"
#include "core/panel/panel_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

enum class TriggerSource { Ch1, Ch2 };
enum class TriggerSlope { Rising, Falling };
// Auto: a frame without the edge is shown as it came, marked untriggered. Normal: only aligned
// frames are shown. Single: the first aligned frame is shown and stops the acquisition.
enum class TriggerMode { Auto, Normal, Single };

// A fifth of a division: wide enough for the instrument's own few counts of noise, narrow
// enough for a small signal.
inline constexpr double kDefaultHysteresisDivisions = 0.2;
inline constexpr double kMostHysteresisDivisions = 8;
// A level of ten divisions either way covers every count a frame can hold around mid-scale.
inline constexpr double kLevelRangeDivisions = 10;
// The graticule's left and right edges: the trigger column is set between them.
inline constexpr int kTriggerLeftColumn = 7;
inline constexpr int kTriggerRightColumn = 507;

struct TriggerSettings {
    TriggerSource source = TriggerSource::Ch1;
    TriggerSlope slope = TriggerSlope::Rising;
    // In the source channel's volts (0 V at mid-scale, as every volt figure here).
    double level = 0;
    // In divisions of the source channel: the signal must first go this far to the other side of
    // the level, so that noise around the level gives no edge of the wrong slope.
    double hysteresis = kDefaultHysteresisDivisions;
    // 0 for the graticule's left edge, 1 for its right edge.
    double position = 0.5;
    TriggerMode mode = TriggerMode::Auto;

    bool operator==(const TriggerSettings&) const = default;
};

// The screen column the trigger point is put on.
int trigger_column(double position);

// Where a frame triggered: the level's place in the frame as it came, in samples (between the two
// samples around the level, by straight line), and by how many whole samples both channels move
// right (negative: left) to put it on the trigger column.
struct TriggerPoint {
    double crossing = 0;
    int shift = 0;
    bool operator==(const TriggerPoint&) const = default;
};

// The edge of the chosen slope through the level among the drawn samples. A frame is exactly as
// wide as the screen, so only an edge at the trigger column leaves samples for both sides of it;
// otherwise the one nearest the column is taken, as it leaves the fewest columns empty, and of two
// as near the earlier one. Nothing when the source has no such edge (flat, or the level beyond
// what it reaches) or `volts_per_unit` is no scale.
std::optional<TriggerPoint> find_trigger(const FrameCounts& frame, const TriggerSettings& settings,
                                         float volts_per_unit);

// The columns of the screen that have a sample after a shift: segments are drawn from `first` to
// `last`. With no shift, every drawn sample.
struct DrawnColumns {
    int first = kFirstDrawnSample;
    int last = kLastDrawnSample;
    bool operator==(const DrawnColumns&) const = default;
};
DrawnColumns drawn_columns(int shift);

// Column x of the result holds sample x - shift; columns without one keep `empty`.
template <typename T>
std::array<T, kFramePairs> shifted(const std::array<T, kFramePairs>& samples, int shift, T empty) {
    std::array<T, kFramePairs> out;
    out.fill(empty);
    const DrawnColumns c = drawn_columns(shift);
    for (int x = c.first; x <= c.last; ++x)
        out[static_cast<std::size_t>(x)] = samples[static_cast<std::size_t>(x - shift)];
    return out;
}
FrameRows shifted(const FrameRows& rows, int shift);

// What the trigger found in a frame while it was on: with which settings, and where, or nothing,
// untriggered.
struct TriggerOutcome {
    TriggerSettings settings;
    std::optional<TriggerPoint> point;
    bool operator==(const TriggerOutcome&) const = default;
};
// "triggered at 212.40" (the edge's place in the frame as it came, in samples), "untriggered".
std::string trigger_outcome_text(const TriggerOutcome& outcome);

// The source channel's volts per screen unit in a frame's settings.
float source_scale(const TriggerSettings& settings, const PanelSettings& panel);

// A frame as the trigger shows it: where it triggered, and its rows moved to put that on the
// trigger column; as it came, every column drawn, where it did not.
struct AlignedFrame {
    std::optional<TriggerPoint> point;
    FrameRows rows;
    DrawnColumns columns;
    int shift() const { return point ? point->shift : 0; }
};
AlignedFrame aligned_frame(const FrameCounts& counts, const FrameRows& rows,
                           const TriggerSettings& settings, const PanelSettings& panel);

// The level's row on the screen before the position offset, as a sample of that value is drawn
// (clamped to the counts a sample can have).
int32_t level_row(const TriggerSettings& settings, float volts_per_unit);

// "0.50 V": the level to the precision of one screen unit of the source's volts/div.
std::string level_text(double volts, float volts_per_unit);
// "Trigger CH1 rising at 0.50 V, Auto, triggered" (or "untriggered").
std::string trigger_state_text(const TriggerSettings& settings, float volts_per_unit,
                               bool triggered);

// The command line's and the settings file's form: "ch1,rising,0.5,50%", optionally followed by
// the mode ("auto", "normal", "single") and the hysteresis in divisions ("hyst=0.2"), in any
// order. Nothing when it is not one.
std::optional<TriggerSettings> trigger_named(std::string_view text);
// Every field, in the form trigger_named reads.
std::string trigger_name(const TriggerSettings& settings);

} // namespace orvane
