#pragma once
// Automatic measurements of one channel over the drawn samples, and their texts.

#include "core/frame/frame_samples.h"

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct Measurements {
    double peak_to_peak = 0;
    double maximum = 0;
    double minimum = 0;
    double mean = 0;   // against mid-scale, as every volt figure
    double ac_rms = 0; // about the mean
    // Nothing where the frame holds less than one whole period, the signal is flat, or the time
    // base gives no rate (0 or below): a frequency made up from half a cycle would be worse
    // than none.
    std::optional<double> frequency;
    std::optional<double> period;
    std::optional<double> duty; // share of each period above the mid-level, 0 to 1
    // Some sample sits at 0 or 65535: the input went beyond the screen, and the extremes, the
    // mean and the RMS are those of the cut signal.
    bool clipped = false;
};

// The mid-level lies halfway between minimum and maximum; a crossing counts only once the signal
// has gone 5 % of the peak-to-peak beyond it on the other side (10 % hysteresis in all), so noise
// around the level does not add crossings. The period is the mean over every whole period from
// the first to the last crossing of each direction.
// Over the drawn samples of the channel.
Measurements measure_channel(const ChannelSamples& channel, float Tbase_scale);
// A sample at either end of its range: the input went beyond the screen.
inline bool is_clipped_raw(uint16_t raw) {
    return raw == 0 || raw == 0xFFFF;
}

// Over volts that are not one channel's, such as the math trace's; `clipped` says whether they
// were made from a cut signal.
Measurements measure_volts(std::span<const double> volts, float Tbase_scale, bool clipped);

// For reading: four significant digits in the unit that suits the size ("12.34 mV", "1.000 kHz",
// "250.0 us"); a dash for a value that is not there.
std::string volts_text(double volts);
std::string seconds_text(std::optional<double> seconds);
std::string hertz_text(std::optional<double> hertz);
std::string duty_text(std::optional<double> duty);
// A level in dB relative to 1 V RMS, to a tenth; a level that rounds to zero has no sign.
std::string dbv_text(double dbv);
inline constexpr std::string_view kNoValue = "\xe2\x80\x93"; // an en dash

// The rows of the Measurements window, and their texts for one channel as it shows them.
inline constexpr std::array<std::string_view, 8> kMeasurementRows{
    "Peak-to-peak", "Maximum", "Minimum", "Mean", "AC RMS", "Frequency", "Period", "Duty cycle"};
std::array<std::string, kMeasurementRows.size()> measurement_texts(const Measurements& m);

// Columns of measurements (a heading such as "CH1", and the values) as plain text to paste:
// tab-separated lines, the headings first, then one line per row led by its name and unit
// ("Frequency (Hz)") with plain numbers (six significant digits, a point for decimals, nothing
// where a value is not there), then "Clipped" with yes or no for each column. Lines end in LF.
struct MeasurementColumn {
    std::string heading;
    Measurements values;
};
std::string measurements_text(const std::vector<MeasurementColumn>& columns);

// The names scripts see, in their order (clipped, a flag, comes after them), with the value each
// reads: volts, hertz, seconds, and duty as a share from 0 to 1.
struct MeasurementField {
    std::string_view name;
    std::optional<double> (*value)(const Measurements&);
};
extern const std::array<MeasurementField, 8> kMeasurementFields;

// For scripts: one line, "CH1 vpp=2.01 max=1.005 ... duty=0.5 clipped=no", values in volts,
// seconds and hertz with a point for decimals, "-" for a value that is not there. The names
// and their order stay as they are.
std::string measurement_line(int channel, const Measurements& m);
// The same line for another trace: "MATH vpp=...".
std::string measurement_line(std::string_view trace, const Measurements& m);

} // namespace orvane
