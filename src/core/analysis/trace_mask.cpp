#include "core/analysis/trace_mask.h"

#include "core/frame/frame_samples.h"

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// A division is 50 screen units.
double counts_per_division() {
    return 50 / volts_per_count(1.0f);
}

ChannelMask channel_mask(const std::array<uint16_t, kFramePairs>& samples, int shift,
                         int32_t widening) {
    ChannelMask m;
    m.on = true;
    m.columns = drawn_columns(shift);
    const auto at = [&](int x) {
        return static_cast<int32_t>(samples[static_cast<std::size_t>(x - shift)]);
    };
    for (int x = m.columns.first; x <= m.columns.last; ++x) {
        int32_t lo = at(x), hi = lo;
        for (const int n : {x - 1, x + 1})
            if (n >= m.columns.first && n <= m.columns.last) {
                lo = std::min(lo, at(n));
                hi = std::max(hi, at(n));
            }
        m.low[static_cast<std::size_t>(x)] = lo - widening;
        m.high[static_cast<std::size_t>(x)] = hi + widening;
    }
    return m;
}

} // namespace

TraceMask make_mask(const FrameCounts& counts, int shift, double tolerance, bool ch1, bool ch2) {
    TraceMask mask;
    mask.tolerance = std::clamp(tolerance, 0.0, kMostMaskTolerance);
    const auto widening = static_cast<int32_t>(std::lround(mask.tolerance * counts_per_division()));
    if (ch1)
        mask.channels[0] = channel_mask(counts.ch1, shift, widening);
    if (ch2)
        mask.channels[1] = channel_mask(counts.ch2, shift, widening);
    return mask;
}

MaskTest test_mask(const TraceMask& mask, const FrameCounts& counts, int shift) {
    MaskTest t;
    const DrawnColumns frame = drawn_columns(shift);
    for (std::size_t c = 0; c < 2; ++c) {
        const ChannelMask& m = mask.channels[c];
        if (!m.on)
            continue;
        const auto& samples = c == 0 ? counts.ch1 : counts.ch2;
        const int first = std::max(frame.first, m.columns.first);
        const int last = std::min(frame.last, m.columns.last);
        for (int x = first; x <= last; ++x) {
            const auto v = static_cast<int32_t>(samples[static_cast<std::size_t>(x - shift)]);
            const auto i = static_cast<std::size_t>(x);
            if (v < m.low[i] || v > m.high[i])
                t.outside[c].push_back(x);
        }
    }
    return t;
}

std::string mask_outside_text(const MaskTest& t) {
    std::string text;
    for (std::size_t c = 0; c < 2; ++c) {
        const std::vector<int>& x = t.outside[c];
        if (x.empty())
            continue;
        if (!text.empty())
            text += ", ";
        const bool one = x.size() == 1;
        text += std::to_string(x.size()) + (one ? " sample" : " samples");
        text += " of CH" + std::to_string(c + 1);
        text += (one ? " at column " : " from column ") + std::to_string(x.front());
    }
    return text;
}

} // namespace orvane
