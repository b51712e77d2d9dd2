#pragma once
// Traces kept as the device pixels they light rather than as lines: rastered once, then set
// again cycle after cycle at the cost of a store per pixel. What the screen shows besides the
// live traces changes little from one frame to the next (a reference not at all, persistence by
// one frame), so drawing it anew each cycle would cost many times what the live traces do.

#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"
#include "core/panel/screen_traces.h"
#include "drawing/screen_renderer.h"
#include "drawing/segment_raster.h"

#include <QImage>
#include <QRgb>
#include <QSize>

#include <cstdint>
#include <span>
#include <vector>

namespace orvane {

// The device size of the screen at a ratio.
QSize device_size(qreal ratio);

// Each device pixel once, in the colour the last trace over it gave it.
struct LitPixels {
    qreal ratio = 1;
    QSize size;
    std::vector<DevicePixel> pixels;
};
// The traces of a frame as draw_trace_pair draws them, CH1's whole trace first, on a surface at
// `ratio`, over the columns that have samples.
LitPixels lit_pixels(const FrameRows& rows, const ScreenTraces& traces, QRgb ch1_colour,
                     QRgb ch2_colour, qreal ratio, DrawnColumns columns = {});

// The frames shown last as one picture: for each device pixel, the youngest frame that lit it and
// whether CH2's trace did (within a frame CH2's is drawn over CH1's). That is all the dimming
// needs, as a younger frame is drawn over an older one. A frame joining is rastered once; each
// cycle then gives every lit pixel the colour of its age, and drops pixels whose frame has
// grown older than those kept.
class PersistencePicture {
  public:
    // Empty, for the screen at `ratio`.
    void reset(qreal ratio);
    qreal ratio() const { return ratio_; }
    QSize size() const { return size_; }
    // Empty again, at the same ratio.
    void clear();

    // The traces of the frame shown, as its youngest.
    void add(const FrameRows& rows, const ScreenTraces& traces, DrawnColumns columns = {});

    // Appends the pixels of the frames at most `oldest` old (any age for 0), age 1 being the
    // frame added last; each in the colour of its channel's table at its age (the tables' last
    // for any older), which must hold at least one.
    void pixels(int oldest, std::span<const QRgb> ch1, std::span<const QRgb> ch2,
                std::vector<DevicePixel>& out);

  private:
    // Column by column: a trace's segments run down the columns.
    size_t place_of(int16_t x, int16_t y) const {
        return static_cast<size_t>(x) * static_cast<size_t>(size_.height()) +
               static_cast<size_t>(y);
    }
    // Its place taken by the last one.
    void drop(size_t i);

    qreal ratio_ = 1;
    QSize size_;
    // The frame added last: frames count from 1. Stamped with a bit to spare, they last 2^31
    // frames, over twenty years at the line's three frames a second.
    uint32_t newest_ = 0;
    // Every pixel a kept frame lit, once, with (frame << 1) | 1 where CH2 lit it: all a cycle
    // reads, in the order it lies in memory.
    struct Lit {
        int16_t x, y;
        uint32_t stamp;
    };
    std::vector<Lit> lit_;
    // Per device pixel: where it is in lit_, -1 where no kept frame lit it.
    std::vector<int32_t> at_;
    // Blank between two traces: a trace is rastered into it to learn its pixels, which lie in
    // the rows `spans_` notes.
    QImage scratch_;
    SegmentRaster raster_;
    ColumnSpans spans_;
};

} // namespace orvane
