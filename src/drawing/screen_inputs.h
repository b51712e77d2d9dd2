#pragma once
// What the screen is drawn from: plain values that the window reads from its controls once per
// redraw, and that a file or a test can give just as well.

#include "core/readouts.h"
#include "core/screen_traces.h"

#include <QRgb>

#include <cstdint>

namespace orvane {

inline constexpr QRgb kTextColour = qRgb(255, 255, 255);
inline constexpr QRgb kCursorColour = qRgb(224, 224, 224);
inline constexpr QRgb kGraticuleColour = qRgb(192, 192, 0);
// The point that moves the text position is drawn too; black keeps it out of sight.
inline constexpr QRgb kPlaceColour = qRgb(0, 0, 0);
inline constexpr QRgb kCh1Colour = qRgb(0, 255, 0);
inline constexpr QRgb kCh2Colour = qRgb(255, 0, 0);

// Where the dash loop leaves its position: one dash past the last of the vertical cursors.
inline constexpr int16_t kDashPosAfterCursors = 415;

// Everything under the traces: the readouts and the cursor dashes when Info_on, then the
// graticule over them.
struct ScreenLayer {
    bool Info_on = false;
    Cursors cursors;
    ReadoutTexts texts;

    bool operator==(const ScreenLayer&) const = default;
};

} // namespace orvane
