#include "core/frame/frame_samples.h"

namespace orvane {

double volts_per_count(float volts_per_unit) {
    return 2.5 * 399.0 / 65536.0 * static_cast<double>(volts_per_unit);
}

double sample_volts(uint16_t raw, float volts_per_unit) {
    return (static_cast<int>(raw) - static_cast<int>(kZeroRaw)) * volts_per_count(volts_per_unit);
}

FrameSamples frame_samples(const FrameCounts& counts, float Ch1_scale, float Ch2_scale,
                           float Tbase_scale) {
    FrameSamples f;
    f.Ch1_scale = Ch1_scale;
    f.Ch2_scale = Ch2_scale;
    f.Tbase_scale = Tbase_scale;
    f.ch1.raw = counts.ch1;
    f.ch2.raw = counts.ch2;
    for (std::size_t i = 0; i < kFramePairs; ++i) {
        f.ch1.volts[i] = sample_volts(f.ch1.raw[i], Ch1_scale);
        f.ch2.volts[i] = sample_volts(f.ch2.raw[i], Ch2_scale);
    }
    return f;
}

FrameSamples frame_samples(std::string_view frame_text, float Ch1_scale, float Ch2_scale,
                           float Tbase_scale) {
    return frame_samples(decode_counts(frame_text), Ch1_scale, Ch2_scale, Tbase_scale);
}

} // namespace orvane
