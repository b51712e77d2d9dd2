#include "drawing/screen_renderer.h"

#include "drawing/reference_drawing.h"
#include "drawing/segment_raster.h"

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

} // namespace

ScreenRenderer::ScreenRenderer() = default;
ScreenRenderer::~ScreenRenderer() = default;

void ScreenRenderer::draw_layer(Screen& screen, const ScreenLayer& layer) {
    if (screen.line_log || !is_screen_sized(screen.image())) {
        draw_layer_reference(screen, layer);
        return;
    }
    const ScreenLayer key = key_of(layer);
    if (!layer_ || key_ != key) {
        if (!layer_)
            layer_ = std::make_unique<Screen>();
        draw_layer_reference(*layer_, key);
        key_ = key;
        ++layer_draws_;
    }
    screen.copy_from(*layer_);
}

void ScreenRenderer::draw_traces(Screen& screen, const FrameRows& rows,
                                 const ScreenTraces& traces) {
    if (!is_screen_sized(screen.image())) {
        draw_traces_reference(screen, rows, traces);
        return;
    }
    const Pixels pixels = Pixels::of(screen.pixels());
    const bool ch1 = traces.shows_ch1();
    const bool ch2 = traces.shows_ch2();
    const int v1 = traces.Vposch1;
    const int v2 = traces.Vposch2;
    // In the reference order, segment by segment: each pixel ends with the colour of the last
    // segment covering it, whatever the traces do.
    for (int k = 4; k < kFramePairs; ++k) {
        const auto i = static_cast<size_t>(k);
        if (ch1)
            raster_step(pixels, k - 1, v1 + rows.ch1[i - 1], v1 + rows.ch1[i], kCh1Colour);
        if (ch2)
            raster_step(pixels, k - 1, v2 + rows.ch2[i - 1], v2 + rows.ch2[i], kCh2Colour);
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
}

QImage ScreenRenderer::render(const ScreenLayer& layer, std::string_view frame,
                              const ScreenTraces& traces, qreal device_pixel_ratio) {
    Screen screen(device_pixel_ratio);
    draw_layer(screen, layer);
    draw_traces(screen, decode_frame(frame), traces);
    return screen.image();
}

} // namespace orvane
