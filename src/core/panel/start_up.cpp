#include "core/panel/start_up.h"

namespace orvane {

PanelEffect select_start_up_options(PanelModel& model) {
    PanelEffect all;
    for (const PanelOption& o : kStartUpOptions) {
        PanelEffect one = model.select(o.group, o.row);
        all.sent.insert(all.sent.end(), one.sent.begin(), one.sent.end());
        all.interval_set = all.interval_set || one.interval_set;
    }
    return all;
}

WaveformSnapshot start_up_snapshot(const Frame& frame) {
    const StartUpControls c;
    WaveformSnapshot s;
    s.panel = frame.panel;
    s.options = frame.options;
    s.Vposch1 = c.Vposch1;
    s.Vposch2 = c.Vposch2;
    s.VScroll1 = c.VScroll1;
    s.VScroll2 = c.VScroll2;
    s.HScroll1 = c.HScroll1;
    s.HScroll2 = c.HScroll2;
    s.Info_on = c.Info_on;
    s.Rx_data = frame.as_received().Rx_data;
    return s;
}

} // namespace orvane
