#include "core/analysis/measurements.h"

#include "platform/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

namespace orvane {

namespace {

// Crossings of the mid-level in sample units (fractions from straight-line interpolation), each
// counted once the signal has cleared the hysteresis band on the far side.
struct Crossings {
    std::vector<double> rising;
    std::vector<double> falling;
};

Crossings find_crossings(std::span<const double> x, double mid, double band) {
    Crossings c;
    const double high = mid + band / 2;
    const double low = mid - band / 2;
    int state = 0; // 0 not yet known, 1 above the band, -1 below it
    double last_up = 0, last_down = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (i > 0) {
            const double a = x[i - 1], b = x[i];
            if (a <= mid && b > mid)
                last_up = static_cast<double>(i - 1) + (mid - a) / (b - a);
            else if (a >= mid && b < mid)
                last_down = static_cast<double>(i - 1) + (a - mid) / (a - b);
        }
        if (x[i] >= high && state != 1) {
            if (state == -1)
                c.rising.push_back(last_up);
            state = 1;
        } else if (x[i] <= low && state != -1) {
            if (state == 1)
                c.falling.push_back(last_down);
            state = -1;
        }
    }
    return c;
}

// The share of the periods between the first and the last of `starts` spent before the next
// crossing of the other direction.
double share_after(const std::vector<double>& starts, const std::vector<double>& others) {
    double inside = 0;
    auto other = others.begin();
    for (std::size_t i = 0; i + 1 < starts.size(); ++i) {
        other = std::upper_bound(other, others.end(), starts[i]);
        inside += *other - starts[i]; // hysteresis puts one between any two starts
    }
    return inside / (starts.back() - starts.front());
}

} // namespace

Measurements measure_channel(const ChannelSamples& channel, float Tbase_scale) {
    const std::span<const uint16_t> raw =
        std::span<const uint16_t>(channel.raw).subspan(kFirstDrawnSample);
    return measure_volts(channel.drawn_volts(), Tbase_scale,
                         std::any_of(raw.begin(), raw.end(), is_clipped_raw));
}

Measurements measure_volts(std::span<const double> x, float Tbase_scale, bool clipped) {
    Measurements m;
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    m.minimum = *lo;
    m.maximum = *hi;
    m.peak_to_peak = m.maximum - m.minimum;
    double sum = 0;
    for (double v : x)
        sum += v;
    m.mean = sum / static_cast<double>(x.size());
    // About the first sample: the mean of n equal values need not come back as that value,
    // and a flat trace would keep the remainder as an AC part. Differences from a sample of the
    // trace are exact for a flat one and small for any other.
    const double origin = x.front();
    double offset = 0;
    for (double v : x)
        offset += v - origin;
    offset /= static_cast<double>(x.size());
    double squares = 0;
    for (double v : x)
        squares += (v - origin - offset) * (v - origin - offset);
    m.ac_rms = std::sqrt(squares / static_cast<double>(x.size()));
    m.clipped = clipped;

    if (!(m.peak_to_peak > 0))
        return m;
    const Crossings c = find_crossings(x, (m.maximum + m.minimum) / 2, 0.1 * m.peak_to_peak);
    const std::size_t rising_periods = c.rising.size() > 1 ? c.rising.size() - 1 : 0;
    const std::size_t falling_periods = c.falling.size() > 1 ? c.falling.size() - 1 : 0;
    if (rising_periods + falling_periods == 0)
        return m;
    double span = 0;
    if (rising_periods > 0)
        span += c.rising.back() - c.rising.front();
    if (falling_periods > 0)
        span += c.falling.back() - c.falling.front();
    const double samples = span / static_cast<double>(rising_periods + falling_periods);
    // A time base of 0, below 0 or none at all (a hand-edited file) gives no rate to time by.
    const double period = samples * static_cast<double>(Tbase_scale);
    if (period > 0 && std::isfinite(period) && std::isfinite(1.0 / period)) {
        m.period = period;
        m.frequency = 1.0 / period;
    }
    m.duty = rising_periods > 0 ? share_after(c.rising, c.falling)
                                : 1.0 - share_after(c.falling, c.rising);
    return m;
}

namespace {

struct Unit {
    double factor;
    std::string_view name;
};

std::string fixed_text(double value, int decimals) {
    char buffer[64];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string s(buffer, r.ptr);
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos)
        s.erase(0, 1); // a value that rounds to zero shows no sign
    return s;
}

