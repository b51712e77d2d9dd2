#pragma once
// The instrument's front panel as data: one row per option, in the order the options stand on
// the window. The handlers, the window and the tests all read these tables.

#include <array>
#include <string_view>

namespace orvane {

struct VdivRow {
    std::string_view ch1_name;
    std::string_view ch2_name;
    std::string_view label; // always five characters wide
    float scale;            // volts per screen unit: volts/div / 50
    char ch1_cmd;
    char ch2_cmd;
};

// Top to bottom, 25 mV to 5 V per division.
inline constexpr std::array<VdivRow, 8> kVdivRows{{
    {"Ch1_0025mv", "Ch2_0025mv", "25 mV", 0.0005f, 'B', 'b'},
    {"Ch1_0050mv", "Ch2_0050mv", "50 mV", 0.001f, 'C', 'c'},
    {"Ch1_0100mv", "Ch2_0100mv", "100mV", 0.002f, 'D', 'd'},
    {"Ch1_0200mv", "Ch2_0200mv", "200mV", 0.004f, 'E', 'e'},
    {"Ch1_0500mv", "Ch2_0500mv", "500mV", 0.01f, 'F', 'f'},
    {"Ch1_1000mv", "Ch2_1000mv", "  1 V", 0.02f, 'G', 'g'},
    {"Ch1_2000mv", "Ch2_2000mv", "  2 V", 0.04f, 'H', 'h'},
    {"Ch1_5000mv", "Ch2_5000mv", "  5 V", 0.1f, 'I', 'i'},
}};
inline constexpr int kVdiv1000mv = 5;

struct InmodeRow {
    std::string_view ch1_name;
    std::string_view ch2_name;
    char ch1_cmd;
    char ch2_cmd;
};

// In the order the radios stand, top to bottom: DC, GND, AC.
inline constexpr std::array<InmodeRow, 3> kInmodeRows{{
    {"Ch1_dc", "Ch2_dc", 'U', 'u'},
    {"Ch1_gnd", "Ch2_gnd", 'W', 'w'},
    {"Ch1_ac", "Ch2_ac", 'V', 'v'},
}};
inline constexpr int kInmodeDc = 0;

struct TbaseRow {
    std::string_view name;
    std::string_view label;
    float scale; // seconds per screen unit: time/div / 50
    char cmd;    // at 500 us/div the command names a channel instead: see Time_0500us_Click
    int interval_ms;
};

// Left to right, 500 us to 200 ms per division.
inline constexpr std::array<TbaseRow, 9> kTbaseRows{{
    {"Time_0500us", "500uS", 0.00001f, '0', 800},
    {"Time_0001ms", "1 mS", 0.00002f, '2', 800},
    {"Time_0002ms", "2 mS", 0.00004f, '3', 900},
    {"Time_0005ms", "5 mS", 0.0001f, '4', 1000},
    {"Time_0010ms", "10 mS", 0.0002f, '5', 1000},
    {"Time_0020ms", "20 mS", 0.0004f, '6', 1000},
    {"Time_0050ms", "50 mS", 0.001f, '7', 1000},
    {"Time_0100ms", "100 mS", 0.002f, '8', 1500},
    {"Time_0200ms", "200 mS", 0.004f, '9', 2500},
}};
inline constexpr int kTime0500us = 0;
inline constexpr int kTime0001ms = 1;
inline constexpr int kTime0010ms = 4;

// Display-mode codes kept for the waveform file; they never go to the instrument.
inline constexpr char kDispCh1 = '<';
inline constexpr char kDispAlt = '=';
inline constexpr char kDispCh2 = '>';
// At 500 us/div the time-base command names the channel shown.
inline constexpr char kFastTbaseCh1 = '0';
inline constexpr char kFastTbaseCh2 = '1';

inline constexpr char kFrameRequest = 'S';

} // namespace orvane
