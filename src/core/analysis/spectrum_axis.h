#pragma once
// The spectrum's frequency axis, linear or logarithmic: where a frequency stands across the
// plot, which frequency (and which bin) stands under a point, and its grid lines.

#include "core/analysis/spectrum.h"

#include <cstddef>
#include <string>
#include <vector>

namespace orvane {

struct FrequencyAxis {
    double bin_hz = 0;
    bool logarithmic = false;

    // The left edge: 0 Hz on a linear axis; on a logarithmic one the first bin above DC, as a
    // logarithm cannot place 0 Hz. The right edge is half the sample rate.
    double low_hz() const { return logarithmic ? bin_hz : 0; }
    double high_hz() const { return bin_hz * kSpectrumLength / 2; }
    // From 0 at the left edge to 1 at the right; below 0 for a frequency left of the axis.
    double fraction(double hz) const;
    double hz_at(double fraction) const;
    // The bin drawn nearest to `fraction` across the plot: on a logarithmic axis the low bins
    // lie far apart, so nearest by place, not by frequency.
    std::size_t bin_at(double fraction) const;

    struct GridLine {
        double hz;
        bool labelled;
    };
    // Linear: tenths, every other one labelled. Logarithmic: 1, 2 and 5 of each decade inside
    // the axis; the decades labelled first, then the others, each only where its label stays
    // a tenth and more of the width clear of the others and of the two ends (always labelled).
    std::vector<GridLine> grid() const;

    bool operator==(const FrequencyAxis&) const = default;
};

// A grid label on a logarithmic axis: three significant digits, no trailing zeros ("20 Hz",
// "2.5 kHz", "9.77 Hz").
std::string frequency_label(double hz);

// What the spectrum window says under the mouse: the bin's frequency and each shown channel's
// level there ("1.250 kHz   CH1 -12.3 dBV   CH2 -80.0 dBV").
std::string spectrum_readout(const Spectrum* ch1, const Spectrum* ch2, std::size_t bin);

// The spectrum as CSV, one row per bin from DC to half the sample rate: its frequency, then the
// level in dBV of each channel given, in that order. Comment lines first name the source (made
// line-safe) and the window. Empty when neither channel is given.
std::string spectrum_csv(const Spectrum* ch1, const Spectrum* ch2, std::string_view source);

} // namespace orvane
