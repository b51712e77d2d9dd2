#include "drawing/segment_raster.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <type_traits>
#include <utility>
#include <vector>

namespace orvane {

// The painter steps along the longer axis in fixed point: the ends in 26.6 (a 64th of a pixel),
// the position across in 16.16, half a pixel added at each end for the square caps. A line is
// first cut to the image plus a pixel of margin in floating point, so a cut end starts the steps
// from a fraction of a pixel; that is where a cut line can differ by a pixel from the whole one.
// Every pair of ends the traces can produce is compared with the painter in the tests.
namespace {

struct Clip {
    double xmin, xmax, ymin, ymax;
};

// Cuts the line to lo <= a <= hi along one axis, a being that axis and b the other; false when
// nothing of it is left. The first end is cut first, and the second then from the cut first end.
bool clip_axis(double lo, double hi, double& a1, double& b1, double& a2, double& b2) {
    if (a1 < lo) {
        if (a2 <= lo)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (lo - a1);
        a1 = lo;
    } else if (a1 > hi) {
        if (a2 >= hi)
            return false;
        b1 += (b2 - b1) / (a2 - a1) * (hi - a1);
        a1 = hi;
    }
    if (a2 < lo) {
        b2 += (b2 - b1) / (a2 - a1) * (lo - a2);
        a2 = lo;
    } else if (a2 > hi) {
        b2 += (b2 - b1) / (a2 - a1) * (hi - a2);
        a2 = hi;
    }
    return true;
}

// False when nothing of the line is left.
bool clip_line(const Clip& c, double& x1, double& y1, double& x2, double& y2) {
    return clip_axis(c.xmin, c.xmax, x1, y1, x2, y2) && clip_axis(c.ymin, c.ymax, y1, x1, y2, x2);
}

int f26dot6(double v) {
    return static_cast<int>(v * 64.0);
}

// a / b in 16.16.
int fixed_div(int a, int b) {
    return static_cast<int>(static_cast<long long>(a) * 65536 / b);
}

// The painter's steps along the longer axis ("major") of a line with ends in 26.6: one pixel at
// each of the places first to end - 1 along it, at `across` >> 16 on the other axis for the
// first, `inc` more for each next one. The ends must differ along the major axis.
struct Steps {
    int first, end, across, inc;
};

Steps steps_of(int major1, int minor1, int major2, int minor2) {
    if (major1 > major2) {
        std::swap(major1, major2);
        std::swap(minor1, minor2);
    }
    Steps s;
    s.inc = fixed_div(minor2 - minor1, major2 - major1);
    s.across = minor1 * (1 << 10);
    major1 -= 32;
    s.across -= s.inc >> 1;
    major2 += 32;
    s.first = (major1 + 32) >> 6;
    s.end = (major2 + 32) >> 6;
    const int round = s.inc > 0 ? 32 : 0;
    s.across += ((s.first * 64) + round - major1) * s.inc >> 6;
    return s;
}

// Where the caller does not need to know which rows were set.
struct NoSpans {
    void add(int, int, int) {}
};

// Records the runs the stepping sets, relative to a segment's device origin, instead of setting
// pixels: the stepping of a shape on no picture at all.
struct RunRecorder {
    std::vector<ShapeRun>& runs;
    int x0, y0;
    void add(int x, int from, int to) {
        runs.push_back({static_cast<int16_t>(x - x0), static_cast<int16_t>(from - y0),
                        static_cast<int16_t>(to - y0)});
    }
};

// Whether the stepping sets the pixels it notes.
template <typename Spans> constexpr bool kSetsPixels = !std::is_same_v<Spans, RunRecorder>;

template <typename Spans> void put(const Pixels& to, int x, int y, QRgb colour, Spans& spans) {
    if (x >= 0 && x < to.width && y >= 0 && y < to.height) {
        if constexpr (kSetsPixels<Spans>)
            to.bits[static_cast<qsizetype>(y) * to.stride + x] = colour;
        spans.add(x, y, y);
    }
}

// The box from one end pixel to the other (the steps move monotonically), inside the image;
// none is worked out where the spans tell what was set.
template <typename Spans> PixelBox bounded(const Pixels& to, int xa, int ya, int xb, int yb) {
    if constexpr (!std::is_same_v<Spans, NoSpans>)
        return {};
    PixelBox box{std::max(std::min(xa, xb), 0), std::max(std::min(ya, yb), 0),
                 std::min(std::max(xa, xb), to.width - 1),
                 std::min(std::max(ya, yb), to.height - 1)};
    if (box.left > box.right || box.top > box.bottom)
        return {};
    return box;
}

} // namespace

Pixels Pixels::of(QImage& image) {
    Pixels p;
    p.bits = reinterpret_cast<QRgb*>(image.bits());
    p.stride = image.bytesPerLine() / static_cast<qsizetype>(sizeof(QRgb));
    p.width = image.width();
    p.height = image.height();
    return p;
}

namespace {

// Rows top to bottom of column x, as far as they are inside the image.
template <typename Spans>
[[gnu::always_inline]] inline void fill_column(const Pixels& to, int x, int top, int bottom,
                                               QRgb colour, Spans& spans) {
    top = std::max(top, 0);
    bottom = std::min(bottom, to.height - 1);
    if (top > bottom || x < 0 || x >= to.width)
        return;
    spans.add(x, top, bottom);
    if constexpr (!kSetsPixels<Spans>)
        return;
    QRgb* p = to.bits + static_cast<qsizetype>(top) * to.stride + x;
    for (int y = top; y <= bottom; ++y, p += to.stride)
        *p = colour;
}

// The painter's steps for any line, in device pixels, cut or not.
template <typename Spans>
PixelBox raster_line(const Pixels& to, double rx1, double ry1, double rx2, double ry2, QRgb colour,
                     Spans& spans) {
    const Clip clip{-1.0, to.width + 1.0, -1.0, to.height + 1.0};
    if (!clip_line(clip, rx1, ry1, rx2, ry2))
        return {};
    const int fx1 = f26dot6(rx1), fy1 = f26dot6(ry1), fx2 = f26dot6(rx2), fy2 = f26dot6(ry2);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1)) {
        // Steeper than 45 degrees: one pixel per row, top to bottom, in runs down one column.
        const Steps steps = steps_of(fy1, fx1, fy2, fx2);
        int row = steps.first, fx = steps.across;
        const int end = steps.end, xinc = steps.inc;
        if (row == end)
            return {};
        const PixelBox box =
            bounded<Spans>(to, fx >> 16, row, (fx + (end - 1 - row) * xinc) >> 16, end - 1);
        while (row < end) {
            // The run is as long as the steps stay in this column: up to the first step whose
            // column differs, found by the same arithmetic as the steps.
            const int column = fx >> 16;
            int rows = end - row;
            if (xinc > 0)
                rows = std::min(rows, ((column + 1) * 65536 - fx + xinc - 1) / xinc);
            else if (xinc < 0)
                rows = std::min(rows, (fx - column * 65536) / -xinc + 1);
            fill_column(to, column, row, row + rows - 1, colour, spans);
            row += rows;
            fx += rows * xinc;
        }
        return box;
    } else {
        // At most 45 degrees: one pixel per column, left to right.
        if (fx1 == fx2)
            return {};
        const Steps steps = steps_of(fx1, fy1, fx2, fy2);
        int column = steps.first, fy = steps.across;
        const int end = steps.end, yinc = steps.inc;
        if (column == end)
            return {};
        const PixelBox box =
            bounded<Spans>(to, column, fy >> 16, end - 1, (fy + (end - 1 - column) * yinc) >> 16);
        do {
            put(to, column, fy >> 16, colour, spans);
            fy += yinc;
        } while (++column < end);
        return box;
    }
}

