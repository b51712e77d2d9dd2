#pragma once
// What the screen is drawn from: plain values that the window reads from its controls once per
// redraw, and that a file or a test can give just as well.

#include "core/frame/trigger.h"
#include "core/panel/readouts.h"
#include "core/panel/screen_traces.h"

#include <QRgb>

#include <cstdint>
#include <optional>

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

// While the trigger is on: its level as a small mark at the screen's right edge, on the row a
// sample at the level is drawn on, and its column as one at the top, both in the source's colour.
struct TriggerMarkers {
    int level_y = 0;
    int column = 0;
    QRgb colour = 0;
    bool operator==(const TriggerMarkers&) const = default;
};

inline TriggerMarkers trigger_markers(const TriggerSettings& s, const PanelSettings& panel,
                                      const ScreenTraces& traces) {
    const bool ch1 = s.source == TriggerSource::Ch1;
    return {level_row(s, source_scale(s, panel)) + (ch1 ? traces.Vposch1 : traces.Vposch2),
            trigger_column(s.position), ch1 ? kCh1Colour : kCh2Colour};
}

// Everything under the traces: the readouts and the cursor dashes when Info_on, then the
// graticule over them, and the trigger's marks when it is on.
struct ScreenLayer {
    bool Info_on = false;
    Cursors cursors;
    ReadoutTexts texts;
    std::optional<TriggerMarkers> trigger;

    bool operator==(const ScreenLayer&) const = default;
};

} // namespace orvane
