#pragma once
// The waveform file as lines, apart from the window. There is no header, version or count: a
// line means what its position says, so the order below is the file format itself.

#include "core/panel/panel_settings.h"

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

// Everything a waveform file records. The front-panel settings go whole, though their interval
// is not written and reads back as 0.
struct WaveformSnapshot {
    PanelSettings panel;
    int16_t Vposch1 = 0, Vposch2 = 0;
    std::array<bool, kWaveformOptionCount> options{};
    int16_t VScroll1 = 0, VScroll2 = 0, HScroll1 = 0, HScroll2 = 0;
    bool Info_on = false;
    std::string Rx_data;

    bool operator==(const WaveformSnapshot&) const = default;
};

// Hands `visit` every value of the snapshot, one per line, in the order of the lines: the one
// place that says which line holds what. Text goes as std::string, positions as int16_t, the
// options and Info_on as bool, scales as float.
template <typename Snapshot, typename Visit>
void for_each_waveform_line(Snapshot& s, Visit&& visit) {
    auto& p = s.panel;
    for (auto* cmd : {&p.Tbase_cmd, &p.Ch1_vdiv_cmd, &p.Ch2_vdiv_cmd, &p.Ch1_inmode_cmd,
                      &p.Ch2_inmode_cmd, &p.Disp_cmd})
        visit(*cmd);
    visit(s.Vposch1);
    visit(s.Vposch2);
    for (auto& selected : s.options)
        visit(selected);
    visit(p.Ch1_vdiv_str);
    visit(p.Ch1_scale);
    visit(p.Ch2_vdiv_str);
    visit(p.Ch2_scale);
    visit(p.Tbase_str);
    visit(p.Tbase_scale);
    for (auto* position : {&s.VScroll1, &s.VScroll2, &s.HScroll1, &s.HScroll2})
        visit(*position);
    visit(s.Info_on);
    visit(s.Rx_data);
}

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