constexpr int kLongestShape = 1024;

// An uncut segment from (x, y) to (x + 1, y + d), |d| >= 2, covers rows y to y + d (or y + d
// to y) one pixel each: the first `rows_in_first` of them from the top in the column `first`
// (0 for x, 1 for x + 1), the others in the other column. The same steps for every x and y, so
// they are worked out once per d, by the stepping itself.
struct StepShape {
    int16_t rows_in_first = 0;
    int8_t first = 0;
    bool two_columns = true; // false: some step left the two columns, draw it step by step
};

StepShape shape_of(int d) {
    // The steps of the painter for this d, from x = 0, y = 0, without cutting.
    const Steps steps = steps_of(0, 0, 64 * d, 64);
    int row = steps.first, fx = steps.across;
    const int end = steps.end, xinc = steps.inc;
    StepShape shape;
    shape.first = static_cast<int8_t>(fx >> 16);
    bool switched = false;
    for (; row < end; ++row, fx += xinc) {
        const int column = fx >> 16;
        if (column != shape.first) {
            switched = true;
            if (column != 1 - shape.first)
                shape.two_columns = false;
        } else if (switched) {
            shape.two_columns = false;
        } else {
            ++shape.rows_in_first;
        }
    }
    if (shape.first != 0 && shape.first != 1)
        shape.two_columns = false;
    return shape;
}

