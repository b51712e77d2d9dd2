// Decoding the frame text and drawing both traces.

#include "core/frame.h"
#include "window/frame_tools.h"
#include "window/orvane_form.h"

#include <QRadioButton>
#include <QScrollBar>

namespace orvane {

ScreenTraces Orvane::screen_traces() const {
    ScreenTraces traces;
    traces.mode = Mode_CH1->isChecked()   ? DisplayMode::Ch1
                  : Mode_ALT->isChecked() ? DisplayMode::Alt
                  : Mode_CH2->isChecked() ? DisplayMode::Ch2
                                          : DisplayMode::None;
    traces.Vposch1 = Vposch1->value();
    traces.Vposch2 = Vposch2->value();
    return traces;
}

void Orvane::Plot_data() {
    frame_ = decoded_frame(Rx_data, panel(), screen_traces(), frame_source);
    renderer_.draw_traces(screen, frame_.rows, frame_.traces);
    if (frame_tools)
        frame_tools->frame_shown();
}

} // namespace orvane
