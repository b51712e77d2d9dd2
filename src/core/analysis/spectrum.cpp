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

// What every fit of one frame shares: the window, and the samples and their sum as weighed.
struct FitInput {
    std::span<const double> w;
    std::vector<double> wy;
    double sum_w = 0, sum_wy = 0;
};

SineFit fit_sine(const FitInput& in, double omega) {
    // The normal equations of the columns cos, sin and 1, summed in one pass.
    double sc = 0, ss = 0, scc = 0, sss = 0, scs = 0, syc = 0, sys = 0;
    const std::complex<double> turn = std::polar(1.0, omega);
    std::complex<double> z = 1;
    for (std::size_t i = 0; i < in.wy.size(); ++i, z *= turn) {
        const double c = z.real(), sn = z.imag();
        const double wc = in.w[i] * c, ws = in.w[i] * sn;
        sc += wc;
        ss += ws;
        scc += wc * c;
        sss += ws * sn;
        scs += wc * sn;
        syc += in.wy[i] * c;
        sys += in.wy[i] * sn;
    }
    std::array<std::array<double, 4>, 3> m{
        {{scc, scs, sc, syc}, {scs, sss, ss, sys}, {sc, ss, in.sum_w, in.sum_wy}}};
    const std::array<double, 3> rhs{syc, sys, in.sum_wy};
    // Gauss-Jordan; a column that adds nothing (sin near 0 Hz and half the sample rate) is left
    // out rather than divided by almost nothing.
    std::array<bool, 3> used{};
    for (std::size_t c = 0; c < 3; ++c) {
        std::size_t best = c;
        for (std::size_t r = c + 1; r < 3; ++r)
            if (std::fabs(m[r][c]) > std::fabs(m[best][c]))
                best = r;
        std::swap(m[c], m[best]);
        if (!(std::fabs(m[c][c]) > 1e-9 * in.sum_w))
            continue;
        used[c] = true;
        for (std::size_t r = 0; r < 3; ++r)
            if (r != c) {
                const double f = m[r][c] / m[c][c];
                for (std::size_t k = c; k < 4; ++k)
                    m[r][k] -= f * m[c][k];
            }
    }
    std::array<double, 3> p{};
    for (std::size_t c = 0; c < 3; ++c)
        p[c] = used[c] ? m[c][3] / m[c][c] : 0;
    return {p[0] * rhs[0] + p[1] * rhs[1] + p[2] * rhs[2], std::hypot(p[0], p[1])};
}

// The fitted sine's frequency, in bins, near `bin`, and its amplitude. A first guess from the
// three bins around the peak (a parabola through their levels in dB); then the fit's own best,
// found by parabolas through three fits a tenth, a hundredth and a thousandth of a bin apart.
// Inside the window's main lobe (two bins each side) the fit has one best frequency.
std::pair<double, double> fitted_peak(std::span<const double> volts, std::span<const double> w,
                                      std::span<const double> dbv, int bin) {
    FitInput in{w, std::vector<double>(volts.size()), 0, 0};
    for (std::size_t i = 0; i < volts.size(); ++i) {
        in.wy[i] = w[i] * volts[i];
        in.sum_w += w[i];
        in.sum_wy += in.wy[i];
    }
    const double to_omega = 2 * std::numbers::pi / kSpectrumLength;
    const double low = std::max(bin - 1.0, 0.5), high = std::min(bin + 1.0, kSpectrumLength / 2.0);
    const auto explained = [&](double b) { return fit_sine(in, b * to_omega).explained; };

    double at = bin;
    const auto k = static_cast<std::size_t>(bin);
    if (k >= 1 && k + 1 < dbv.size()) {
        const double a = dbv[k - 1], b = dbv[k], c = dbv[k + 1];
        if (const double bend = a - 2 * b + c; bend < 0)
            at += std::clamp(0.5 * (a - c) / bend, -0.5, 0.5);
    }
    for (const double h : {0.1, 0.01, 0.001}) {
        double left = explained(std::max(at - h, low)), mid = explained(at),
               right = explained(std::min(at + h, high));
        // Walk uphill until the middle is the highest of the three (a few steps at most: the
        // first guess is within a bin, the later ones within a step of the last).
        for (int step = 0; step < 20 && (left > mid || right > mid); ++step) {
            const double to = left > right ? -h : h;
            if (at + to < low || at + to > high)
                break;
            at += to;
            (to < 0 ? right : left) = mid;
            mid = to < 0 ? left : right;
            (to < 0 ? left : right) = explained(at + to);
        }
        if (const double bend = left - 2 * mid + right; bend < 0)
            at += std::clamp(h * (left - right) / (2 * bend), -h, h);
        at = std::clamp(at, low, high);
    }
    return {at, fit_sine(in, at * to_omega).amplitude};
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
        const auto [at, amplitude] = fitted_peak(volts.first(n), w, s.dbv, *s.peak_bin);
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
