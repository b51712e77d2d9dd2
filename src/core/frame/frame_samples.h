#pragma once
// The shown frame in volts and seconds: what the measurements, the spectrum, the XY view and the
// sample export all start from.
//
// The instrument sends no zero level with a frame, so mid-scale (raw 0x8000) is taken as 0 V.
// Every volt figure here is relative to that, and every export says so.

#include "core/frame/frame_decode.h"

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace orvane {

// Samples 0 to 2 are decoded but never drawn, so nothing is measured or exported from them.
inline constexpr int kFirstDrawnSample = 3;
inline constexpr int kLastDrawnSample = kFramePairs - 1;
inline constexpr int kDrawnSampleCount = kLastDrawnSample - kFirstDrawnSample + 1;
inline constexpr uint16_t kZeroRaw = 0x8000;

// One count moves a sample 2.5 x 399 / 65536 screen units (about 3285 counts per division of
// 50 units); the channel's scale gives volts per screen unit.
double volts_per_count(float volts_per_unit);
double sample_volts(uint16_t raw, float volts_per_unit);

struct ChannelSamples {
    std::array<uint16_t, kFramePairs> raw{};
    std::array<double, kFramePairs> volts{};

    // Samples kFirstDrawnSample to kLastDrawnSample.
    std::span<const double> drawn_volts() const {
        return std::span<const double>(volts).subspan(kFirstDrawnSample);
    }
};

struct FrameSamples {
    ChannelSamples ch1;
    ChannelSamples ch2;
    float Ch1_scale = 0;
    float Ch2_scale = 0;
    float Tbase_scale = 0; // seconds per sample: one sample is one screen unit

    // Sample k was taken k x Tbase_scale after the first.
    double time(int k) const { return k * static_cast<double>(Tbase_scale); }
};

FrameSamples frame_samples(const FrameCounts& counts, float Ch1_scale, float Ch2_scale,
                           float Tbase_scale);
// Groups the text does not reach read as 0, as the decoder draws them.
FrameSamples frame_samples(std::string_view frame_text, float Ch1_scale, float Ch2_scale,
                           float Tbase_scale);

} // namespace orvane
