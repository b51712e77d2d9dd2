#include "drawing/segment_raster.h"

#include <cstdlib>
#include <utility>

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

// False when nothing of the line is left.
bool clip_line(const Clip& c, double& x1, double& y1, double& x2, double& y2) {
    if (x1 < c.xmin) {
        if (x2 <= c.xmin)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (c.xmin - x1);
        x1 = c.xmin;
    } else if (x1 > c.xmax) {
        if (x2 >= c.xmax)
            return false;
        y1 += (y2 - y1) / (x2 - x1) * (c.xmax - x1);
        x1 = c.xmax;
    }
    if (x2 < c.xmin) {
        y2 += (y2 - y1) / (x2 - x1) * (c.xmin - x2);
        x2 = c.xmin;
    } else if (x2 > c.xmax) {
        y2 += (y2 - y1) / (x2 - x1) * (c.xmax - x2);
        x2 = c.xmax;
    }
    if (y1 < c.ymin) {
        if (y2 <= c.ymin)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (c.ymin - y1);
        y1 = c.ymin;
    } else if (y1 > c.ymax) {
        if (y2 >= c.ymax)
            return false;
        x1 += (x2 - x1) / (y2 - y1) * (c.ymax - y1);
        y1 = c.ymax;
    }
    if (y2 < c.ymin) {
        x2 += (x2 - x1) / (y2 - y1) * (c.ymin - y2);
        y2 = c.ymin;
    } else if (y2 > c.ymax) {
        x2 += (x2 - x1) / (y2 - y1) * (c.ymax - y2);
        y2 = c.ymax;
    }
    return true;
}

int f26dot6(double v) {
    return static_cast<int>(v * 64.0);
}

// a / b in 16.16.
int fixed_div(int a, int b) {
    return static_cast<int>(static_cast<long long>(a) * 65536 / b);
}

void put(const Pixels& to, int x, int y, QRgb colour) {
    if (x >= 0 && x < to.width && y >= 0 && y < to.height)
        to.bits[static_cast<qsizetype>(y) * to.stride + x] = colour;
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

void raster_step(const Pixels& to, int x, int y1, int y2, QRgb colour) {
    const Clip clip{-1.0, to.width + 1.0, -1.0, to.height + 1.0};
    double rx1 = x, ry1 = y1, rx2 = x + 1, ry2 = y2;
    if (!clip_line(clip, rx1, ry1, rx2, ry2))
        return;
    int fx1 = f26dot6(rx1), fy1 = f26dot6(ry1), fx2 = f26dot6(rx2), fy2 = f26dot6(ry2);
    if (std::abs(fx2 - fx1) < std::abs(fy2 - fy1)) {
        // Steeper than 45 degrees: one pixel per row, top to bottom.
        if (fy1 > fy2) {
            std::swap(fy1, fy2);
            std::swap(fx1, fx2);
        }
        const int xinc = fixed_div(fx2 - fx1, fy2 - fy1);
        int fx = fx1 * (1 << 10);
        fy1 -= 32;
        fx -= xinc >> 1;
        fy2 += 32;
        int row = (fy1 + 32) >> 6;
        const int end = (fy2 + 32) >> 6;
        const int round = xinc > 0 ? 32 : 0;
        if (row == end)
            return;
        fx += ((row * 64) + round - fy1) * xinc >> 6;
        do {
            put(to, fx >> 16, row, colour);
            fx += xinc;
        } while (++row < end);
    } else {
        // At most 45 degrees: one pixel per column, left to right.
        if (fx1 == fx2)
            return;
        if (fx1 > fx2) {
            std::swap(fy1, fy2);
            std::swap(fx1, fx2);
        }
        const int yinc = fixed_div(fy2 - fy1, fx2 - fx1);
        int fy = fy1 * (1 << 10);
        fx1 -= 32;
        fy -= yinc >> 1;
        fx2 += 32;
        int column = (fx1 + 32) >> 6;
        const int end = (fx2 + 32) >> 6;
        const int round = yinc > 0 ? 32 : 0;
        if (column == end)
            return;
        fy += ((column * 64) + round - fx1) * yinc >> 6;
        do {
            put(to, column, fy >> 16, colour);
            fy += yinc;
        } while (++column < end);
    }
}

} // namespace orvane
