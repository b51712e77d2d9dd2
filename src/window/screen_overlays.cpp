#include "window/screen_overlays.h"

#include "core/files/waveform_file.h"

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
    reference_ = reference_traces(snapshot);
    reference_pixels_.reset();
    reference_name_ = name;
    choices_.reference = name;
}

void ScreenOverlays::clear_reference() {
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
}

void AveragingStage::take(const FramePtr& frame) {
    if (!averager_ || frame->reply() != Frame::Reply::Whole || !frame->source.isEmpty()) {
        emit frame_ready(frame);
        return;
    }
    auto mean = std::make_shared<Frame>(*frame);
    mean->raw = averager_->add(frame->raw, {frame->panel, frame->request_mode});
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
            reference_pixels_ = lit_pixels(reference_->rows, reference_->traces,
                                           kCh1ReferenceColour, kCh2ReferenceColour, ratio);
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
    if (choices_.math)
        draw_math(renderer, screen, frame.raw, frame.panel, *choices_.math, frame.traces.Vposch1);
    if (persistence_ && new_frame)
        persistence_->add(frame.rows, frame.traces);
}

std::string ScreenOverlays::text() const {
    return overlays_text(choices_, reference_name_.toStdString(), averaged());
}

} // namespace orvane
