#include "drawing/overlay_drawing.h"

#include "core/frame/frame_samples.h"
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
                     const ScreenTraces& traces, QRgb ch1_colour, QRgb ch2_colour,
                     DrawnColumns columns) {
    const auto drawn = [&columns](const std::array<int32_t, kFramePairs>& trace) {
        return std::span<const int32_t>(trace).first(
            static_cast<size_t>(std::clamp(columns.last + 1, 0, kFramePairs)));
    };
    if (traces.shows_ch1())
        renderer.draw_trace(screen, drawn(rows.ch1), traces.Vposch1, ch1_colour, columns.first);
    if (traces.shows_ch2())
        renderer.draw_trace(screen, drawn(rows.ch2), traces.Vposch2, ch2_colour, columns.first);
}

ReferenceTraces reference_traces(const WaveformSnapshot& snapshot,
                                 const std::optional<TriggerSettings>& trigger) {
    ReferenceTraces r{decode_frame(snapshot.Rx_data), waveform_screen(snapshot).traces, {}};
    if (trigger) {
        const AlignedFrame a =
            aligned_frame(decode_counts(snapshot.Rx_data), r.rows, *trigger, snapshot.panel);
        r.rows = a.rows;
        r.columns = a.columns;
    }
    return r;
}

void draw_reference(ScreenRenderer& renderer, Screen& screen, const ReferenceTraces& reference) {
    draw_trace_pair(renderer, screen, reference.rows, reference.traces, kCh1ReferenceColour,
                    kCh2ReferenceColour, reference.columns);
}

void draw_math(ScreenRenderer& renderer, Screen& screen, const FrameCounts& counts,
               const PanelSettings& panel, MathOp op, int Vposch1, int shift) {
    const FrameSamples f =
        frame_samples(counts, panel.Ch1_scale, panel.Ch2_scale, panel.Tbase_scale);
    const auto found = math_rows(math_samples(f, op), panel.Ch1_scale);
    if (!found)
        return;
    const std::array<int32_t, kFramePairs> rows = rows_within_graticule(*found, Vposch1);
    if (shift == 0) {
        renderer.draw_trace(screen, rows, Vposch1, kMathColour);
        return;
    }
    const std::array<int32_t, kFramePairs> moved = shifted(rows, shift, int32_t{0});
    const DrawnColumns c = drawn_columns(shift);
    renderer.draw_trace(screen,
                        std::span<const int32_t>(moved).first(static_cast<size_t>(c.last) + 1),
                        Vposch1, kMathColour, c.first);
}

PersistenceTraces::PersistenceTraces(PersistenceDepth depth)
    : depth_(depth), kept_(depth.unlimited ? 1 : depth.frames) {
    const int ages = depth.unlimited ? 1 : kept_.capacity();
    for (int age = 1; age <= ages; ++age) {
        ch1_colours_.push_back(persisted_colour(kCh1Colour, age, depth_));
        ch2_colours_.push_back(persisted_colour(kCh2Colour, age, depth_));
    }
}

void PersistenceTraces::set_key(const PersistenceKey& key) {
    if (kept_.set_key(key))
        clear();
}

void PersistenceTraces::clear() {
    kept_.clear();
    picture_.clear();
    taken_in_ = 0;
}

int PersistenceTraces::frames() const {
    return depth_.unlimited ? taken_in_ : kept_.size();
}

bool PersistenceTraces::fit(Screen& screen, const ScreenTraces& traces) {
    const QImage& image = screen.image();
    if (image.size() != device_size(image.devicePixelRatio()))
        return false;
    if (picture_.ratio() == image.devicePixelRatio() && picture_.size() == image.size())
        return true;
    picture_.reset(image.devicePixelRatio());
    if (depth_.unlimited)
        taken_in_ = 0;
    else
        for (int age = kept_.size(); age >= 1; --age)
            picture_.add(kept_.at_age(age), traces, kept_.columns_at_age(age));
    return true;
}

bool PersistenceTraces::pixels(Screen& screen, const ScreenTraces& traces,
                               std::vector<DevicePixel>& out) {
    if (!fit(screen, traces))
        return false;
    picture_.pixels(depth_.unlimited ? 0 : kept_.size(), ch1_colours_, ch2_colours_, out);
    return true;
}

void PersistenceTraces::draw(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces) {
    lit_.clear();
    if (!pixels(screen, traces, lit_) || !renderer.draw_pixels(screen, picture_.size(), lit_))
        draw_lines(renderer, screen, traces);
}

void PersistenceTraces::draw_lines(ScreenRenderer& renderer, Screen& screen,
                                   const ScreenTraces& traces) const {
    if (depth_.unlimited)
        return;
    for (int age = kept_.size(); age >= 1; --age)
        draw_trace_pair(renderer, screen, kept_.at_age(age), traces,
                        ch1_colours_[static_cast<size_t>(age) - 1],
                        ch2_colours_[static_cast<size_t>(age) - 1], kept_.columns_at_age(age));
}

void PersistenceTraces::add(const FrameRows& rows, const ScreenTraces& traces,
                            DrawnColumns columns) {
    if (depth_.unlimited)
        ++taken_in_;
    else
        kept_.add(rows, columns);
    picture_.add(rows, traces, columns);
}

QImage overlaid_picture(ScreenRenderer& renderer, const WaveformSnapshot& snapshot,
                        const PictureOverlays& overlays) {
    WaveformScreen w = waveform_screen(snapshot);
    const FrameCounts counts = decode_counts(snapshot.Rx_data);
    AlignedFrame a{std::nullopt, frame_rows(counts), {}};
    if (overlays.trigger) {
        a = aligned_frame(counts, a.rows, *overlays.trigger, snapshot.panel);
        w.layer.trigger = trigger_markers(*overlays.trigger, snapshot.panel, w.traces);
    }
    Screen screen;
    renderer.draw_layer(screen, w.layer);
    if (overlays.reference)
        draw_reference(renderer, screen, *overlays.reference);
    renderer.draw_traces(screen, a.rows, w.traces, a.columns);
    if (overlays.math)
        draw_math(renderer, screen, counts, snapshot.panel, *overlays.math, w.traces.Vposch1,
                  a.shift());
    return screen.image();
}

} // namespace orvane
