#include "drawing/mask_drawing.h"

#include <QPainter>

#include <algorithm>
#include <span>

namespace orvane {

namespace {

int32_t row_of(int32_t counts) {
    return sample_row(static_cast<uint16_t>(std::clamp(counts, 0, 65535)));
}

bool shows(const ScreenTraces& traces, std::size_t channel) {
    return channel == 0 ? traces.shows_ch1() : traces.shows_ch2();
}

} // namespace

void draw_mask_rings(QImage& picture, const ScreenTraces& traces, const FrameCounts& counts,
                     int shift, const MaskTest& test) {
    QPainter p(&picture);
    p.setPen(QPen(QColor::fromRgb(kMaskOutsideColour), 1));
    const int positions[2] = {traces.Vposch1, traces.Vposch2};
    for (std::size_t c = 0; c < 2; ++c) {
        const auto& samples = c == 0 ? counts.ch1 : counts.ch2;
        for (const int x : test.outside[c]) {
            const int y = positions[c] + sample_row(samples[static_cast<std::size_t>(x - shift)]);
            p.drawEllipse(QPoint(x, y), 3, 3);
        }
    }
}

void draw_mask(QImage& picture, const TraceMask& mask, const ScreenTraces& traces,
               const FrameCounts& counts, int shift, const MaskTest& test) {
    {
        QPainter p(&picture);
        const int positions[2] = {traces.Vposch1, traces.Vposch2};
        for (std::size_t c = 0; c < 2; ++c) {
            const ChannelMask& m = mask.channels[c];
            if (!m.on)
                continue;
            const int v = positions[c];
            p.setPen(QColor::fromRgb(kMaskEdgeColour));
            for (int x = m.columns.first + 1; x <= m.columns.last; ++x) {
                const auto i = static_cast<std::size_t>(x);
                p.drawLine(x - 1, v + row_of(m.high[i - 1]), x, v + row_of(m.high[i]));
                p.drawLine(x - 1, v + row_of(m.low[i - 1]), x, v + row_of(m.low[i]));
            }
        }
    }
    draw_mask_rings(picture, traces, counts, shift, test);
}

void draw_mask_band(ScreenRenderer& renderer, Screen& screen, const TraceMask& mask,
                    const ScreenTraces& traces) {
    const int positions[2] = {traces.Vposch1, traces.Vposch2};
    for (std::size_t c = 0; c < 2; ++c) {
        const ChannelMask& m = mask.channels[c];
        if (!m.on || !shows(traces, c))
            continue;
        std::array<int32_t, kFramePairs> high{}, low{};
        for (int x = m.columns.first; x <= m.columns.last; ++x) {
            const auto i = static_cast<std::size_t>(x);
            high[i] = row_of(m.high[i]);
            low[i] = row_of(m.low[i]);
        }
        const auto drawn = static_cast<std::size_t>(m.columns.last) + 1;
        for (const auto* edge : {&high, &low})
            renderer.draw_trace(screen, std::span<const int32_t>(*edge).first(drawn), positions[c],
                                kMaskEdgeColour, m.columns.first);
    }
}

void draw_mask_rings(Screen& screen, const ScreenTraces& traces, const FrameCounts& counts,
                     int shift, const MaskTest& test) {
    if (!test.failed())
        return;
    QImage& picture = screen.pixels();
    draw_mask_rings(picture, traces, counts, shift, test);
    screen.add_damage(picture.rect());
}

} // namespace orvane
