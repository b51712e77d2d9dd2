#include "core/panel/readouts.h"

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

ReadoutTexts readout_texts(const PanelSettings& panel, const Cursors& at, ReadoutState& state) {
    const auto keep = [&state](const Rounded& r) {
        state.Meas_int = r.scaled;
        state.Meas_val = r.value;
    };
    ReadoutTexts t;
    t.settings = settings_readout(panel.Ch1_vdiv_str, panel.Ch2_vdiv_str);
    t.timebase = timebase_readout(panel.Tbase_str);
    keep(voltage_difference(at.VScroll1, at.VScroll2, panel.Ch1_scale));
    t.dv1 = voltage_readout(1, state.Meas_val);
    keep(voltage_difference(at.VScroll1, at.VScroll2, panel.Ch2_scale));
    t.dv2 = voltage_readout(2, state.Meas_val);
    keep(time_difference(at.HScroll1, at.HScroll2, panel.Tbase_scale));
    t.dt = time_readout(state.Meas_val);
    std::optional<float> hertz;
    if (state.Meas_val != 0.0f) {
        keep(frequency(state.Meas_val));
        hertz = state.Meas_val;
    }
    t.f = frequency_readout(hertz);
    return t;
}

} // namespace orvane