const std::array<StepShape, 2 * kLongestShape + 1>& shapes_at_one() {
    static const auto table = [] {
        std::array<StepShape, 2 * kLongestShape + 1> t{};
        for (int d = -kLongestShape; d <= kLongestShape; ++d)
            if (d < -1 || d > 1)
                t[static_cast<size_t>(d + kLongestShape)] = shape_of(d);
        return t;
    }();
    return table;
}

// The segment from (x, y1) to (x + 1, y2) at ratio 1, mostly from the table of shapes.
// Wholly above or below the picture, further than the cap's half pixel and the painter's rounding
// reach: the segment sets nothing. Every segment of an empty or all-zero reply lies there, and the
// way of the cut segments would step each one only to find that out.
bool wholly_outside(const Pixels& to, int y1, int y2, qreal ratio) {
    return std::min(y1, y2) * ratio > to.height + 2 || std::max(y1, y2) * ratio < -2;
}

template <typename Spans>
PixelBox step_at_one(const Pixels& to, int x, int y1, int y2, QRgb colour, Spans& spans) {
    const int d = y2 - y1;
    // Ends inside the painter's margin are never cut, and both columns inside the image need
    // no check per pixel.
    const bool uncut = y1 >= -1 && y1 <= to.height + 1 && y2 >= -1 && y2 <= to.height + 1;
    if (!uncut || x < 0 || x + 1 >= to.width || d < -kLongestShape || d > kLongestShape) {
        if (wholly_outside(to, y1, y2, 1.0))
            return {};
        return raster_line(to, x, y1, x + 1, y2, colour, spans);
    }
    if (d >= -1 && d <= 1) {
        // At most 45 degrees: the two end points.
        put(to, x, y1, colour, spans);
        put(to, x + 1, y2, colour, spans);
        return bounded<Spans>(to, x, std::min(y1, y2), x + 1, std::max(y1, y2));
    }
    const StepShape& shape = shapes_at_one()[static_cast<size_t>(d + kLongestShape)];
    if (!shape.two_columns)
        return raster_line(to, x, y1, x + 1, y2, colour, spans);
    const int top = std::min(y1, y2);
    const int bottom = std::max(y1, y2);
    const int split = top + shape.rows_in_first;
    fill_column(to, x + shape.first, top, split - 1, colour, spans);
    fill_column(to, x + 1 - shape.first, split, bottom, colour, spans);
    return bounded<Spans>(to, x, top, x + 1, bottom);
}

} // namespace

void SegmentRaster::use_ratio(qreal ratio) {
    ratio_ = ratio;
    shapes_.clear();
    runs_.clear();
    quarters_ = 0;
    const double quarters = ratio * 4;
    // Up to 8, the ratios a screen has; ratio 1 keeps its own table.
    if (quarters != static_cast<int>(quarters) || quarters <= 4 || quarters > 32)
        return;
    quarters_ = static_cast<int>(quarters);
    period_ = quarters_ % 4 == 0 ? 1 : quarters_ % 2 == 0 ? 2 : 4;
    shapes_.resize(static_cast<size_t>(period_ * period_ * kShapesPerPhase));
}

