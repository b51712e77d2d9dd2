#include "core/overlays/math_trace.h"

#include "core/analysis/measurements.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace orvane {

namespace {

// Where raw mid-scale lies before the position: 399 - 2.5 x 399 x 0x8000 / 65536, unrounded.
constexpr double kZeroRow = 399.0 - 2.5 * 399.0 * kZeroRaw / 65536.0;

} // namespace

std::optional<MathOp> math_op_named(std::string_view name) {
    // ASCII case alone: the locale's rules would not give the names back (a Turkish capital I).
    std::string plain;
    for (const char c : name)
        if (c != ' ')
            plain += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    for (const MathChoice& c : kMathChoices)
        if (plain == c.name)
            return c.op;
    return std::nullopt;
}

const MathChoice& math_choice(MathOp op) {
    return *std::find_if(kMathChoices.begin(), kMathChoices.end(),
                         [op](const MathChoice& c) { return c.op == op; });
}

double math_value(MathOp op, double ch1, double ch2) {
    switch (op) {
    case MathOp::Ch1PlusCh2:
        return ch1 + ch2;
    case MathOp::Ch1MinusCh2:
        return ch1 - ch2;
    case MathOp::Ch2MinusCh1:
        return ch2 - ch1;
    case MathOp::MinusCh1:
        return -ch1;
    case MathOp::MinusCh2:
        return -ch2;
    }
    return 0;
}

MathSamples math_samples(const FrameSamples& f, MathOp op) {
    const bool uses_ch1 = op != MathOp::MinusCh2;
    const bool uses_ch2 = op != MathOp::MinusCh1;
    MathSamples m;
    for (std::size_t i = 0; i < m.volts.size(); ++i) {
        m.volts[i] = math_value(op, f.ch1.volts[i], f.ch2.volts[i]);
        if (i >= static_cast<std::size_t>(kFirstDrawnSample))
            m.clipped = m.clipped || (uses_ch1 && is_clipped_raw(f.ch1.raw[i])) ||
                        (uses_ch2 && is_clipped_raw(f.ch2.raw[i]));
    }
    return m;
}

std::optional<std::array<int32_t, kFramePairs>> math_rows(const MathSamples& math,
                                                          float Ch1_scale) {
    const double per_unit = static_cast<double>(Ch1_scale);
    if (!(per_unit != 0) || !std::isfinite(per_unit))
        return std::nullopt;
    std::array<int32_t, kFramePairs> rows{};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const double row = kZeroRow - math.volts[i] / per_unit;
        if (!std::isfinite(row))
            return std::nullopt;
        const double held = std::clamp(row, double{kMathHighestRow}, double{kMathLowestRow});
        rows[i] = static_cast<int32_t>(std::nearbyint(held)); // half to even, the default mode
    }
    return rows;
}

std::array<int32_t, kFramePairs> rows_within_graticule(std::array<int32_t, kFramePairs> rows,
                                                       int Vposch1) {
    for (int32_t& row : rows)
        row = std::clamp(row, kGraticuleTop - Vposch1, kGraticuleBottom - Vposch1);
    return rows;
}

} // namespace orvane
