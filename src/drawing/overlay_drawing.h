#pragma once
// What the screen can show besides the live frame: a reference frame, the math trace and the
// frames shown last (persistence). Each lights the pixels the screen's renderer sets for the same
// segments as the live traces, so that a line of the reference lies on exactly the pixels its own
// file lights, and is put back at the next layer as the live traces are. The reference and the
// persisted frames change little from one cycle to the next: they are kept as those pixels.

#include "core/files/waveform_lines.h"
#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"
#include "core/overlays/math_trace.h"
#include "core/overlays/persistence.h"
#include "drawing/lit_pixels.h"
#include "drawing/screen_inputs.h"
#include "drawing/screen_renderer.h"
#include "platform/screen.h"

#include <QImage>
#include <QRgb>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Hues of their own, not the channels': persistence draws the channels' colours faded, and a
// reference in those too could not be told from it. Sky blue for CH1, amber for CH2.
inline constexpr QRgb kCh1ReferenceColour = qRgb(0, 160, 255);
inline constexpr QRgb kCh2ReferenceColour = qRgb(255, 176, 0);
// Of its own: no channel, the graticule, the cursors or the text uses it.
inline constexpr QRgb kMathColour = qRgb(255, 0, 255);

// Each component times `share` (0 to 1), to the nearest.
QRgb faded(QRgb colour, double share);
// A persisted frame of `age` (1 for the frame before the newest) in a depth of `frames`: from
// 45 % of the channel's colour for the youngest down to 10 % for the oldest. Kept for ever, every
// frame is drawn at 25 %.
QRgb persisted_colour(QRgb colour, int age, PersistenceDepth depth);

// The two traces of a frame in the colours given, only those the traces' display mode shows:
// CH1's first, then CH2's over it; over the columns that have samples.
void draw_trace_pair(ScreenRenderer& renderer, Screen& screen, const FrameRows& rows,
                     const ScreenTraces& traces, QRgb ch1_colour, QRgb ch2_colour,
                     DrawnColumns columns = {});

// A waveform file's frame, as its own file draws it: its display mode and trace positions. With
// the trigger on it is aligned as a live frame is, so that the two can be compared.
struct ReferenceTraces {
    FrameRows rows;
    ScreenTraces traces;
    DrawnColumns columns;
};
ReferenceTraces reference_traces(const WaveformSnapshot& snapshot,
                                 const std::optional<TriggerSettings>& trigger = {});
void draw_reference(ScreenRenderer& renderer, Screen& screen, const ReferenceTraces& reference);

// The math trace of a frame text, its channels read at their own volts/div and drawn at CH1's
// volts/div and position, moved by `shift` samples as the frame's traces are. Nothing is drawn
// where CH1's volts/div gives no rows.
void draw_math(ScreenRenderer& renderer, Screen& screen, const FrameCounts& counts,
               const PanelSettings& panel, MathOp op, int Vposch1, int shift = 0);

// The frames shown before the newest, drawn under it: the oldest first and dimmest, so that
// where they overlap the younger one shows.
class PersistenceTraces {
  public:
    explicit PersistenceTraces(PersistenceDepth depth);
    PersistenceDepth depth() const { return depth_; }

    // Drops the kept frames when they were shown under another key.
    void set_key(const PersistenceKey& key);
    void clear();
    // Frames kept now; kept for ever, frames taken in since the last clear.
    int frames() const;

    // The kept frames, under the newest one.
    void draw(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces);
    // The same as device pixels, appended to `out`, for the screen at its ratio; false when they
    // are not at hand (the screen is not yet at the size of its ratio).
    bool pixels(Screen& screen, const ScreenTraces& traces, std::vector<DevicePixel>& out);
    // The same as lines, where the renderer draws no pixels of their own. Kept for ever, only
    // their picture is kept: there are no lines to draw.
    void draw_lines(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces) const;
    // The newest frame, once drawn, joins them.
    void add(const FrameRows& rows, const ScreenTraces& traces, DrawnColumns columns = {});

  private:
    // Brings the picture to the screen's ratio: the kept frames drawn into it anew, or, kept for
    // ever, all dropped, as only their picture is kept.
    bool fit(Screen& screen, const ScreenTraces& traces);

    PersistenceDepth depth_;
    // Each age's colour, the youngest first.
    std::vector<QRgb> ch1_colours_, ch2_colours_;
    // Only the depth's frames: a redraw at another ratio, or a screen whose lines are logged,
    // draws them again.
    PersistedFrames kept_;
    PersistencePicture picture_;
    std::vector<DevicePixel> lit_;
    int taken_in_ = 0;
};

// The screen of a waveform file (the layer and its traces, as waveform_picture draws them) with
// a reference under its traces and a math trace over them, aligned by the trigger when it is on.
struct PictureOverlays {
    const ReferenceTraces* reference = nullptr;
    std::optional<MathOp> math;
    std::optional<TriggerSettings> trigger = {};
};
QImage overlaid_picture(ScreenRenderer& renderer, const WaveformSnapshot& snapshot,
                        const PictureOverlays& overlays);

} // namespace orvane