const SegmentRaster::Shape& SegmentRaster::work_out(int phase_x, int phase_y, int d) {
    Shape& shape = shapes_[static_cast<size_t>((phase_x * period_ + phase_y) * kShapesPerPhase + d +
                                               kLongestInTable)];
    // Stepped from ends with the phases asked for, a few pixels inside a picture too large to
    // cut anything: the caps reach a pixel beyond the ends.
    const int x = phase_x + 4 * period_;
    const int y1 = phase_y + period_ * (4 + (std::max(-d, 0) + period_ - 1) / period_);
    constexpr int kUncut = 1 << 20;
    const Pixels none{nullptr, 0, kUncut, kUncut};
    const size_t first = runs_.size();
    RunRecorder recorder{runs_, (quarters_ * x) >> 2, (quarters_ * y1) >> 2};
    raster_line(none, x * ratio_, y1 * ratio_, (x + 1) * ratio_, (y1 + d) * ratio_, 0, recorder);
    shape.first = static_cast<uint32_t>(first);
    shape.count = static_cast<uint8_t>(runs_.size() - first);
    int left = INT_MAX, right = INT_MIN, top = INT_MAX, bottom = INT_MIN;
    for (size_t i = first; i < runs_.size(); ++i) {
        left = std::min(left, int{runs_[i].column});
        right = std::max(right, int{runs_[i].column});
        top = std::min(top, int{runs_[i].top});
        bottom = std::max(bottom, int{runs_[i].bottom});
    }
    if (runs_.size() == first)
        left = right = top = bottom = 0;
    shape.left = static_cast<int8_t>(left);
    shape.right = static_cast<int8_t>(right);
    shape.top = static_cast<int16_t>(top);
    shape.bottom = static_cast<int16_t>(bottom);
    return shape;
}

template <typename Spans>
bool SegmentRaster::from_table(const Pixels& to, int x, int y1, int y2, QRgb colour, Spans& spans,
                               PixelBox& box) {
    const int q = quarters_;
    const int d = y2 - y1;
    if (q == 0 || d < -kLongestInTable || d > kLongestInTable)
        return false;
    // Ends inside the painter's margin are never cut; in quarters of a device pixel, exactly.
    const auto inside = [](int quarters, int size) {
        return quarters >= -4 && quarters <= 4 * (size + 1);
    };
    if (!inside(q * x, to.width) || !inside(q * (x + 1), to.width) || !inside(q * y1, to.height) ||
        !inside(q * y2, to.height))
        return false;
    const int mask = period_ - 1;
    const Shape& found = shape(x & mask, y1 & mask, d);
    const int x0 = (q * x) >> 2;
    const int y0 = (q * y1) >> 2;
    PixelBox drawn{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    const ShapeRun* run = runs_.data() + found.first;
    for (const ShapeRun* end = run + found.count; run != end; ++run) {
        fill_column(to, x0 + run->column, y0 + run->top, y0 + run->bottom, colour, spans);
        if constexpr (std::is_same_v<Spans, NoSpans>) {
            drawn.left = std::min(drawn.left, x0 + run->column);
            drawn.right = std::max(drawn.right, x0 + run->column);
            drawn.top = std::min(drawn.top, y0 + run->top);
            drawn.bottom = std::max(drawn.bottom, y0 + run->bottom);
        }
    }
    box = bounded<Spans>(to, drawn.left, drawn.top, drawn.right, drawn.bottom);
    return true;
}

template <typename Spans>
PixelBox SegmentRaster::step_with(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour,
                                  Spans& spans) {
    if (ratio == 1.0)
        return step_at_one(to, x, y1, y2, colour, spans);
    if (ratio != ratio_)
        use_ratio(ratio);
    PixelBox box;
    if (from_table(to, x, y1, y2, colour, spans, box))
        return box;
    if (wholly_outside(to, y1, y2, ratio))
        return {};
    // The painter maps the ends by its scale alone: the same products, so the same steps.
    return raster_line(to, x * ratio, y1 * ratio, (x + 1) * ratio, y2 * ratio, colour, spans);
}

PixelBox SegmentRaster::step(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour) {
    NoSpans none;
    return step_with(to, ratio, x, y1, y2, colour, none);
}

void SegmentRaster::step_any(const Pixels& to, qreal ratio, int x, int y1, int y2, QRgb colour,
                             ColumnSpans& spans) {
    step_with(to, ratio, x, y1, y2, colour, spans);
}

} // namespace orvane
