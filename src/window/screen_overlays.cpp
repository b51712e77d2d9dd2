#include "window/screen_overlays.h"

#include "core/files/waveform_file.h"
#include "drawing/mask_drawing.h"

#include <QFileInfo>

#include <algorithm>

namespace orvane {

bool ScreenOverlays::any() const {
    return reference_ || choices_.math || averaging_.on() || persistence_;
}

std::string ScreenOverlays::choose(const DisplayChoices& c) {
    if (!c.reference.isEmpty()) {
        if (std::string why = load_reference(c.reference); !why.empty())
            return why;
    } else {
        clear_reference();
    }
    set_math(c.math);
    set_average(c.average);
    set_persistence(c.persistence);
    set_trigger(c.trigger);
    return {};
}

std::string ScreenOverlays::load_reference(const QString& path) {
    const WaveformRead read = read_waveform_file(path);
    if (!read.snapshot)
        return read.why;
    set_reference(*read.snapshot, QFileInfo(path).fileName());
    choices_.reference = QFileInfo(path).absoluteFilePath();
    return {};
}

void ScreenOverlays::set_reference(const WaveformSnapshot& snapshot, const QString& name) {
    reference_snapshot_ = snapshot;
    reference_ = reference_traces(snapshot, trigger_.settings());
    reference_pixels_.reset();
    reference_name_ = name;
    choices_.reference = name;
}

void ScreenOverlays::clear_reference() {
    reference_snapshot_.reset();
    reference_.reset();
    reference_pixels_.reset();
    reference_name_.clear();
    choices_.reference.clear();
}

void ScreenOverlays::set_math(std::optional<MathOp> op) {
    choices_.math = op;
}

void ScreenOverlays::set_average(int frames) {
    choices_.average = frames > 0 ? std::clamp(frames, kFewestAveraged, kMostAveraged) : 0;
    averaging_.set_depth(choices_.average);
}

void ScreenOverlays::set_persistence(std::optional<PersistenceDepth> depth) {
    choices_.persistence = depth;
    if (depth)
        persistence_.emplace(*depth);
    else
        persistence_.reset();
}

void ScreenOverlays::set_trigger(const std::optional<TriggerSettings>& settings) {
    choices_.trigger = settings;
    if (settings == trigger_.settings())
        return;
    trigger_.set(settings);
    if (reference_snapshot_) {
        reference_ = reference_traces(*reference_snapshot_, settings);
        reference_pixels_.reset();
    }
    // Frames aligned otherwise, or not at all, are no picture of the signal under the new ones.
    clear_persistence();
}

void TriggerStage::set(const std::optional<TriggerSettings>& settings) {
    settings_ = settings;
    withheld_ = 0;
}

FramePtr TriggerStage::aligned(const FramePtr& frame) const {
    const FramePtr& came = frame->received ? frame->received : frame;
    if (!settings_ || came->reply() != Frame::Reply::Whole) {
        if (!came->trigger)
            return came;
        // Aligned before under other settings: back as it came.
        auto out = std::make_shared<Frame>(*came);
        out->trigger.reset();
        out->rows = frame_rows(out->raw);
        out->columns = {};
        return out;
    }
    auto out = std::make_shared<Frame>(*came);
    const FrameRows rows = came->trigger ? frame_rows(came->raw) : came->rows;
    const AlignedFrame a = aligned_frame(came->raw, rows, *settings_, came->panel);
    out->trigger = Frame::Triggered{*settings_, a.point};
    out->rows = a.rows;
    out->columns = a.columns;
    return out;
}

void TriggerStage::take(const FramePtr& frame) {
    if (!settings_) {
        emit frame_ready(frame);
        return;
    }
    const FramePtr out = aligned(frame);
    if (out->triggered() || settings_->mode == TriggerMode::Auto) {
        emit frame_ready(out);
        if (out->triggered() && settings_->mode == TriggerMode::Single && stop)
            stop();
        return;
    }
    // An empty read is no frame: nothing was withheld.
    if (out->reply() != Frame::Reply::Empty) {
        ++withheld_;
        emit frame_withheld(out);
    }
    emit nothing_handed_on();
}

void ScreenOverlays::clear_persistence() {
    if (persistence_)
        persistence_->clear();
}

void AveragingStage::set_depth(int frames) {
    if (frames > 0)
        averager_.emplace(frames);
    else
        averager_.reset();
}

void AveragingStage::restart() {
    if (averager_)
        averager_->restart();
    trigger_.reset();
}

void AveragingStage::take(const FramePtr& frame) {
    // An untriggered frame would smear a mean of aligned ones: it is shown as it came.
    if (!averager_ || frame->reply() != Frame::Reply::Whole || !frame->source.isEmpty() ||
        (frame->trigger && !frame->trigger->point)) {
        emit frame_ready(frame);
        return;
    }
    const std::optional<TriggerSettings> trigger =
        frame->trigger ? std::optional(frame->trigger->settings) : std::nullopt;
    if (trigger != trigger_)
        averager_->restart();
    trigger_ = trigger;
    auto mean = std::make_shared<Frame>(*frame);
    const AcquisitionKey key{frame->panel, frame->request_mode};
    if (frame->triggered()) {
        // The mean of the frames as they are drawn: each moved onto the trigger column.
        const int shift = frame->trigger->point->shift;
        const FrameCounts moved{shifted(frame->raw.ch1, shift, uint16_t{0}),
                                shifted(frame->raw.ch2, shift, uint16_t{0}), frame->raw.whole};
        mean->raw = averager_->add(moved, key, frame->columns);
        mean->columns = averager_->columns();
    } else {
        mean->raw = averager_->add(frame->raw, key);
    }
    mean->rows = frame_rows(mean->raw);
    mean->averaged = averager_->count();
    mean->received = frame;
    emit frame_ready(mean);
}

void ScreenOverlays::start_again() {
    averaging_.restart();
    clear_persistence();
}

void ScreenOverlays::draw_under(ScreenRenderer& renderer, Screen& screen,
                                const ScreenTraces& traces, const PersistenceKey& key) {
    if (persistence_)
        persistence_->set_key(key);
    const qreal ratio = screen.image().devicePixelRatio();
    under_.clear();
    const bool as_pixels = !persistence_ || persistence_->pixels(screen, traces, under_);
    if (as_pixels && reference_) {
        if (!reference_pixels_ || reference_pixels_->ratio != ratio)
            reference_pixels_ =
                lit_pixels(reference_->rows, reference_->traces, kCh1ReferenceColour,
                           kCh2ReferenceColour, ratio, reference_->columns);
        under_.insert(under_.end(), reference_pixels_->pixels.begin(),
                      reference_pixels_->pixels.end());
    }
    if (as_pixels && renderer.draw_pixels(screen, device_size(ratio), under_))
        return;
    if (persistence_)
        persistence_->draw_lines(renderer, screen, traces);
    if (reference_)
        draw_reference(renderer, screen, *reference_);
}

void ScreenOverlays::draw_over(ScreenRenderer& renderer, Screen& screen, const Frame& frame,
                               bool new_frame) {
    // A mean of aligned frames is aligned already; a single frame's counts are as they came.
    const int shift = frame.triggered() && frame.averaged == 0 ? frame.trigger->point->shift : 0;
    if (choices_.math)
        draw_math(renderer, screen, frame.raw, frame.panel, *choices_.math, frame.traces.Vposch1,
                  shift);
    if (persistence_ && new_frame)
        persistence_->add(frame.rows, frame.traces, frame.columns);
}

void ScreenOverlays::draw_mask_under(ScreenRenderer& renderer, Screen& screen,
                                     const ScreenTraces& traces) {
    if (const std::shared_ptr<const FrameMask> m = current_mask())
        draw_mask_band(renderer, screen, m->mask, traces);
}

void ScreenOverlays::draw_mask_over(Screen& screen, const Frame& frame) {
    const std::shared_ptr<const FrameMask> m = current_mask();
    if (!m || frame.averaged > 0)
        return;
    const MaskVerdict v = hold_to_mask(m, frame);
    if (v.failed())
        draw_mask_rings(screen, frame.traces, frame.raw, v.shift, v.test);
}

std::string ScreenOverlays::text() const {
    return overlays_text(choices_, reference_name_.toStdString(), averaged());
}

} // namespace orvane
