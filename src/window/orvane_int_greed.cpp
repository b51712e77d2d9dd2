// The redraw before each frame: readouts, cursors and measurements, then the graticule over them;
// the traces follow from Plot_data.

#include "core/readouts.h"
#include "window/orvane_form.h"

#include <QScrollBar>

#include <optional>

namespace orvane {

namespace {

constexpr QRgb kTextColour = qRgb(255, 255, 255);
constexpr QRgb kCursorColour = qRgb(224, 224, 224);
constexpr QRgb kGraticuleColour = qRgb(192, 192, 0);
// The point that moves the text position is drawn too; black keeps it out of sight.
constexpr QRgb kPlaceColour = qRgb(0, 0, 0);

constexpr int kLeft = 7;
constexpr int kTop = 6;
constexpr int kDivision = 50;
constexpr int kMeasurementRow = 385;

} // namespace

void Orvane::int_Greed() {
    screen.Cls();

    if (Info_on == kTrue) {
        const auto place_text = [this](int x, int y) {
            screen.setForeColor(kPlaceColour);
            screen.PSet(x, y);
            screen.setForeColor(kTextColour);
        };
        const auto keep = [this](const Rounded& r) {
            readout.Meas_int = r.scaled;
            readout.Meas_val = r.value;
        };

        place_text(10, 10);
        screen.Print(settings_readout(panel.Ch1_vdiv_str, panel.Ch2_vdiv_str), true);
        place_text(420, 10);
        screen.Print(timebase_readout(panel.Tbase_str), true);

        // Separate dashes rather than a pen style: a line style would also dash the graticule.
        screen.setForeColor(kCursorColour);
        for (const QScrollBar* bar : {VScroll1, VScroll2}) {
            const int y = bar->value() + kTop;
            for (readout.Dash_pos = 5; readout.Dash_pos <= 505;
                 readout.Dash_pos = static_cast<int16_t>(readout.Dash_pos + 10))
                screen.Line(readout.Dash_pos, y, readout.Dash_pos + 4, y);
        }
        for (const QScrollBar* bar : {HScroll1, HScroll2}) {
            const int x = bar->value() + kLeft;
            for (readout.Dash_pos = 5; readout.Dash_pos <= 405;
                 readout.Dash_pos = static_cast<int16_t>(readout.Dash_pos + 10))
                screen.Line(x, readout.Dash_pos, x, readout.Dash_pos + 4);
        }

        place_text(10, kMeasurementRow);
        keep(voltage_difference(VScroll1->value(), VScroll2->value(), panel.Ch1_scale));
        screen.Print(voltage_readout(1, readout.Meas_val), false);

        place_text(130, kMeasurementRow);
        keep(voltage_difference(VScroll1->value(), VScroll2->value(), panel.Ch2_scale));
        screen.Print(voltage_readout(2, readout.Meas_val), false);

        place_text(260, kMeasurementRow);
        keep(time_difference(HScroll1->value(), HScroll2->value(), panel.Tbase_scale));
        screen.Print(time_readout(readout.Meas_val), false);

        std::optional<float> hertz;
        if (readout.Meas_val != 0.0f) {
            keep(frequency(readout.Meas_val));
            hertz = readout.Meas_val;
        }
        screen.Print(frequency_readout(hertz), true);
    }

    // The graticule goes last so that it covers any cursor dash lying on one of its lines.
    screen.setForeColor(kGraticuleColour);
    for (int i = 0; i <= 8; ++i)
        screen.Line(kLeft, kTop + kDivision * i, 506, kTop + kDivision * i);
    for (int i = 0; i <= 10; ++i)
        screen.Line(kLeft + kDivision * i, kTop, kLeft + kDivision * i, 405);
    for (int i = 0; i <= 50; ++i)
        screen.Line(kLeft + 10 * i, 201, kLeft + 10 * i, 211);
    for (int i = 0; i <= 40; ++i)
        screen.Line(252, kTop + 10 * i, 262, kTop + 10 * i);
}

// Nothing is redrawn here: the next cycle or file load shows the change.
void Orvane::screen_Click() {
    Info_on = Info_on == kTrue ? kFalse : kTrue;
}

} // namespace orvane
