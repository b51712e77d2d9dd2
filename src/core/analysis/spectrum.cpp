#include "core/analysis/spectrum.h"

#include <kiss_fftr.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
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

// a cos(wi) + b sin(wi) + c fitted to the samples by least squares, each sample weighed by the
// window as the transform weighs it.
struct SineFit {
    double explained = 0; // the share of the weighed samples' energy the fit accounts for
    double amplitude = 0; // hypot(a, b)
};

SineFit fit_sine(std::span<const double> volts, const std::vector<double>& w, double omega) {
    // The normal equations of the three columns cos, sin and 1.
    std::array<std::array<double, 4>, 3> m{};
    const std::complex<double> turn = std::polar(1.0, omega);
    std::complex<double> z = 1;
    for (std::size_t i = 0; i < volts.size(); ++i, z *= turn) {
        const std::array<double, 3> column{z.real(), z.imag(), 1.0};
        for (std::size_t r = 0; r < 3; ++r) {
            for (std::size_t c = 0; c < 3; ++c)
                m[r][c] += w[i] * column[r] * column[c];
            m[r][3] += w[i] * column[r] * volts[i];
        }
    }
    const std::array<double, 3> rhs{m[0][3], m[1][3], m[2][3]};
    // Gaussian elimination; a column that adds nothing (sin near 0 Hz and half the sample rate)
    // is left out rather than divided by almost nothing.
    std::array<double, 3> p{};
    std::array<bool, 3> used{};
    for (std::size_t c = 0; c < 3; ++c) {
        std::size_t best = c;
        for (std::size_t r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[best][c]))
                best = r;
        std::swap(m[c], m[best]);
        if (!(std::fabs(m[c][c]) > 1e-9 * (std::fabs(m[2][2]) + std::fabs(m[0][0]))))
            continue;
        used[c] = true;
        for (std::size_t r = 0; r < 3; ++r)
            if (r != c) {
                const double f = m[r][c] / m[c][c];
                for (std::size_t k = c; k < 4; ++k)
                    m[r][k] -= f * m[c][k];
            }
    }
    for (std::size_t c = 0; c < 3; ++c)
        p[c] = used[c] ? m[c][3] / m[c][c] : 0;
    // Rows were swapped only among themselves; the unknowns kept their order.
    return {p[0] * rhs[0] + p[1] * rhs[1] + p[2] * rhs[2], std::hypot(p[0], p[1])};
}

// The fitted sine's frequency, in bins, within a bin of `bin`: inside the window's main lobe
// (two bins each side) the fit has one best frequency. A coarse look first, so that a
// neighbour's bump never captures the finer search.
std::pair<double, double> fitted_peak(std::span<const double> volts, const std::vector<double>& w,
                                      int bin) {
    const double to_omega = 2 * std::numbers::pi / kSpectrumLength;
    const double low = std::max(bin - 1.0, 0.5), high = std::min(bin + 1.0, kSpectrumLength / 2.0);
    const auto explained = [&](double b) { return fit_sine(volts, w, b * to_omega).explained; };
    constexpr double kStep = 0.125;
    double best = bin, best_explained = explained(bin);
    for (double b = low; b <= high; b += kStep)
        if (const double e = explained(b); e > best_explained) {
            best = b;
            best_explained = e;
        }
    // Golden section over the step either side of the best of the coarse look.
    const double phi = (std::sqrt(5.0) - 1) / 2;
    double a = std::max(best - kStep, low), d = std::min(best + kStep, high);
    double b = d - phi * (d - a), c = a + phi * (d - a);
    double eb = explained(b), ec = explained(c);
    while (d - a > 1e-9) {
        if (eb >= ec) {
            d = c;
            c = b;
            ec = eb;
            b = d - phi * (d - a);
            eb = explained(b);
        } else {
            a = b;
            b = c;
            eb = ec;
            c = a + phi * (d - a);
            ec = explained(c);
        }
    }
    const double at = (a + d) / 2;
    return {at, fit_sine(volts, w, at * to_omega).amplitude};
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
    if (s.peak_bin && s.bin_hz > 0) {
        const auto [at, amplitude] = fitted_peak(volts.first(n), w, *s.peak_bin);
        s.peak_frequency = at * s.bin_hz;
        const double rms = amplitude / std::numbers::sqrt2;
        s.peak_dbv =
            rms > 0 ? std::max(20 * std::log10(rms), kSpectrumFloorDbv) : kSpectrumFloorDbv;
    }
    return s;
}

Spectrum channel_spectrum(const ChannelSamples& channel, float Tbase_scale) {
    return spectrum(channel.drawn_volts(), static_cast<double>(Tbase_scale));
}

} // namespace orvane
