#include "drawing/screen_renderer.h"

#include "drawing/reference_drawing.h"
#include "drawing/segment_raster.h"

#include <algorithm>

namespace orvane {

namespace {

bool is_screen_sized(const QImage& image) {
    return image.width() == Screen::kWidth && image.height() == Screen::kHeight &&
           image.format() == QImage::Format_RGB32 && image.devicePixelRatio() == 1.0;
}

// Without the readouts, the cursors and their texts draw nothing: they are no part of the key.
ScreenLayer key_of(const ScreenLayer& layer) {
    if (layer.Info_on)
        return layer;
    return ScreenLayer{};
}

// What a cleared surface holds.
constexpr QRgb kBlank = qRgb(0, 0, 0);

} // namespace

ScreenRenderer::ScreenRenderer() = default;
ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::draw_layer(Screen& screen, const ScreenLayer& layer) {
    if (screen.line_log || !is_screen_sized(screen.image())) {
        draw_layer_reference(screen, layer);
        known_.valid = false;
        return;
    }
    const ScreenLayer key = key_of(layer);
    if (!layer_ || layer_->key != key) {
        // Drawn where it is shown, so that no second picture of the screen is ever held.
        draw_layer_reference(screen, key);
        keep_layer(screen, key);
        ++layer_draws_;
    } else if (!put_back_under_traces(screen)) {
        put_back_layer(screen);
    }
    known_.valid = true;
    known_.version = screen.version();
    for (Rows& trace : known_.traces) {
        trace.top.fill(Screen::kHeight);
        trace.bottom.fill(-1);
    }
}

void ScreenRenderer::keep_layer(Screen& screen, const ScreenLayer& key) {
    const QImage& image = screen.image();
    // Two passes along the rows, as the picture lies in memory: count each column's lit pixels,
    // then place them, each column's top to bottom.
    Layer kept;
    kept.key = key;
    kept.first.assign(Screen::kWidth + 1, 0);
    for (int y = 0; y < Screen::kHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < Screen::kWidth; ++x)
            kept.first[static_cast<size_t>(x) + 1] += line[x] != kBlank ? 1u : 0u;
    }
    for (size_t x = 1; x < kept.first.size(); ++x)
        kept.first[x] += kept.first[x - 1];
    kept.row.resize(kept.first.back());
    kept.colour.resize(kept.first.back());
    std::vector<uint32_t> next(kept.first.begin(), kept.first.end() - 1);
    for (int y = 0; y < Screen::kHeight; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < Screen::kWidth; ++x)
            if (line[x] != kBlank) {
                const uint32_t i = next[static_cast<size_t>(x)]++;
                kept.row[i] = static_cast<int16_t>(y);
                kept.colour[i] = line[x];
            }
    }
    kept.text = screen.text_state();
    layer_.reset(); // the old lists go before the new ones are kept
    layer_ = std::move(kept);
}

void ScreenRenderer::put_back_layer(Screen& screen) const {
    QImage& image = screen.pixels();
    image.fill(kBlank);
    const Pixels to = Pixels::of(image);
    for (size_t column = 0; column + 1 < layer_->first.size(); ++column)
        for (uint32_t i = layer_->first[column]; i < layer_->first[column + 1]; ++i)
            to.bits[layer_->row[i] * to.stride + static_cast<qsizetype>(column)] =
                layer_->colour[i];
    screen.set_text_state(layer_->text);
}

bool ScreenRenderer::put_back_under_traces(Screen& screen) const {
    if (!known_.valid || screen.version() != known_.version)
        return false;
    long covered = 0;
    for (const Rows& trace : known_.traces)
        for (size_t x = 0; x < trace.top.size(); ++x)
            covered += std::max(0, trace.bottom[x] - trace.top[x] + 1);
    // Column by column the writes are strided; past a quarter of the screen clearing it whole
    // is faster.
    if (covered > static_cast<long>(Screen::kWidth) * Screen::kHeight / 4)
        return false;
    const Pixels to = Pixels::of(screen.pixels());
    const auto* rows = layer_->row.data();
    for (const Rows& trace : known_.traces)
        for (size_t column = 0; column < trace.top.size(); ++column) {
            const int top = trace.top[column];
            const int bottom = trace.bottom[column];
            if (top > bottom)
                continue;
            const auto x = static_cast<qsizetype>(column);
            for (qsizetype y = top; y <= bottom; ++y)
                to.bits[y * to.stride + x] = kBlank;
            // The lit pixels of the column in those rows.
            const int16_t* begin = rows + layer_->first[column];
            const int16_t* end = rows + layer_->first[column + 1];
            for (const int16_t* r = std::lower_bound(begin, end, top); r != end && *r <= bottom;
                 ++r)
                to.bits[*r * to.stride + x] = layer_->colour[static_cast<size_t>(r - rows)];
        }
    screen.set_text_state(layer_->text);
    return true;
}

void ScreenRenderer::draw_traces(Screen& screen, const FrameRows& rows,
                                 const ScreenTraces& traces) {
    if (!is_screen_sized(screen.image())) {
        draw_traces_reference(screen, rows, traces);
        known_.valid = false;
        return;
    }
    const bool track = known_.valid && screen.version() == known_.version;
    const Pixels pixels = Pixels::of(screen.pixels());
    const bool ch1 = traces.shows_ch1();
    const bool ch2 = traces.shows_ch2();
    const int v1 = traces.Vposch1;
    const int v2 = traces.Vposch2;
    const auto note = [](Rows& trace, const PixelBox& box) {
        for (int x = box.left; x <= box.right; ++x) {
            const auto column = static_cast<size_t>(x);
            trace.top[column] = std::min(trace.top[column], static_cast<int16_t>(box.top));
            trace.bottom[column] = std::max(trace.bottom[column], static_cast<int16_t>(box.bottom));
        }
    };
    // In the reference order, segment by segment: each pixel ends with the colour of the last
    // segment covering it, whatever the traces do.
    for (int k = 4; k < kFramePairs; ++k) {
        const auto i = static_cast<size_t>(k);
        if (ch1)
            note(known_.traces[0],
                 raster_step(pixels, k - 1, v1 + rows.ch1[i - 1], v1 + rows.ch1[i], kCh1Colour));
        if (ch2)
            note(known_.traces[1],
                 raster_step(pixels, k - 1, v2 + rows.ch2[i - 1], v2 + rows.ch2[i], kCh2Colour));
    }
    if (screen.line_log) {
        for (int k = 4; k < kFramePairs; ++k) {
            const auto i = static_cast<size_t>(k);
            if (ch1)
                screen.line_log->push_back(
                    {k - 1, v1 + rows.ch1[i - 1], k, v1 + rows.ch1[i], kCh1Colour});
            if (ch2)
                screen.line_log->push_back(
                    {k - 1, v2 + rows.ch2[i - 1], k, v2 + rows.ch2[i], kCh2Colour});
        }
    }
    // The colour the reference leaves set.
    screen.setForeColor(kCh2Colour);
    known_.valid = track;
    known_.version = screen.version();
}

QImage ScreenRenderer::render(const ScreenLayer& layer, std::string_view frame,
                              const ScreenTraces& traces, qreal device_pixel_ratio) {
    Screen screen(device_pixel_ratio);
    draw_layer(screen, layer);
    draw_traces(screen, decode_frame(frame), traces);
    return screen.image();
}

} // namespace orvane
