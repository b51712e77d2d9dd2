#pragma once
// Short texts the screen's view shows over the picture, beside the readouts, only while there is
// something to say: the names of the overlays in their colours, and a port that is gone. They
// are painted on the view, not into the picture, so that the picture (saved, copied, compared)
// stays what the readouts and traces make; with neither, the view shows the picture alone.

#include "core/overlays/display_choices.h"
#include "core/panel/screen_traces.h"
#include <QFont>
#include <QPainter>
#include <QPoint>
#include <QRect>
#include <QRgb>
#include <QString>

#include <string>
#include <vector>

namespace orvane {

struct ScreenNote {
    std::string text; // single-byte, as the screen prints
    QRgb colour;
    bool operator==(const ScreenNote&) const = default;
};

struct ScreenNotes {
    // One a line down the left, under the settings readout: what is drawn besides the live
    // traces, each in the colour it is drawn in.
    std::vector<ScreenNote> legend;
    // Right-aligned under the time base readout, where nothing else is printed.
    std::string lost;
    // The stop conditions armed, or the one that stopped the run: under that.
    ScreenNote stop{{}, 0};
    bool empty() const { return legend.empty() && lost.empty() && stop.text.empty(); }
    bool operator==(const ScreenNotes&) const = default;
};

// What the overlays chosen put on the screen: the reference (one line for each channel its
// file shows), the math trace, averaging and persistence, in that order. `reference` is how the
// reference's file draws it, null without one; `live` how the live traces are drawn, whose
// channels persistence keeps.
std::vector<ScreenNote> overlay_legend(const DisplayChoices& choices, const ScreenTraces* reference,
                                       const ScreenTraces& live);

// "COM3: no connection".
std::string lost_port_note(int port);

// The red of the Com button's caption while the port is gone, light enough to read on black.
// Armed in the readouts' white; once a condition stopped the run, in yellow.
inline constexpr QRgb kStopArmedColour = qRgb(255, 255, 255);
inline constexpr QRgb kStopFiredColour = qRgb(255, 255, 0);
inline constexpr QRgb kLostPortColour = qRgb(255, 80, 80);

// In the screen's coordinates, in its font: where each text stands, and all they cover.
struct PlacedNote {
    QPoint top_left;
    QString text;
    QRgb colour;
};
std::vector<PlacedNote> place_screen_notes(const QFont& font, const ScreenNotes& notes);
QRect screen_notes_rect(const QFont& font, const ScreenNotes& notes);
// Onto a painter whose origin is the picture's top left, in logical pixels.
void paint_screen_notes(QPainter& painter, const QFont& font, const ScreenNotes& notes);

} // namespace orvane
