#include "core/spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

namespace orvane {

namespace {

struct FftrConfig {
    void operator()(kiss_fftr_cfg cfg) const { kiss_fftr_free(cfg); }
};

// One plan for the program's life: the length never changes.
kiss_fftr_cfg plan() {
    static const std::unique_ptr<std::remove_pointer_t<kiss_fftr_cfg>, FftrConfig> cfg(
        kiss_fftr_alloc(kSpectrumLength, 0, nullptr, nullptr));
    return cfg.get();
}

// Every frame has the same length, so its window is worked out once.
const std::vector<double>& hann(std::size_t n) {
    thread_local std::vector<double> w;
    if (w.size() != n) {
        w.resize(n);
        for (std::size_t i = 0; i < n; ++i)
            w[i] = n > 1 ? 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                                static_cast<double>(n - 1))
                         : 1.0;
    }
    return w;
}

} // namespace

Spectrum spectrum(std::span<const double> volts, double seconds_per_sample) {
    Spectrum s;
    const std::size_t n = std::min<std::size_t>(volts.size(), kSpectrumLength);
    s.bin_hz = seconds_per_sample > 0 ? 1.0 / (seconds_per_sample * kSpectrumLength) : 0;

    std::array<kiss_fft_scalar, kSpectrumLength> in{};
    const std::vector<double>& w = hann(n);
    double gain = 0; // the window's sum: a component of amplitude A gives A x gain / 2
    for (std::size_t i = 0; i < n; ++i) {
        gain += w[i];
        in[i] = static_cast<kiss_fft_scalar>(volts[i] * w[i]);
    }
    std::array<kiss_fft_cpx, kSpectrumLength / 2 + 1> out{};
    kiss_fftr(plan(), in.data(), out.data());

    s.dbv.resize(out.size());
    for (std::size_t k = 0; k < out.size(); ++k) {
        const double magnitude = std::hypot(double{out[k].r}, double{out[k].i});
        // DC and the top bin have no mirror image; the rest carry half of their component.
        const double rms = k == 0 || k == out.size() - 1 ? magnitude / gain
                                                         : magnitude * std::numbers::sqrt2 / gain;
        s.dbv[k] = rms > 0 && gain > 0 ? std::max(20 * std::log10(rms), kSpectrumFloorDbv)
                                       : kSpectrumFloorDbv;
    }
    const auto top = std::max_element(s.dbv.begin() + 2, s.dbv.end());
    if (*top > kSpectrumFloorDbv &&
        std::any_of(volts.begin(), volts.end(), [&](double v) { return v != volts.front(); }))
        s.peak_bin = static_cast<int>(top - s.dbv.begin());
    return s;
}

Spectrum channel_spectrum(const ChannelSamples& channel, float Tbase_scale) {
    return spectrum(channel.drawn_volts(), static_cast<double>(Tbase_scale));
}

} // namespace orvane
