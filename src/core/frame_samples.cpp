#include "core/frame_samples.h"

namespace orvane {

double volts_per_count(float volts_per_unit) {
    return 2.5 * 399.0 / 65536.0 * static_cast<double>(volts_per_unit);
}

double sample_volts(uint16_t raw, float volts_per_unit) {
    return (static_cast<int>(raw) - static_cast<int>(kZeroRaw)) * volts_per_count(volts_per_unit);
}

FrameSamples frame_samples(std::string_view frame_text, float Ch1_scale, float Ch2_scale,
                           float Tbase_scale) {
    FrameSamples f;
    f.Ch1_scale = Ch1_scale;
    f.Ch2_scale = Ch2_scale;
    f.Tbase_scale = Tbase_scale;
    for (int k = 0; k < kFramePairs; ++k) {
        const auto i = static_cast<std::size_t>(k);
        f.ch1.raw[i] = hex_group_value(frame_text, 8 * k + 1);
        f.ch2.raw[i] = hex_group_value(frame_text, 8 * k + 5);
        f.ch1.volts[i] = sample_volts(f.ch1.raw[i], Ch1_scale);
        f.ch2.volts[i] = sample_volts(f.ch2.raw[i], Ch2_scale);
    }
    return f;
}

} // namespace orvane
