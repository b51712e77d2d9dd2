#include "core/analysis/xy_geometry.h"

#include "core/frame/frame_decode.h"
#include "core/frame/frame_samples.h"

namespace orvane {

std::vector<XyPoint> xy_points(const FrameRows& rows, int Vposch1, int Vposch2, bool centred) {
    constexpr int kFlip = 2 * kXyMargin + kXyDivision * kXyDivisions; // 6 <-> 406
    if (centred) {
        // The offsets that bring mid-scale's row onto the centre row, kFlip / 2.
        Vposch1 = Vposch2 = kFlip / 2 - sample_row(0x8000);
    }
    std::vector<XyPoint> points;
    points.reserve(kDrawnSampleCount);
    for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k) {
        const auto i = static_cast<std::size_t>(k);
        points.push_back({kFlip - (rows.ch1[i] + Vposch1), rows.ch2[i] + Vposch2});
    }
    return points;
}

} // namespace orvane
