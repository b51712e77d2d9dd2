#pragma once
// The waveform file as lines, apart from the window. There is no header, version or count: a
// line means what its position says, so the order below is the file format itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

inline constexpr std::size_t kWaveformLineCount = 54;
// Lines 9 to 42: the front-panel options, display mode first, time base last.
inline constexpr std::size_t kWaveformFirstOptionLine = 9;
inline constexpr std::size_t kWaveformOptionCount = 34;

// Everything a waveform file records, in the order of its lines.
struct WaveformSnapshot {
    std::string Tbase_cmd, Ch1_vdiv_cmd, Ch2_vdiv_cmd, Ch1_inmode_cmd, Ch2_inmode_cmd, Disp_cmd;
    int16_t Vposch1 = 0, Vposch2 = 0;
    std::array<bool, kWaveformOptionCount> options{};
    std::string Ch1_vdiv_str;
    float Ch1_scale = 0;
    std::string Ch2_vdiv_str;
    float Ch2_scale = 0;
    std::string Tbase_str;
    float Tbase_scale = 0;
    int16_t VScroll1 = 0, VScroll2 = 0, HScroll1 = 0, HScroll2 = 0;
    bool Info_on = false;
    std::string Rx_data;

    bool operator==(const WaveformSnapshot&) const = default;
};

// The 54 lines, each ended by CR LF; text values go out exactly as they stand.
std::string waveform_file_text(const WaveformSnapshot& snapshot);

// The snapshot the first 54 of `lines` record; `lines` must hold at least 54. Positions are held
// inside the 16-bit range here; the scroll bars hold them inside their own ranges.
WaveformSnapshot waveform_from_lines(const std::vector<std::string>& lines);

// "True" or "False".
std::string_view boolean_text(bool value);
// True only for exactly "True": other letter case or a blank around it reads as false.
bool boolean_from_line(std::string_view line);
// A position: the number rounded half to even, held inside the 16-bit range.
int16_t position_from_line(std::string_view line);
// A scale: the number to the nearest single.
float single_from_line(std::string_view line);

} // namespace orvane
