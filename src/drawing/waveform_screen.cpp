#include "drawing/waveform_screen.h"

#include "core/panel/panel_model.h"
#include "drawing/screen_renderer.h"

#include <algorithm>

namespace orvane {

namespace {

int held(int value, PositionRange r) {
    return std::clamp(value, r.lo, r.hi);
}

} // namespace

WaveformScreen waveform_screen(const WaveformSnapshot& s, const PanelSelection& before) {
    WaveformScreen w;
    w.layer.Info_on = s.Info_on;
    if (w.layer.Info_on) {
        w.layer.cursors = {held(s.VScroll1, kVScrollRange), held(s.VScroll2, kVScrollRange),
                           held(s.HScroll1, kHScroll1Range), held(s.HScroll2, kHScroll2Range)};
        ReadoutState state;
        w.layer.texts = readout_texts(s.panel, w.layer.cursors, state);
    }
    w.traces.mode = selection_after_load(before, s.options).mode;
    w.traces.Vposch1 = held(s.Vposch1, kVposRange);
    w.traces.Vposch2 = held(s.Vposch2, kVposRange);
    return w;
}

QImage waveform_picture(const WaveformSnapshot& snapshot, const PanelSelection& before,
                        const std::optional<TriggerSettings>& trigger) {
    ScreenRenderer renderer;
    return waveform_picture(renderer, snapshot, before, trigger);
}

QImage waveform_picture(ScreenRenderer& renderer, const WaveformSnapshot& snapshot,
                        const PanelSelection& before,
                        const std::optional<TriggerSettings>& trigger) {
    WaveformScreen w = waveform_screen(snapshot, before);
    if (!trigger)
        return renderer.render(w.layer, snapshot.Rx_data, w.traces);
    const FrameCounts counts = decode_counts(snapshot.Rx_data);
    const AlignedFrame a = aligned_frame(counts, frame_rows(counts), *trigger, snapshot.panel);
    w.layer.trigger = trigger_markers(*trigger, snapshot.panel, w.traces);
    return renderer.render(w.layer, a.rows, w.traces, a.columns);
}

} // namespace orvane
