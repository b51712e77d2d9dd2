#include "drawing/lit_pixels.h"

#include "drawing/segment_raster.h"
#include "platform/screen.h"

#include <algorithm>

namespace orvane {

namespace {

// What a filled RGB32 picture holds: the painter keeps the top byte set.
constexpr QRgb kBlank = qRgb(0, 0, 0);

// Rasters the segments of a trace as draw_trace does into `scratch` (blank, and left blank),
// and calls lit(x, y) once for each device pixel they set, column by column: where each column's
// pixels lie is noted as they are set, so only those rows are looked at.
template <typename Lit>
void for_each_lit(QImage& scratch, SegmentRaster& raster, ColumnSpans& spans, qreal ratio,
                  std::span<const int32_t> rows, int offset, Lit lit, DrawnColumns columns = {}) {
    const Pixels pixels = Pixels::of(scratch);
    constexpr QRgb kMark = qRgb(255, 255, 255);
    spans.clear(pixels.width, pixels.height);
    const size_t end = std::min(rows.size(), static_cast<size_t>(std::max(columns.last + 1, 0)));
    for (size_t k = static_cast<size_t>(std::max(columns.first, 0)) + 1; k < end; ++k)
        raster.step(pixels, ratio, static_cast<int>(k) - 1, offset + rows[k - 1], offset + rows[k],
                    kMark, spans);
    for (int x = 0; x < pixels.width; ++x) {
        const auto column = static_cast<size_t>(x);
        for (int y = spans.top[column]; y <= spans.bottom[column]; ++y)
            if (QRgb& p = pixels.at(x, y); p != kBlank) {
                p = kBlank;
                lit(x, y);
            }
    }
}

QImage blank(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(kBlank);
    return image;
}

} // namespace

QSize device_size(qreal ratio) {
    return {qRound(Screen::kWidth * ratio), qRound(Screen::kHeight * ratio)};
}

LitPixels lit_pixels(const FrameRows& rows, const ScreenTraces& traces, QRgb ch1_colour,
                     QRgb ch2_colour, qreal ratio, DrawnColumns columns) {
    LitPixels lit{ratio, device_size(ratio), {}};
    QImage scratch = blank(lit.size);
    SegmentRaster raster;
    ColumnSpans spans;
    // Where each pixel is in the list, so that a later trace over it takes it over.
    std::vector<int32_t> at(static_cast<size_t>(lit.size.width() * lit.size.height()), -1);
    const auto trace = [&](std::span<const int32_t> trace_rows, int offset, QRgb colour) {
        for_each_lit(
            scratch, raster, spans, ratio, trace_rows, offset,
            [&](int x, int y) {
                int32_t& i = at[static_cast<size_t>(y * lit.size.width() + x)];
                if (i < 0) {
                    i = static_cast<int32_t>(lit.pixels.size());
                    lit.pixels.push_back(
                        {static_cast<int16_t>(x), static_cast<int16_t>(y), colour});
                }
                lit.pixels[static_cast<size_t>(i)].colour = colour;
            },
            columns);
    };
    if (traces.shows_ch1())
        trace(rows.ch1, traces.Vposch1, ch1_colour);
    if (traces.shows_ch2())
        trace(rows.ch2, traces.Vposch2, ch2_colour);
    return lit;
}

void PersistencePicture::reset(qreal ratio) {
    ratio_ = ratio;
    size_ = device_size(ratio);
    newest_ = 0;
    at_.assign(static_cast<size_t>(size_.width() * size_.height()), -1);
    lit_.clear();
    if (scratch_.size() != size_)
        scratch_ = blank(size_);
}

void PersistencePicture::clear() {
    for (const Lit& p : lit_)
        at_[place_of(p.x, p.y)] = -1;
    lit_.clear();
    newest_ = 0;
}

void PersistencePicture::drop(size_t i) {
    at_[place_of(lit_[i].x, lit_[i].y)] = -1;
    if (i + 1 != lit_.size()) {
        lit_[i] = lit_.back();
        at_[place_of(lit_[i].x, lit_[i].y)] = static_cast<int32_t>(i);
    }
    lit_.pop_back();
}

void PersistencePicture::add(const FrameRows& rows, const ScreenTraces& traces,
                             DrawnColumns columns) {
    if (at_.empty())
        reset(ratio_);
    ++newest_;
    const auto trace = [&](std::span<const int32_t> trace_rows, int offset, uint32_t ch2) {
        const uint32_t stamp = newest_ << 1 | ch2;
        for_each_lit(
            scratch_, raster_, spans_, ratio_, trace_rows, offset,
            [&](int x, int y) {
                const auto px = static_cast<int16_t>(x);
                const auto py = static_cast<int16_t>(y);
                int32_t& i = at_[place_of(px, py)];
                if (i < 0) {
                    i = static_cast<int32_t>(lit_.size());
                    lit_.push_back({px, py, stamp});
                } else {
                    lit_[static_cast<size_t>(i)].stamp = stamp;
                }
            },
            columns);
    };
    if (traces.shows_ch1())
        trace(rows.ch1, traces.Vposch1, 0);
    if (traces.shows_ch2())
        trace(rows.ch2, traces.Vposch2, 1);
}

void PersistencePicture::pixels(int oldest, std::span<const QRgb> ch1, std::span<const QRgb> ch2,
                                std::vector<DevicePixel>& out) {
    const auto last_ch1 = static_cast<uint32_t>(ch1.size());
    const auto last_ch2 = static_cast<uint32_t>(ch2.size());
    const auto limit = oldest > 0 ? static_cast<uint32_t>(oldest) : UINT32_MAX;
    size_t n = out.size();
    out.resize(n + lit_.size());
    for (size_t i = 0; i < lit_.size();) {
        const Lit p = lit_[i];
        const uint32_t age = newest_ - (p.stamp >> 1) + 1;
        if (age > limit) {
            drop(i); // its frame is no longer kept
            continue;
        }
        const QRgb colour = (p.stamp & 1) != 0 ? ch2[std::min(age, last_ch2) - 1]
                                               : ch1[std::min(age, last_ch1) - 1];
        out[n++] = {p.x, p.y, colour};
        ++i;
    }
    out.resize(n);
}

} // namespace orvane
