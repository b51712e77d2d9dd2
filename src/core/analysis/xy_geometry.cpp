#include "core/analysis/xy_geometry.h"

#include "core/analysis/measurements.h"
#include "core/frame/frame_decode.h"
#include "core/frame/frame_samples.h"

namespace orvane {

namespace {

constexpr int kFlip = 2 * kXyMargin + kXyDivision * kXyDivisions; // 6 <-> 406

std::string vdiv_text(std::string_view label) {
    const std::size_t first = label.find_first_not_of(' ');
    return std::string(first == std::string_view::npos ? label : label.substr(first)) + "/div";
}

} // namespace

std::vector<XyPoint> xy_points(const FrameRows& rows, int Vposch1, int Vposch2, bool centred) {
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

std::string xy_axes_text(XyChannelScale ch1, XyChannelScale ch2, bool centred) {
    const int mid = sample_row(0x8000);
    if (centred)
        ch1.Vpos = ch2.Vpos = kFlip / 2 - mid;
    // CH1's point is kFlip - (row + Vpos) across, CH2's row + Vpos down; a row is -(volts) from
    // mid-scale's row, in rows of the channel's volts_per_row.
    const auto ch1_at = [&](int x) {
        return (mid - (kFlip - x - ch1.Vpos)) * static_cast<double>(ch1.volts_per_row);
    };
    const auto ch2_at = [&](int y) {
        return (mid - (y - ch2.Vpos)) * static_cast<double>(ch2.volts_per_row);
    };
    const int low = kXyMargin, high = kXyMargin + kXyDivision * kXyDivisions;
    return "CH1 across, " + vdiv_text(ch1.vdiv) + ": " + volts_text(ch1_at(low)) + " to " +
           volts_text(ch1_at(high)) + "; CH2 up, " + vdiv_text(ch2.vdiv) + ": " +
           volts_text(ch2_at(high)) + " to " + volts_text(ch2_at(low)) +
           (centred ? "; each centred on its 0 V" : "; each at its place on the screen");
}

} // namespace orvane
