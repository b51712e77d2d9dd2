// Decoding the frame text and drawing both traces.

#include "core/frame/frame.h"
#include "drawing/screen_notes.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"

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

AcquisitionKey Orvane::acquisition_key() const {
    return {panel(), screen_traces().mode};
}

void Orvane::Plot_data() {
    draw_shown_frame(true);
    emit frame_shown(frame_);
}

void Orvane::show_frame(const FramePtr& frame) {
    frame_ = frame;
    Plot_data();
}

void Orvane::set_trigger(const std::optional<TriggerSettings>& settings) {
    overlays_.set_trigger(settings);
    frame_ = overlays_.trigger_stage().aligned(frame_);
    describe_screen();
    redraw_screen();
}

void Orvane::redraw_screen() {
    int_Greed();
    draw_shown_frame(false);
}

void Orvane::draw_shown_frame(bool new_frame) {
    const Frame& frame = *frame_;
    const ScreenTraces& traces = frame.traces;
    const bool overlaid = overlays_.any();
    if (overlaid)
        overlays_.draw_under(renderer_, screen, traces,
                             {acquisition_key(), traces.Vposch1, traces.Vposch2});
    const bool masked = overlays_.mask().on();
    if (masked)
        overlays_.draw_mask_under(renderer_, screen, traces);
    renderer_.draw_traces(screen, frame.rows, traces, frame.columns);
    if (overlaid) {
        overlays_.draw_over(renderer_, screen, frame, new_frame);
        if (overlays_.choices().average > 0)
            describe_screen(); // the number of frames averaged grows
    } else if (said_averaged_) {
        describe_screen();
    }
    if (masked)
        overlays_.draw_mask_over(screen, frame);
    if (overlays_.choices().trigger || frame.trigger)
        describe_screen(); // triggered or not, frame by frame
    show_screen_notes();
}

void Orvane::show_screen_notes() {
    ScreenNotes notes;
    if (overlays_.any()) {
        const std::optional<ReferenceTraces>& reference = overlays_.reference();
        notes.legend = overlay_legend(overlays_.choices(), reference ? &reference->traces : nullptr,
                                      frame_->traces);
    }
    if (acquisition_->lost())
        notes.lost = lost_port_note(acquisition_->port().CommPort());
    if (frame_tools && frame_tools->kept_frames)
        notes.stop = frame_tools->kept_frames->stop_note();
    screen_view->set_notes(notes);
}

} // namespace orvane
