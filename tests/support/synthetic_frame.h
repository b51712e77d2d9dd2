#pragma once
// Frame texts made from a function per channel: 512 pairs of four upper-case hex digits, CH1
// first.

#include "core/frame/frame_decode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numbers>
#include <string>

namespace orvane::testing {

// Raw counts of sample k, before rounding and clipping to 0..65535.
using Wave = std::function<double(int k)>;

inline uint16_t to_raw(double counts) {
    return static_cast<uint16_t>(std::clamp(std::lround(counts), 0L, 65535L));
}

// A frame whose CH1 sample k is the low 16 bits of `ch1(k)` and CH2 sample k those of `ch2(k)`.
inline std::string frame_of(const std::function<int(int k)>& ch1,
                            const std::function<int(int k)>& ch2) {
    std::string text;
    char group[9];
    for (int k = 0; k < kFramePairs; ++k) {
        std::snprintf(group, sizeof group, "%04X%04X", static_cast<unsigned>(ch1(k) & 0xFFFF),
                      static_cast<unsigned>(ch2(k) & 0xFFFF));
        text += group;
    }
    return text;
}

// The same from raw counts, rounded and clipped to 0..65535.
inline std::string frame_text(const Wave& ch1, const Wave& ch2) {
    return frame_of([&](int k) { return to_raw(ch1(k)); }, [&](int k) { return to_raw(ch2(k)); });
}

// Around mid-scale, `period` samples a cycle, phase 0 at sample 3 (the first one drawn).
inline double sine(int k, double period, double amplitude) {
    return 32768 + amplitude * std::sin(2 * std::numbers::pi * (k - 3) / period);
}

} // namespace orvane::testing
