#pragma once
// The screen a waveform file shows: what the window draws right after loading it, worked out
// from the file alone, so that a picture of it needs no window.

#include "core/waveform_lines.h"
#include "drawing/screen_inputs.h"

#include <QImage>

namespace orvane {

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

// The display mode is the last of the three mode options the file selects (selecting one
// clears the others), or none; the file's labels and scales are the ones printed.
WaveformScreen waveform_screen(const WaveformSnapshot& snapshot);

// kWidth x kHeight, at scale 1: pixel for pixel what the window shows after loading the file.
QImage waveform_picture(const WaveformSnapshot& snapshot);

} // namespace orvane
