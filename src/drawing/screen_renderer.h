#pragma once
// The screen drawn from plain inputs, as fast as the machine allows and with exactly the pixels
// of the reference drawing at any device pixel ratio. The layer under the traces changes only
// with a setting, a cursor, Info_on or the ratio, so it is drawn once per change and kept as its
// few lit device pixels; the next frames put those back only where the last traces were, and set
// the new traces straight into the pixels. Where a test logs what is drawn, the reference
// drawing does the work.

#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"
#include "drawing/screen_inputs.h"
#include "drawing/segment_raster.h"
#include "platform/screen.h"

#include <QImage>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orvane {

// One device pixel of a drawing that keeps its own pixels rather than its lines.
struct DevicePixel {
    int16_t x = 0, y = 0;
    QRgb colour = 0;
};

class ScreenRenderer {
  public:
    ScreenRenderer();
    ~ScreenRenderer();
    ScreenRenderer(const ScreenRenderer&) = delete;
    ScreenRenderer& operator=(const ScreenRenderer&) = delete;

    // What int_Greed draws: the surface cleared, then the layer.
    void draw_layer(Screen& screen, const ScreenLayer& layer);
    // What Plot_data draws: both traces over what is there, over the columns that have samples.
    void draw_traces(Screen& screen, const FrameRows& rows, const ScreenTraces& traces,
                     DrawnColumns columns = {});
    // One more trace over what is there, drawn and put back at the next layer as the channels'
    // traces are: a segment from sample k - 1 to sample k at row rows[k] + offset, for each k
    // from `first` + 1 on.
    void draw_trace(Screen& screen, std::span<const int32_t> rows, int offset, QRgb colour,
                    int first = 3);
    // Device pixels kept by a drawing of its own, for a picture of `size`, set straight into
    // the surface in order (a later one over an earlier one) and put back at the next layer as
    // the traces are. False, with nothing set, where the traces go through the painter (a test
    // logs the lines drawn, the surface is not at the size, or not one the fast path knows):
    // the caller then draws its lines through draw_trace.
    bool draw_pixels(Screen& screen, QSize size, std::span<const DevicePixel> pixels);

    // The whole screen on a picture of its own, kWidth x kHeight logical pixels: for a picture
    // of what the window shows, or a screen drawn without a window. The renderer keeps the
    // surface for the next picture at the same ratio, so a picture that is let go before the
    // next call costs no copy.
    QImage render(const ScreenLayer& layer, std::string_view frame, const ScreenTraces& traces,
                  qreal device_pixel_ratio = 1);
    // The same from rows decoded already, over the columns that have samples.
    QImage render(const ScreenLayer& layer, const FrameRows& rows, const ScreenTraces& traces,
                  DrawnColumns columns, qreal device_pixel_ratio = 1);

    // How often the layer was drawn anew rather than copied, for the tests of the cache.
    int layer_draws() const { return layer_draws_; }

  private:
    // The layer as drawn, kept small: its device pixels other than the black of a cleared
    // surface, column by column (column x holds entries first[x] to first[x + 1] - 1, top to
    // bottom), and what the drawing left in the surface besides.
    struct Layer {
        ScreenLayer key;
        qreal ratio = 1;
        std::vector<uint32_t> first;
        std::vector<int16_t> row;
        std::vector<QRgb> colour;
        Screen::TextState text;
        // Where in each column the rows of each band of kBand rows start, counted from the
        // column's first entry: a look-up lands within a band of the row it looks for.
        static constexpr int kBandShift = 5;
        int bands = 0;
        std::vector<uint16_t> band;

        // The column's first entry at or below row `top`, or its end.
        const int16_t* lit_from(size_t column, int top, const int16_t* end) const {
            const int16_t* lit =
                row.data() + first[column] +
                band[column * static_cast<size_t>(bands) + static_cast<size_t>(top >> kBandShift)];
            while (lit != end && *lit < top)
                ++lit;
            return lit;
        }
        const int16_t* column_end(size_t column) const { return row.data() + first[column + 1]; }
    };
    void keep_layer(Screen& screen, const ScreenLayer& key);
    // Puts the layer back over the whole surface.
    void put_back_layer(Screen& screen) const;
    // Puts it back only under the traces drawn since it was last whole: far fewer pixels, while
    // the traces cover little of the screen. False when that is not known or not worth it.
    bool put_back_under_traces(Screen& screen);

    // What is known of the surface last drawn on while it stays at `version`: the layer, and over
    // it the traces, each within its spans of device rows. CH1, CH2 and any further traces kept
    // apart, as they usually lie far apart.
    struct Known {
        uint64_t version = 0;
        bool valid = false;
        std::array<ColumnSpans, 3> traces;
        // Which traces were drawn since the layer: the others' spans are empty.
        std::array<bool, 3> used{};

        // All empty, at the size of `image`.
        void clear(const QImage& image);
        ColumnSpans& use(size_t trace) {
            used[trace] = true;
            return traces[trace];
        }
    };
    // Starts drawing traces on `screen`: whether the fast path applies.
    bool begin_traces(Screen& screen);
    // Tells the surface what changed.
    void end_traces(Screen& screen, const Pixels& pixels);

    // A box of device pixels, grown column by column.
    struct Box {
        int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
        void extend(int x, int from, int to) {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, from);
            bottom = std::max(bottom, to);
        }
        QRect rect() const {
            return left > right ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
        }
    };

    // Rows y from top to bottom of device column x.
    struct Run {
        int16_t x, top, bottom;
    };
    // A cycle in progress: the layer put back under the last traces (`old`), whose spans merged
    // column by column are `runs`, which held the pixels `before` in the order of the runs; the
    // view's takes of damage at `takes`. Its change is known exactly: the pixels that end up
    // other than they were.
    struct Cycle {
        bool open = false;
        // Or the layer put back whole, all of it damage.
        bool whole = false;
        uint64_t takes = 0;
        std::array<ColumnSpans, 3> old;
        std::array<bool, 3> old_used{};
        std::vector<Run> runs;
        std::vector<QRgb> before;
    };
    QRect cycle_damage(const Pixels& to) const;

    std::optional<Layer> layer_;
    int layer_draws_ = 0;
    SegmentRaster raster_;
    Known known_;
    Cycle cycle_;
    std::unique_ptr<Screen> picture_;
};

} // namespace orvane
