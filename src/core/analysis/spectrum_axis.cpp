#include "core/analysis/spectrum_axis.h"

#include "core/analysis/measurements.h"
#include "core/files/file_name_text.h"
#include "core/frame/frame_samples.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

#include <algorithm>
#include <cmath>

namespace orvane {

double FrequencyAxis::fraction(double hz) const {
    const double low = low_hz(), high = high_hz();
    if (high <= low)
        return 0;
    if (!logarithmic)
        return hz / high;
    if (hz <= 0)
        return -1;
    return std::log(hz / low) / std::log(high / low);
}

double FrequencyAxis::hz_at(double f) const {
    if (!logarithmic)
        return f * high_hz();
    return low_hz() * std::pow(high_hz() / low_hz(), f);
}

std::size_t FrequencyAxis::bin_at(double f) const {
    constexpr std::size_t kLast = kSpectrumLength / 2;
    const std::size_t first = logarithmic ? 1 : 0;
    if (bin_hz <= 0)
        return first;
    const double k =
        std::clamp(hz_at(f) / bin_hz, static_cast<double>(first), static_cast<double>(kLast));
    const auto below = static_cast<std::size_t>(std::floor(k));
    if (below >= kLast)
        return kLast;
    const double to_below = f - fraction(static_cast<double>(below) * bin_hz);
    const double to_above = fraction(static_cast<double>(below + 1) * bin_hz) - f;
    return to_below <= to_above ? below : below + 1;
}

std::vector<FrequencyAxis::GridLine> FrequencyAxis::grid() const {
    std::vector<GridLine> lines;
    const double low = low_hz(), high = high_hz();
    if (high <= low)
        return lines;
    if (!logarithmic) {
        for (int i = 0; i <= 10; ++i)
            lines.push_back({high * i / 10, i % 2 == 0});
        return lines;
    }
    // A hair of slack so that a decade on an edge, worked out through pow(), still counts.
    constexpr double kSlack = 1e-9;
    for (double decade = std::pow(10, std::floor(std::log10(low))); decade <= high * (1 + kSlack);
         decade *= 10)
        for (const double step : {1.0, 2.0, 5.0})
            if (const double hz = decade * step;
                hz >= low * (1 - kSlack) && hz <= high * (1 + kSlack))
                lines.push_back({hz, false});

    constexpr double kClear = 0.1;
    std::vector<double> taken{0, 1};
    const auto try_label = [&](GridLine& line) {
        const double at = fraction(line.hz);
        for (const double other : taken)
            if (std::fabs(at - other) < kClear)
                return;
        line.labelled = true;
        taken.push_back(at);
    };
    const auto is_decade = [](double hz) {
        const double decade = std::pow(10, std::round(std::log10(hz)));
        return std::fabs(hz - decade) < 1e-6 * hz;
    };
    for (GridLine& line : lines)
        if (is_decade(line.hz))
            try_label(line);
    for (GridLine& line : lines)
        if (!is_decade(line.hz))
            try_label(line);
    return lines;
}

std::string frequency_label(double hz) {
    if (hz >= 1e6)
        return decimal_text(hz / 1e6, 3) + " MHz";
    if (hz >= 1e3)
        return decimal_text(hz / 1e3, 3) + " kHz";
    return decimal_text(hz, 3) + " Hz";
}

std::string spectrum_readout(const Spectrum* ch1, const Spectrum* ch2, std::size_t bin) {
    const Spectrum* any = ch1 ? ch1 : ch2;
    if (!any)
        return {};
    std::string out = hertz_text(static_cast<double>(bin) * any->bin_hz);
    int channel = 1;
    for (const Spectrum* s : {ch1, ch2}) {
        if (s && bin < s->dbv.size())
            out += "   CH" + std::to_string(channel) + " " + dbv_text(s->dbv[bin]);
        ++channel;
    }
    return out;
}

std::string spectrum_csv(const Spectrum* ch1, const Spectrum* ch2, std::string_view source) {
    const Spectrum* any = ch1 ? ch1 : ch2;
    if (!any)
        return {};
    std::string out;
    append_line(out, "# Orvane spectrum");
    append_line(out, "# source: " + line_safe_name(source));
    append_line(out, "# samples " + std::to_string(kFirstDrawnSample) + " to " +
                         std::to_string(kLastDrawnSample) + ", Hann window, zero-padded to " +
                         std::to_string(kSpectrumLength) + "; level in dB relative to 1 V RMS");
    std::string names = "frequency_hz";
    if (ch1)
        names += ",ch1_dbv";
    if (ch2)
        names += ",ch2_dbv";
    append_line(out, names);
    std::string row;
    for (std::size_t k = 0; k < any->dbv.size(); ++k) {
        row = decimal_text(static_cast<double>(k) * any->bin_hz, 7);
        for (const Spectrum* s : {ch1, ch2})
            if (s) {
                row += ',';
                row += k < s->dbv.size() ? decimal_text(s->dbv[k], 6) : std::string();
            }
        append_line(out, row);
    }
    return out;
}

} // namespace orvane