// Four significant digits in the largest unit that keeps at least one digit before the point.
template <std::size_t N>
std::string scaled_text(double value, const std::array<Unit, N>& units, std::size_t base) {
    std::size_t u = base;
    if (value != 0) {
        u = 0;
        while (u + 1 < N && std::fabs(value) >= units[u + 1].factor)
            ++u;
    }
    for (;; ++u) {
        const double x = value / units[u].factor;
        int lead = x == 0 ? 0 : static_cast<int>(std::floor(std::log10(std::fabs(x))));
        int decimals = std::clamp(3 - lead, 0, 3);
        double shown = std::round(x * std::pow(10, decimals)) / std::pow(10, decimals);
        // 99.996 rounds up to 100.00, a digit too many: it reads 100.0.
        if (decimals > 0 && std::fabs(shown) >= std::pow(10, lead + 1)) {
            ++lead;
            decimals = std::clamp(3 - lead, 0, 3);
            shown = std::round(x * std::pow(10, decimals)) / std::pow(10, decimals);
        }
        // 999.96 mV rounds up to 1000 and reads better as 1.000 V.
        if (std::fabs(shown) >= 1000 && u + 1 < N)
            continue;
        std::string s = fixed_text(x, decimals);
        s += ' ';
        s += units[u].name;
        return s;
    }
}

constexpr std::array<Unit, 3> kVoltUnits{{{1e-6, "uV"}, {1e-3, "mV"}, {1, "V"}}};
constexpr std::array<Unit, 3> kSecondUnits{{{1e-6, "us"}, {1e-3, "ms"}, {1, "s"}}};
constexpr std::array<Unit, 3> kHertzUnits{{{1, "Hz"}, {1e3, "kHz"}, {1e6, "MHz"}}};

std::string script_value(std::optional<double> value) {
    return value ? decimal_text(*value, 6) : std::string("-");
}

} // namespace

const std::array<MeasurementField, 8> kMeasurementFields{{
    {"vpp", [](const Measurements& m) -> std::optional<double> { return m.peak_to_peak; }},
    {"max", [](const Measurements& m) -> std::optional<double> { return m.maximum; }},
    {"min", [](const Measurements& m) -> std::optional<double> { return m.minimum; }},
    {"mean", [](const Measurements& m) -> std::optional<double> { return m.mean; }},
    {"rms", [](const Measurements& m) -> std::optional<double> { return m.ac_rms; }},
    {"freq", [](const Measurements& m) { return m.frequency; }},
    {"period", [](const Measurements& m) { return m.period; }},
    {"duty", [](const Measurements& m) { return m.duty; }},
}};

std::string volts_text(double volts) {
    return scaled_text(volts, kVoltUnits, 2);
}

std::string seconds_text(std::optional<double> seconds) {
    return seconds ? scaled_text(*seconds, kSecondUnits, 2) : std::string(kNoValue);
}

std::string hertz_text(std::optional<double> hertz) {
    return hertz ? scaled_text(*hertz, kHertzUnits, 0) : std::string(kNoValue);
}

std::string dbv_text(double dbv) {
    return fixed_text(dbv, 1) + " dBV";
}

std::string duty_text(std::optional<double> duty) {
    return duty ? fixed_text(*duty * 100, 1) + " %" : std::string(kNoValue);
}

std::array<std::string, kMeasurementRows.size()> measurement_texts(const Measurements& m) {
    return {volts_text(m.peak_to_peak), volts_text(m.maximum), volts_text(m.minimum),
            volts_text(m.mean),         volts_text(m.ac_rms),  hertz_text(m.frequency),
            seconds_text(m.period),     duty_text(m.duty)};
}

std::string measurements_text(const std::vector<MeasurementColumn>& columns) {
    // What a spreadsheet takes for numbers: the unit once, in the row's name, and in each cell
    // the bare number in that unit with a point for decimals (a cell "1.000 kHz" is text to it).
    constexpr std::array<std::string_view, kMeasurementRows.size()> units{
        " (V)", " (V)", " (V)", " (V)", " (V)", " (Hz)", " (s)", " (%)"};
    constexpr std::size_t duty_row = kMeasurementRows.size() - 1;
    std::string out;
    for (const MeasurementColumn& c : columns)
        out += '\t' + c.heading;
    out += '\n';
    for (std::size_t r = 0; r < kMeasurementRows.size(); ++r) {
        out += kMeasurementRows[r];
        out += units[r];
        for (const MeasurementColumn& c : columns) {
            out += '\t';
            // A value that is not there is an empty cell, which a spreadsheet leaves out of sums.
            if (const std::optional<double> v = kMeasurementFields[r].value(c.values))
                out += decimal_text(r == duty_row ? *v * 100 : *v, 6);
        }
        out += '\n';
    }
    out += "Clipped";
    for (const MeasurementColumn& c : columns)
        out += c.values.clipped ? "\tyes" : "\tno";
    out += '\n';
    return out;
}

std::string measurement_line(int channel, const Measurements& m) {
    return measurement_line("CH" + std::to_string(channel), m);
}

std::string measurement_line(std::string_view trace, const Measurements& m) {
    std::string s(trace);
    const auto add = [&s](std::string_view name, const std::string& value) {
        s += ' ';
        s += name;
        s += '=';
        s += value;
    };
    for (const MeasurementField& field : kMeasurementFields)
        add(field.name, script_value(field.value(m)));
    add("clipped", m.clipped ? "yes" : "no");
    return s;
}

} // namespace orvane
