#pragma once
// Means of frames worked out from their hex digits, for the tests of averaging: what the window
// should show, without the averager's own arithmetic.

#include "core/frame/frame_decode.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace orvane::testing {

// Sample by sample (CH1 and CH2 of each pair in turn), a half to the even count.
inline std::vector<int> mean_counts(const std::deque<std::string>& frames) {
    std::vector<int> mean(2 * kFramePairs);
    for (std::size_t i = 0; i < mean.size(); ++i) {
        double sum = 0;
        for (const std::string& f : frames)
            sum += std::stoi(f.substr(4 * i, 4), nullptr, 16);
        mean[i] = static_cast<int>(std::nearbyint(sum / static_cast<double>(frames.size())));
    }
    return mean;
}

// The counts as a frame text, four hex digits each.
inline std::string counts_text(const std::vector<int>& counts) {
    std::string text;
    char group[5];
    for (const int c : counts) {
        std::snprintf(group, sizeof group, "%04X", static_cast<unsigned>(c));
        text += group;
    }
    return text;
}

} // namespace orvane::testing
