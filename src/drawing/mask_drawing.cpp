#include "drawing/mask_drawing.h"

#include <QPainter>

#include <algorithm>

namespace orvane {

namespace {

int32_t row_of(int32_t counts) {
    return sample_row(static_cast<uint16_t>(std::clamp(counts, 0, 65535)));
}

} // namespace

void draw_mask(QImage& picture, const TraceMask& mask, const ScreenTraces& traces,
               const FrameCounts& counts, int shift, const MaskTest& test) {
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
        p.setPen(QPen(QColor::fromRgb(kMaskOutsideColour), 1));
        const auto& samples = c == 0 ? counts.ch1 : counts.ch2;
        for (const int x : test.outside[c]) {
            const int y = v + sample_row(samples[static_cast<std::size_t>(x - shift)]);
            p.drawEllipse(QPoint(x, y), 3, 3);
        }
    }
}

} // namespace orvane
