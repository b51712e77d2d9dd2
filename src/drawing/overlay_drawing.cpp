#include "drawing/overlay_drawing.h"

#include "core/frame_samples.h"
#include "drawing/waveform_screen.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

int component(double value, double share) {
    return static_cast<int>(std::nearbyint(value * std::clamp(share, 0.0, 1.0)));
}

} // namespace

QRgb faded(QRgb colour, double share) {
    return qRgb(component(qRed(colour), share), component(qGreen(colour), share),
                component(qBlue(colour), share));
}

QRgb persisted_colour(QRgb colour, int age, PersistenceDepth depth) {
    if (depth.unlimited)
        return faded(colour, 0.25);
    const double oldest = std::max(depth.frames - 1, 1);
    return faded(colour, 0.45 - 0.35 * (age - 1) / oldest);
}

void draw_trace_pair(ScreenRenderer& renderer, Screen& screen, const FrameRows& rows,
                     const ScreenTraces& traces, QRgb ch1_colour, QRgb ch2_colour) {
    if (traces.shows_ch1())
        renderer.draw_trace(screen, rows.ch1, traces.Vposch1, ch1_colour);
    if (traces.shows_ch2())
        renderer.draw_trace(screen, rows.ch2, traces.Vposch2, ch2_colour);
}

ReferenceTraces reference_traces(const WaveformSnapshot& snapshot) {
    return {decode_frame(snapshot.Rx_data), waveform_screen(snapshot).traces};
}

void draw_reference(ScreenRenderer& renderer, Screen& screen, const ReferenceTraces& reference) {
    draw_trace_pair(renderer, screen, reference.rows, reference.traces, kCh1ReferenceColour,
                    kCh2ReferenceColour);
}

void draw_math(ScreenRenderer& renderer, Screen& screen, const FrameCounts& counts,
               const PanelSettings& panel, MathOp op, int Vposch1) {
    const FrameSamples f =
        frame_samples(counts, panel.Ch1_scale, panel.Ch2_scale, panel.Tbase_scale);
    if (const auto rows = math_rows(math_samples(f, op), panel.Ch1_scale))
        renderer.draw_trace(screen, *rows, Vposch1, kMathColour);
}

PersistenceTraces::PersistenceTraces(PersistenceDepth depth)
    : depth_(depth), kept_(depth.unlimited ? 1 : depth.frames) {}

void PersistenceTraces::set_key(const PersistenceKey& key) {
    if (kept_.set_key(key))
        clear();
}

void PersistenceTraces::clear() {
    kept_.clear();
    phosphor_.reset();
    taken_in_ = 0;
}

int PersistenceTraces::frames() const {
    return depth_.unlimited ? taken_in_ : kept_.size();
}

void PersistenceTraces::draw(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces) {
    if (!depth_.unlimited) {
        for (int age = kept_.size(); age >= 1; --age)
            draw_trace_pair(renderer, screen, kept_.at_age(age), traces,
                            persisted_colour(kCh1Colour, age, depth_),
                            persisted_colour(kCh2Colour, age, depth_));
        return;
    }
    ratio_ = screen.image().devicePixelRatio();
    if (!phosphor_)
        return;
    const QImage& from = phosphor_->image();
    QImage& to = screen.pixels();
    if (from.size() != to.size()) {
        clear(); // drawn for a screen at another ratio
        return;
    }
    for (int y = 0; y < from.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(from.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(to.scanLine(y));
        for (int x = 0; x < from.width(); ++x)
            if (in[x] != qRgb(0, 0, 0))
                out[x] = in[x];
    }
}

void PersistenceTraces::add(const FrameRows& rows, const ScreenTraces& traces) {
    if (!depth_.unlimited) {
        kept_.add(rows);
        return;
    }
    // Drawn at once into the picture of every frame so far, at the one brightness all share.
    ++taken_in_;
    if (!phosphor_) {
        phosphor_ = std::make_unique<Screen>(ratio_);
        phosphor_->Cls();
    }
    draw_trace_pair(phosphor_renderer_, *phosphor_, rows, traces,
                    persisted_colour(kCh1Colour, 1, depth_),
                    persisted_colour(kCh2Colour, 1, depth_));
}

QImage overlaid_picture(ScreenRenderer& renderer, const WaveformSnapshot& snapshot,
                        const PictureOverlays& overlays) {
    const WaveformScreen w = waveform_screen(snapshot);
    Screen screen;
    renderer.draw_layer(screen, w.layer);
    if (overlays.reference)
        draw_reference(renderer, screen, *overlays.reference);
    renderer.draw_traces(screen, decode_frame(snapshot.Rx_data), w.traces);
    if (overlays.math)
        draw_math(renderer, screen, decode_counts(snapshot.Rx_data), snapshot.panel, *overlays.math,
                  w.traces.Vposch1);
    return screen.image();
}

} // namespace orvane
