#include "core/xy_geometry.h"

#include "core/frame_samples.h"

namespace orvane {

std::vector<XyPoint> xy_points(const FrameRows& rows, int Vposch1, int Vposch2) {
    constexpr int kFlip = 2 * kXyMargin + kXyDivision * kXyDivisions; // 6 <-> 406
    std::vector<XyPoint> points;
    points.reserve(kDrawnSampleCount);
    for (int k = kFirstDrawnSample; k <= kLastDrawnSample; ++k) {
        const auto i = static_cast<std::size_t>(k);
        points.push_back({kFlip - (rows.ch1[i] + Vposch1), rows.ch2[i] + Vposch2});
    }
    return points;
}

} // namespace orvane
