#pragma once
// The screen drawn from plain inputs, as fast as the machine allows and with exactly the pixels
// of the reference drawing. The layer under the traces changes only with a setting, a cursor or
// Info_on, so it is drawn once per change and kept as its few lit pixels; the next frames put
// those back only where the last traces were, and set the new traces straight into the pixels.
// Where the surface is not the screen's own 517 x 413 pixels (a device pixel ratio other than
// 1), or a test logs what is drawn, the reference drawing does the work.

#include "core/frame_decode.h"
#include "drawing/screen_inputs.h"
#include "platform/screen.h"

#include <QImage>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orvane {

class ScreenRenderer {
  public:
    ScreenRenderer();
    ~ScreenRenderer();
    ScreenRenderer(const ScreenRenderer&) = delete;
    ScreenRenderer& operator=(const ScreenRenderer&) = delete;

    // What int_Greed draws: the surface cleared, then the layer.
    void draw_layer(Screen& screen, const ScreenLayer& layer);
    // What Plot_data draws: both traces over what is there.
    void draw_traces(Screen& screen, const FrameRows& rows, const ScreenTraces& traces);

    // The whole screen on a picture of its own, kWidth x kHeight logical pixels: for a picture
    // of what the window shows, or a screen drawn without a window.
    QImage render(const ScreenLayer& layer, std::string_view frame, const ScreenTraces& traces,
                  qreal device_pixel_ratio = 1);

    // How often the layer was drawn anew rather than copied, for the tests of the cache.
    int layer_draws() const { return layer_draws_; }

  private:
    // The layer as drawn, kept small: its pixels other than the black of a cleared surface,
    // column by column (column x holds entries first[x] to first[x + 1] - 1, top to bottom), and
    // what the drawing left in the surface besides.
    struct Layer {
        ScreenLayer key;
        std::vector<uint32_t> first;
        std::vector<int16_t> row;
        std::vector<QRgb> colour;
        Screen::TextState text;
    };
    void keep_layer(Screen& screen, const ScreenLayer& key);
    // Puts the layer back over the whole surface.
    void put_back_layer(Screen& screen) const;
    // Puts it back only under the traces drawn since it was last whole: far fewer pixels, while
    // the traces cover little of the screen. False when that is not known or not worth it.
    bool put_back_under_traces(Screen& screen) const;

    std::optional<Layer> layer_;
    int layer_draws_ = 0;

    // What is known of the surface last drawn on while it stays at `version`: the layer, and over
    // it the traces, each channel's within rows `top` to `bottom` of each column (none where
    // top > bottom). Kept apart, as the two traces usually lie far apart.
    struct Rows {
        std::array<int16_t, Screen::kWidth> top{}, bottom{};
    };
    struct Known {
        uint64_t version = 0;
        bool valid = false;
        std::array<Rows, 2> traces;
    };
    Known known_;
};

} // namespace orvane
