#include "core/readouts.h"

#include "platform/number_text.h"

#include <cmath>
#include <cstdlib>

namespace orvane {

Rounded round_to_places(float value, int32_t factor) {
    Rounded r;
    // Every reachable product fits in 32 bits: at most 32767 x 0.1 x 10000 for a voltage and
    // 100000 x 1000 for a frequency.
    r.scaled = static_cast<int32_t>(std::llrint(static_cast<double>(value) * factor));
    r.value = static_cast<float>(static_cast<double>(r.scaled) / factor);
    return r;
}

namespace {

float span(int first, int second, float per_unit) {
    const float units = static_cast<float>(std::abs(second - first));
    return units * per_unit;
}

} // namespace

Rounded voltage_difference(int first, int second, float volts_per_unit) {
    return round_to_places(span(first, second, volts_per_unit), kVoltPlaces);
}

Rounded time_difference(int first, int second, float seconds_per_unit) {
    return round_to_places(span(first, second, seconds_per_unit), kSecondPlaces);
}

Rounded frequency(float seconds) {
    return round_to_places(1.0f / seconds, kHertzPlaces);
}

std::string settings_readout(std::string_view ch1_vdiv, std::string_view ch2_vdiv) {
    std::string s = "CH1: ";
    s.append(ch1_vdiv);
    s.append("   CH2: ");
    s.append(ch2_vdiv);
    return s;
}

std::string timebase_readout(std::string_view tbase) {
    std::string s = "H: ";
    s.append(tbase);
    return s;
}

std::string voltage_readout(int channel, float volts) {
    return "dV" + std::to_string(channel) + "= " + number_text(volts) + " V";
}

std::string time_readout(float seconds) {
    return "dT= " + number_text(seconds) + " S    ";
}

std::string frequency_readout(std::optional<float> hertz) {
    if (!hertz)
        return "F= INF";
    return "F= " + number_text(*hertz) + " Hz";
}

} // namespace orvane
