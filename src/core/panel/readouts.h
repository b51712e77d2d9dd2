#pragma once
// The cursor measurements and the readout texts printed on the screen, apart from any drawing so
// that the numbers can be checked on their own.

#include "core/panel/panel_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// A measurement brought to a fixed number of decimal places: `scaled` is the value times the
// factor, rounded to the nearest integer with a tie going to the even neighbour; `value` is
// `scaled` divided back, in single precision.
struct Rounded {
    int32_t scaled = 0;
    float value = 0;
};

inline constexpr int32_t kVoltPlaces = 10000;    // 4 decimal places
inline constexpr int32_t kSecondPlaces = 100000; // 5 decimal places
inline constexpr int32_t kHertzPlaces = 1000;    // 3 decimal places

// The scaling is done in double precision on a value that is already single precision.
Rounded round_to_places(float value, int32_t factor);

// |second - first| cursor positions times the scale (a single-precision product), rounded.
Rounded voltage_difference(int first, int second, float volts_per_unit);
Rounded time_difference(int first, int second, float seconds_per_unit);
// The reciprocal of a rounded, non-zero time difference, rounded to 3 places.
Rounded frequency(float seconds);

// The readouts' working variables, kept by the window between redraws.
struct ReadoutState {
    int16_t Dash_pos = 0;
    float Meas_val = 0;
    int32_t Meas_int = 0;
};

std::string settings_readout(std::string_view ch1_vdiv, std::string_view ch2_vdiv);
std::string timebase_readout(std::string_view tbase);
// channel is 1 or 2.
std::string voltage_readout(int channel, float volts);
// Ends in four blanks that keep the frequency apart from it on the same line.
std::string time_readout(float seconds);
// Nothing when the rounded time difference is 0: "F= INF".
std::string frequency_readout(std::optional<float> hertz);

// The four cursor positions as the scroll bars hold them: rows for VScroll, columns for HScroll.
struct Cursors {
    int VScroll1 = 0, VScroll2 = 0, HScroll1 = 0, HScroll2 = 0;
    bool operator==(const Cursors&) const = default;
};

// The six texts the screen prints, top left to bottom right.
struct ReadoutTexts {
    std::string settings, timebase, dv1, dv2, dt, f;
    bool operator==(const ReadoutTexts&) const = default;
};

// The readouts for these settings and cursors; `state` keeps the last measurement taken, the
// frequency when there is one.
ReadoutTexts readout_texts(const PanelSettings& panel, const Cursors& at, ReadoutState& state);

} // namespace orvane
