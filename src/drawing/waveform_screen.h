#pragma once
// The screen a waveform file shows: what the window draws right after loading it, worked out
// from the file alone, so that a picture of it needs no window.

#include "core/files/waveform_lines.h"
#include "core/frame/trigger.h"
#include "core/panel/panel_selection.h"
#include "drawing/screen_inputs.h"

#include <QImage>

#include <optional>

namespace orvane {

class ScreenRenderer;

// The ranges of the window's scroll bars, which hold a loaded position inside them.
struct PositionRange {
    int lo, hi;
};
inline constexpr PositionRange kVposRange{100, 500};   // Vposch1, Vposch2
inline constexpr PositionRange kVScrollRange{0, 400};  // VScroll1, VScroll2
inline constexpr PositionRange kHScroll1Range{0, 499}; // HScroll1
inline constexpr PositionRange kHScroll2Range{0, 500}; // HScroll2

struct WaveformScreen {
    ScreenLayer layer;
    ScreenTraces traces;
};

// The display mode is the one the window ends in after loading the file over the selection
// `before` (--render has no window, so it takes the one a window has once it has started): the
// file's mode lines can give way to its 500 us/div line. The file's labels and scales are the
// ones printed.
WaveformScreen waveform_screen(const WaveformSnapshot& snapshot,
                               const PanelSelection& before = kStartupSelection);

// kWidth x kHeight, at scale 1: pixel for pixel what the window shows after loading the file.
QImage waveform_picture(const WaveformSnapshot& snapshot,
                        const PanelSelection& before = kStartupSelection,
                        const std::optional<TriggerSettings>& trigger = {});
// The same from a renderer kept for many files, whose layer and surface the next file reuses.
// With the trigger on, the frame is aligned as the window aligns a live one and the trigger's
// marks are drawn.
QImage waveform_picture(ScreenRenderer& renderer, const WaveformSnapshot& snapshot,
                        const PanelSelection& before = kStartupSelection,
                        const std::optional<TriggerSettings>& trigger = {});

} // namespace orvane
