#include "drawing/reference_drawing.h"

#include <algorithm>
#include <cstdlib>

namespace orvane {

namespace {
constexpr int kLeft = 7;
constexpr int kTop = 6;
constexpr int kDivision = 50;
constexpr int kMeasurementRow = 385;
// The trigger's marks reach this far from their point: they fit above the graticule and right of
// the last sample.
constexpr int kMarkerHalf = 4;
} // namespace

void draw_layer_reference(Screen& screen, const ScreenLayer& layer) {
    screen.Cls();

    if (layer.Info_on) {
        const auto place_text = [&screen](int x, int y) {
            screen.setForeColor(kPlaceColour);
            screen.PSet(x, y);
            screen.setForeColor(kTextColour);
        };
        const Cursors& at = layer.cursors;
        const ReadoutTexts& t = layer.texts;

        place_text(10, 10);
        screen.Print(t.settings, true);
        place_text(420, 10);
        screen.Print(t.timebase, true);

        // Separate dashes rather than a pen style: a line style would also dash the graticule.
        screen.setForeColor(kCursorColour);
        int dash = 0;
        for (const int row : {at.VScroll1, at.VScroll2}) {
            const int y = row + kTop;
            for (dash = 5; dash <= 505; dash += 10)
                screen.Line(dash, y, dash + 4, y);
        }
        for (const int column : {at.HScroll1, at.HScroll2}) {
            const int x = column + kLeft;
            for (dash = 5; dash <= 405; dash += 10)
                screen.Line(x, dash, x, dash + 4);
        }
        static_assert(405 + 10 == kDashPosAfterCursors);

        place_text(10, kMeasurementRow);
        screen.Print(t.dv1, false);
        place_text(130, kMeasurementRow);
        screen.Print(t.dv2, false);
        place_text(260, kMeasurementRow);
        screen.Print(t.dt, false);
        screen.Print(t.f, true);
    }

    screen.setForeColor(kGraticuleColour);
    for (int i = 0; i <= 8; ++i)
        screen.Line(kLeft, kTop + kDivision * i, 506, kTop + kDivision * i);
    for (int i = 0; i <= 10; ++i)
        screen.Line(kLeft + kDivision * i, kTop, kLeft + kDivision * i, 405);
    for (int i = 0; i <= 50; ++i)
        screen.Line(kLeft + 10 * i, 201, kLeft + 10 * i, 211);
    for (int i = 0; i <= 40; ++i)
        screen.Line(252, kTop + 10 * i, 262, kTop + 10 * i);

    if (layer.trigger) {
        // Triangles pointing at the level and at the column, outside the graticule so that no
        // trace hides them; a level off the screen is marked at the edge it lies beyond.
        const TriggerMarkers& m = *layer.trigger;
        screen.setForeColor(m.colour);
        const int y = std::clamp(m.level_y, kMarkerHalf, Screen::kHeight - 1 - kMarkerHalf);
        for (int d = -kMarkerHalf; d <= kMarkerHalf; ++d)
            screen.Line(Screen::kWidth - 1 - kMarkerHalf + std::abs(d), y + d, Screen::kWidth - 1,
                        y + d);
        for (int d = 0; d <= kMarkerHalf; ++d)
            screen.Line(m.column - (kMarkerHalf - d), d, m.column + (kMarkerHalf - d), d);
    }
}

void draw_traces_reference(Screen& screen, const FrameRows& rows, const ScreenTraces& traces,
                           DrawnColumns columns) {
    const int v1 = traces.Vposch1;
    const int v2 = traces.Vposch2;
    for (int k = std::max(columns.first, 0) + 1; k <= std::min(columns.last, kFramePairs - 1);
         ++k) {
        const auto i = static_cast<size_t>(k);
        screen.setForeColor(kCh1Colour);
        if (traces.shows_ch1())
            screen.Line(k - 1, v1 + rows.ch1[i - 1], k, v1 + rows.ch1[i]);
        screen.setForeColor(kCh2Colour);
        if (traces.shows_ch2())
            screen.Line(k - 1, v2 + rows.ch2[i - 1], k, v2 + rows.ch2[i]);
    }
}

} // namespace orvane
