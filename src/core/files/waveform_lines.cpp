#include "core/files/waveform_lines.h"

#include "platform/number_text.h"
#include "platform/text_file.h"

#include <cassert>
#include <limits>
#include <type_traits>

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

std::string waveform_file_text(const WaveformSnapshot& snapshot) {
    std::string out;
    out.reserve(512 + snapshot.Rx_data.size());
    for_each_waveform_line(snapshot, [&out](const auto& value) {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            append_line(out, value);
        else if constexpr (std::is_same_v<T, bool>)
            append_line(out, boolean_text(value));
        else
            append_line(out, number_text(value));
    });
    return out;
}

WaveformSnapshot waveform_from_lines(const std::vector<std::string>& lines) {
    assert(lines.size() >= kWaveformLineCount);
    WaveformSnapshot snapshot;
    std::size_t next = 0;
    for_each_waveform_line(snapshot, [&](auto& value) {
        const std::string& line = lines[next++];
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::string>)
            value = line;
        else if constexpr (std::is_same_v<T, bool>)
            value = boolean_from_line(line);
        else if constexpr (std::is_same_v<T, float>)
            value = single_from_line(line);
        else {
            static_assert(std::is_same_v<T, int16_t>);
            value = position_from_line(line);
        }
    });
    assert(next == kWaveformLineCount);
    return snapshot;
}

} // namespace orvane
