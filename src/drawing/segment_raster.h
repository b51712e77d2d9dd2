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

// A run down one device column of a segment's pixels, from the segment's own device origin.
struct ShapeRun {
    int16_t column, top, bottom;
};

// Trace segments, each the line from (x, y1) to (x + 1, y2) in logical pixels, `ratio` device
// pixels wide each, as the painter draws it on an image of that device pixel ratio. Parts outside
// the image are cut off as the painter cuts them, which is not always the same as drawing the
// whole line and keeping what falls inside.
//
// Where the ratio is a whole number of quarters the device ends of an uncut segment repeat
// their fractions every few logical pixels, so its pixels are those of the same segment a whole
// number of device pixels away: they are worked out once per shape, by the stepping itself, and
// kept for the ratio last drawn at other than 1 (ratio 1 has a table of its own).
class SegmentRaster {
  public:
    // Where the segment may have set pixels, inside the image.
    PixelBox step(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour);
    // The same, noting in `spans` (sized to the image's width) the rows it set in each column
    // rather than returning a box.
    [[gnu::always_inline]] void step(const Pixels& to, qreal ratio, int x, int y1, int y2,
                                     QRgb colour, ColumnSpans& spans) {
        // A trace's segments nearly all take the first way: worth no call.
        if (ratio != ratio_ || !step_inside(to, x, y1, y2, colour, spans))
            step_any(to, ratio, x, y1, y2, colour, spans);
    }

  private:
    static constexpr int kLongestInTable = 1024;
    static constexpr int kShapesPerPhase = 2 * kLongestInTable + 1;
    static constexpr uint8_t kUnknown = UINT8_MAX;
    // The runs of one shape, once known, and the box they cover, from its device origin.
    struct Shape {
        uint32_t first = 0;
        uint8_t count = kUnknown;
        int8_t left = 0, right = 0;
        int16_t top = 0, bottom = 0;
    };
    // The table's way for a segment it holds whose pixels all fall inside the image; false,
    // with nothing set, for any other.
    bool step_inside(const Pixels& to, int x, int y1, int y2, QRgb colour, ColumnSpans& spans);
    void step_any(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour,
                  ColumnSpans& spans);
    template <typename Spans>
    bool from_table(const Pixels& to, int x, int y1, int y2, QRgb colour, Spans& spans,
                    PixelBox& box);
    template <typename Spans>
    PixelBox step_with(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour,
                       Spans& spans);
    void use_ratio(qreal ratio);
    const Shape& shape(int phase_x, int phase_y, int d) {
        const Shape& found = shapes_[static_cast<size_t>(
            (phase_x * period_ + phase_y) * kShapesPerPhase + d + kLongestInTable)];
        return found.count != kUnknown ? found : work_out(phase_x, phase_y, d);
    }
    const Shape& work_out(int phase_x, int phase_y, int d);

    qreal ratio_ = 0;
    // 4 x the ratio where the table serves it, else 0.
    int quarters_ = 0;
    // Logical pixels after which the device ends' fractions repeat: 1, 2 or 4.
    int period_ = 1;
    std::vector<Shape> shapes_;
    std::vector<ShapeRun> runs_;
};

[[gnu::always_inline]] inline bool SegmentRaster::step_inside(const Pixels& to, int x, int y1,
                                                              int y2, QRgb colour,
                                                              ColumnSpans& spans) {
    const int q = quarters_;
    const int d = y2 - y1;
    if (q == 0 || d < -kLongestInTable || d > kLongestInTable)
        return false;
    // No need to ask whether the painter would cut it: an end beyond its margin of a device
    // pixel around the picture puts the cap's pixel at that end outside the picture, and the
    // box below sends that segment the other way.
    const int mask = period_ - 1;
    const Shape& found = shape(x & mask, y1 & mask, d);
    const int x0 = (q * x) >> 2;
    const int y0 = (q * y1) >> 2;
    if (x0 + found.left < 0 || x0 + found.right >= to.width || y0 + found.top < 0 ||
        y0 + found.bottom >= to.height)
        return false;
    QRgb* const origin = to.bits + static_cast<qsizetype>(y0) * to.stride + x0;
    const ShapeRun* run = runs_.data() + found.first;
    for (const ShapeRun* const end = run + found.count; run != end; ++run) {
        QRgb* p = origin + static_cast<qsizetype>(run->top) * to.stride + run->column;
        for (int n = run->bottom - run->top; n >= 0; --n, p += to.stride)
            *p = colour;
        spans.add(x0 + run->column, y0 + run->top, y0 + run->bottom);
    }
    return true;
}

} // namespace orvane
