// The redraw before each frame: readouts, cursors and measurements, then the graticule over them;
// the traces follow from Plot_data.

#include "core/panel/readouts.h"
#include "window/orvane_form.h"

#include <QScrollBar>

namespace orvane {

ScreenLayer Orvane::screen_layer() {
    ScreenLayer layer;
    layer.Info_on = Info_on == kTrue;
    if (layer.Info_on) {
        layer.cursors = {VScroll1->value(), VScroll2->value(), HScroll1->value(),
                         HScroll2->value()};
        layer.texts = readout_texts(panel(), layer.cursors, readout);
        readout.Dash_pos = kDashPosAfterCursors;
    }
    if (const auto& trigger = overlays_.choices().trigger)
        layer.trigger = trigger_markers(*trigger, panel(), screen_traces());
    return layer;
}

void Orvane::int_Greed() {
    const ScreenLayer layer = screen_layer();
    renderer_.draw_layer(screen, layer);
    describe_readouts(layer);
}

// Nothing is redrawn here: the next cycle or file load shows the change.
void Orvane::screen_Click() {
    Info_on = Info_on == kTrue ? kFalse : kTrue;
}

} // namespace orvane
