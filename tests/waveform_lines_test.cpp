// The waveform file's lines apart from the window: every kind of value written and read back.

#include "core/files/waveform_lines.h"
#include "platform/text_file.h"
#include "support/files.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

namespace orvane::testing {
namespace {

TEST(WaveformLines, EveryKindOfValueReadsBackAsWritten) {
    WaveformSnapshot odd;
    odd.panel.Tbase_cmd = "";
    odd.panel.Ch1_vdiv_cmd = " I ";
    odd.panel.Disp_cmd = "<>";
    odd.Vposch1 = -32768;
    odd.Vposch2 = 32767;
    for (std::size_t i = 0; i < odd.options.size(); i += 3)
        odd.options[i] = true;
    odd.panel.Ch1_vdiv_str = "  5 V";
    odd.panel.Ch1_scale = 0.1f;
    odd.panel.Ch2_vdiv_str = "";
    odd.panel.Ch2_scale = -0.004f;
    odd.panel.Tbase_str = "500uS";
    odd.panel.Tbase_scale = 1e-05f;
    odd.VScroll1 = -1;
    odd.HScroll2 = 500;
    odd.Info_on = true;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            odd.Rx_data.push_back(static_cast<char>(b));

    WaveformSnapshot empty;

    QTemporaryDir dir;
    for (const WaveformSnapshot* s : {&odd, &empty}) {
        const std::string text = waveform_file_text(*s);
        EXPECT_EQ(crlf_lines(text).size(), kWaveformLineCount);
        const QString path = dir.filePath("wave.txt");
        put_file(path, text);
        const ReadLines read = read_lines(path, kWaveformLineCount, 1 << 20);
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.lines.size(), kWaveformLineCount);
        EXPECT_TRUE(waveform_from_lines(read.lines) == *s);
    }
}

TEST(WaveformLines, ABooleanIsTrueOnlyWhenExactlyTrue) {
    EXPECT_TRUE(boolean_from_line("True"));
    for (const char* line :
         {"true", " True", "True ", "TRUE", "True\t", "Tru", "", "False", "-1", "#TRUE#"})
        EXPECT_FALSE(boolean_from_line(line)) << '"' << line << '"';
}

TEST(WaveformLines, APositionRoundsHalfToEvenAndStaysInSixteenBits) {
    const std::map<std::string, int16_t> cases{
        {" 200 ", 200},     {"200", 200},     {"\t200\t", 200},  {"200.5", 200}, {"201.5", 202},
        {"-0.5", 0},        {"1E2", 100},     {"abc", 0},        {"", 0},        {"99999", 32767},
        {"-99999", -32768}, {"1E300", 32767}, {"-32768", -32768}};
    for (const auto& [line, position] : cases)
        EXPECT_EQ(position_from_line(line), position) << '"' << line << '"';
}

} // namespace
} // namespace orvane::testing
