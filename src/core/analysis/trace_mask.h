#pragma once
// A mask around a trace: the band a good frame's samples stay inside, made from a reference
// trace widened by a tolerance in divisions of the screen, and each new frame tested against it
// sample by sample. The test is in counts, as the screen draws them, so a mask holds for the
// volts/div it was made at; the frames are compared column by column as they are drawn, aligned
// by the trigger where it is on.

#include "core/frame/frame_decode.h"
#include "core/frame/trigger.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

inline constexpr double kDefaultMaskTolerance = 0.2;
inline constexpr double kMostMaskTolerance = 8;

struct ChannelMask {
    bool on = false;
    // The band at each screen column, in counts; only `columns` have one.
    std::array<int32_t, kFramePairs> low{}, high{};
    DrawnColumns columns;
};

struct TraceMask {
    std::array<ChannelMask, 2> channels; // CH1, CH2
    double tolerance = kDefaultMaskTolerance;
};

// Column x of `counts` holds sample x - `shift` (as the trigger moves a frame). Each column's band
// reaches `tolerance` divisions beyond the lowest and the highest of the reference at that column
// and its two neighbours: the trigger aligns frames to a whole sample, so an edge may stand a
// sample either way from one frame to the next. A channel not `on` is not tested.
TraceMask make_mask(const FrameCounts& counts, int shift, double tolerance, bool ch1, bool ch2);

struct MaskTest {
    // The screen columns whose sample is outside the band, per channel, left to right.
    std::array<std::vector<int>, 2> outside;
    bool failed() const { return !outside[0].empty() || !outside[1].empty(); }
    std::size_t samples() const { return outside[0].size() + outside[1].size(); }
};

// The frame's columns that the mask has too; a column the frame has no sample at is not tested.
MaskTest test_mask(const TraceMask& mask, const FrameCounts& counts, int shift);

// "3 samples of CH1 from column 200, 1 sample of CH2 at column 17": where a frame left the mask.
std::string mask_outside_text(const MaskTest& test);

} // namespace orvane
