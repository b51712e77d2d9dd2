#pragma once
// The magnitude spectrum of a channel's drawn samples.

#include "core/frame/frame_samples.h"

#include <optional>
#include <span>
#include <vector>

namespace orvane {

// The drawn samples, Hann-windowed, zero-padded to this length for the transform.
inline constexpr int kSpectrumLength = 512;
// Where a bin holds nothing at all (a flat trace), rather than minus infinity.
inline constexpr double kSpectrumFloorDbv = -200;

struct Spectrum {
    double bin_hz = 0; // the width of a bin: the sample rate / kSpectrumLength
    // Bins 0 (DC) to kSpectrumLength / 2 (half the sample rate): the RMS of the component in dB
    // relative to 1 V (dBV), corrected for the window's gain so that a sine of amplitude A reads
    // 20 log10(A / sqrt 2) at its peak bin.
    std::vector<double> dbv;
    // The highest bin from 2 on (bins 0 and 1 hold the mean and its leakage); nothing for a flat
    // trace.
    std::optional<int> peak_bin;
    // Where between the bins the peak's component lies, and its RMS level there: the sine (with
    // a constant beside it) that best fits the windowed samples, its frequency sought over the
    // window's main lobe around peak_bin. A bin alone can be off by half its width, 2 % at 25
    // bins; the fit agrees with a frequency counted from crossings to well under a bin.
    std::optional<double> peak_frequency;
    std::optional<double> peak_dbv;

    // The centre of the peak bin.
    std::optional<double> peak_hz() const {
        if (!peak_bin)
            return std::nullopt;
        return *peak_bin * bin_hz;
    }
};

Spectrum spectrum(std::span<const double> volts, double seconds_per_sample);
Spectrum channel_spectrum(const ChannelSamples& channel, float Tbase_scale);

} // namespace orvane
