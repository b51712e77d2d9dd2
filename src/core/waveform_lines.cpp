#include "core/waveform_lines.h"

#include "platform/number_text.h"
#include "platform/text_file.h"

#include <cassert>
#include <limits>

namespace orvane {

std::string_view boolean_text(bool value) {
    return value ? "True" : "False";
}

bool boolean_from_line(std::string_view line) {
    return line == "True";
}

int16_t position_from_line(std::string_view line) {
    return static_cast<int16_t>(clamp_to_int(read_number(line), std::numeric_limits<int16_t>::min(),
                                             std::numeric_limits<int16_t>::max()));
}

float single_from_line(std::string_view line) {
    return to_single(read_number(line));
}

std::string waveform_file_text(const WaveformSnapshot& s) {
    std::string out;
    out.reserve(512 + s.Rx_data.size());
    for (const std::string* cmd : {&s.Tbase_cmd, &s.Ch1_vdiv_cmd, &s.Ch2_vdiv_cmd,
                                   &s.Ch1_inmode_cmd, &s.Ch2_inmode_cmd, &s.Disp_cmd})
        append_line(out, *cmd);
    append_line(out, number_text(s.Vposch1));
    append_line(out, number_text(s.Vposch2));
    for (bool selected : s.options)
        append_line(out, boolean_text(selected));
    append_line(out, s.Ch1_vdiv_str);
    append_line(out, number_text(s.Ch1_scale));
    append_line(out, s.Ch2_vdiv_str);
    append_line(out, number_text(s.Ch2_scale));
    append_line(out, s.Tbase_str);
    append_line(out, number_text(s.Tbase_scale));
    for (int16_t position : {s.VScroll1, s.VScroll2, s.HScroll1, s.HScroll2})
        append_line(out, number_text(position));
    append_line(out, boolean_text(s.Info_on));
    append_line(out, s.Rx_data);
    return out;
}

WaveformSnapshot waveform_from_lines(const std::vector<std::string>& lines) {
    assert(lines.size() >= kWaveformLineCount);
    // 1-based, as the lines are numbered in the file.
    auto line = [&lines](std::size_t n) -> const std::string& { return lines[n - 1]; };
    WaveformSnapshot s;
    s.Tbase_cmd = line(1);
    s.Ch1_vdiv_cmd = line(2);
    s.Ch2_vdiv_cmd = line(3);
    s.Ch1_inmode_cmd = line(4);
    s.Ch2_inmode_cmd = line(5);
    s.Disp_cmd = line(6);
    s.Vposch1 = position_from_line(line(7));
    s.Vposch2 = position_from_line(line(8));
    for (std::size_t i = 0; i < kWaveformOptionCount; ++i)
        s.options[i] = boolean_from_line(line(kWaveformFirstOptionLine + i));
    s.Ch1_vdiv_str = line(43);
    s.Ch1_scale = single_from_line(line(44));
    s.Ch2_vdiv_str = line(45);
    s.Ch2_scale = single_from_line(line(46));
    s.Tbase_str = line(47);
    s.Tbase_scale = single_from_line(line(48));
    s.VScroll1 = position_from_line(line(49));
    s.VScroll2 = position_from_line(line(50));
    s.HScroll1 = position_from_line(line(51));
    s.HScroll2 = position_from_line(line(52));
    s.Info_on = boolean_from_line(line(53));
    s.Rx_data = line(54);
    return s;
}

} // namespace orvane
