#pragma once
// Trace segments set straight into the pixels, without a painter: the same pixels as QPainter's
// raster engine sets for the same line with the screen's pen (one device pixel wide, square caps,
// no antialiasing, scaled by the device pixel ratio), at a fraction of the cost of going through
// it.

#include <QImage>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace orvane {

// The device pixels of an RGB32 image.
struct Pixels {
    QRgb* bits = nullptr;
    qsizetype stride = 0; // pixels from one row to the next
    int width = 0;
    int height = 0;

    static Pixels of(QImage& image);
    QRgb& at(int x, int y) const { return bits[static_cast<qsizetype>(y) * stride + x]; }
};

// Where a line may have set pixels, inside the image; empty when left > right.
struct PixelBox {
    int left = 0, top = 0, right = -1, bottom = -1;
};

// For each device column, the rows from `top` to `bottom` that the segments drawn since the last
// clear set at most (none where top > bottom): what must be put back before the next traces.
struct ColumnSpans {
    std::vector<int16_t> top, bottom;

    void clear(int width, int height) {
        top.assign(static_cast<size_t>(width), static_cast<int16_t>(height));
        bottom.assign(static_cast<size_t>(width), -1);
    }
    void add(int x, int from, int to) {
        const auto column = static_cast<size_t>(x);
        top[column] = std::min(top[column], static_cast<int16_t>(from));
        bottom[column] = std::max(bottom[column], static_cast<int16_t>(to));
    }
};

// The line from (x, y1) to (x + 1, y2), a trace segment, in `colour`. Parts outside the image
// are cut off as the painter cuts them, which is not always the same as drawing the whole line
// and keeping what falls inside.
PixelBox raster_step(const Pixels& to, int x, int y1, int y2, QRgb colour);

// The same segment drawn in logical pixels, each `ratio` device pixels wide, as the painter draws
// it on an image of that device pixel ratio.
PixelBox raster_step(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour);
// The same, noting in `spans` (sized to the image's width) the rows it set in each column
// rather than returning a box.
void raster_step(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour,
                 ColumnSpans& spans);

} // namespace orvane
