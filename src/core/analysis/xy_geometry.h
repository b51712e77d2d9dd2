#pragma once
// The XY view: CH1 across, CH2 up, over a square graticule of 8 x 8 divisions of 50 pixels.

#include "core/frame/frame_decode.h"

#include <string>
#include <string_view>
#include <vector>

namespace orvane {

// The square picture and its graticule, which spans kXyMargin to kXyMargin + 400 both ways,
// exactly as the screen's graticule spans its rows 6 to 406.
inline constexpr int kXySize = 413;
inline constexpr int kXyMargin = 6;
inline constexpr int kXyDivision = 50;
inline constexpr int kXyDivisions = 8;

struct XyPoint {
    int x = 0;
    int y = 0;
    bool operator==(const XyPoint&) const = default;
};

// One point per drawn sample. Each channel keeps its place on the screen, rows and position
// offset included: CH2's height is the point's height, and CH1's height on the screen becomes
// the distance from the left (the top of the screen to the right), so a trace one division
// above another is one division to the right of it here.
// Centred, the positions play no part: each channel's 0 V (mid-scale) lies on the centre line,
// so two signals about 0 V fill the graticule whatever their places on the screen.
std::vector<XyPoint> xy_points(const FrameRows& rows, int Vposch1, int Vposch2,
                               bool centred = false);

// What the XY view's graticule spans: each channel's volts per division and the volts at the
// graticule's edges (left to right for CH1, bottom to top for CH2), with the same positions as
// xy_points. `volts_per_row` is the channel's scale, `vdiv` its label ("  1 V", "500mV").
struct XyChannelScale {
    float volts_per_row = 0;
    std::string_view vdiv;
    int Vpos = 0;
};
std::string xy_axes_text(XyChannelScale ch1, XyChannelScale ch2, bool centred);

} // namespace orvane
