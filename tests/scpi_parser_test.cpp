// The control port's language: the command table the manual and the README print against the
// parser's, each command in its long, short and lower-case forms, the errors in their place,
// and the error queue's overflow.

#include "core/remote/scpi_parser.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <cctype>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

std::string read_text(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll().toStdString();
}

std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    EXPECT_NE(start, std::string::npos) << from;
    if (start == std::string::npos)
        return {};
    return text.substr(start, text.find(to, start + from.size()) - start);
}

// The commands of the manual's CONTROL PORT section: each `.B` line that follows a `.TP`.
std::set<std::string> manual_commands() {
    const std::string section = between(read_text(ORVANE_MAN_PAGE), ".SH CONTROL PORT", "\n.SH ");
    std::set<std::string> commands;
    std::size_t at = 0;
    while ((at = section.find(".TP\n.B ", at)) != std::string::npos) {
        at += 7;
        std::string line = section.substr(at, section.find('\n', at) - at);
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        line = std::regex_replace(line, std::regex(R"(\\-)"), "-");
        line = std::regex_replace(line, std::regex(R"(\\\(dq)"), "\"");
        commands.insert(line);
    }
    return commands;
}

// The first column of the README's command table.
std::set<std::string> readme_commands() {
    const QString readme = QFileInfo(ORVANE_MAN_PAGE).absolutePath() + "/../README.md";
    const std::string section = between(read_text(readme), "## Driving it from a script", "\n## ");
    std::set<std::string> commands;
    const std::regex row(R"(^\| `([^`]+)` \|)");
    std::size_t at = 0;
    while (at < section.size()) {
        const std::size_t end = section.find('\n', at);
        const std::string line = section.substr(at, end - at);
        std::smatch m;
        if (std::regex_search(line, m, row))
            commands.insert(std::regex_replace(m[1].str(), std::regex(R"(\\\|)"), "|"));
        at = end == std::string::npos ? section.size() : end + 1;
    }
    return commands;
}

std::set<std::string> parser_commands() {
    std::set<std::string> commands;
    for (const ScpiCommandRow& row : kScpiCommands)
        commands.insert(std::string(row.syntax));
    return commands;
}

TEST(ScpiCommandTable, ManualAndReadmeListExactlyTheParsersCommands) {
    EXPECT_EQ(manual_commands(), parser_commands());
    EXPECT_EQ(readme_commands(), parser_commands());
}

// A row's syntax with its placeholders filled, in long form or short (the capitals alone).
std::string instance(std::string_view syntax, bool short_form) {
    std::string header(syntax.substr(0, syntax.find(' ')));
    std::string arg = syntax.find(' ') == std::string_view::npos
                          ? std::string()
                          : std::string(syntax.substr(syntax.find(' ') + 1));
    header = std::regex_replace(header, std::regex("<n>"), "2");
    header = std::regex_replace(header, std::regex("<name>"), "FREQ");
    // A word that may be left out is written in the long form and left out in the short one.
    header = std::regex_replace(header, std::regex(R"(\[(:[A-Za-z]+)\])"), short_form ? "" : "$1");
    const auto shortened = [short_form](std::string text) {
        if (short_form)
            text.erase(std::remove_if(text.begin(), text.end(),
                                      [](char c) { return c >= 'a' && c <= 'z'; }),
                       text.end());
        return text;
    };
    header = shortened(header);
    if (arg == "<volts>")
        arg = "500mV";
    else if (arg == "<seconds>")
        arg = "5 ms";
    else if (arg == "<position>")
        arg = "300";
    else if (arg == "<level>")
        arg = "-250 mV";
    else if (arg == "<percent>")
        arg = "12.5";
    else if (arg == "<divisions>")
        arg = "0.5";
    else if (arg == "\"<condition>\"")
        arg = "\"CH1.vpp>2.5\"";
    else if (arg == "CH<n>")
        arg = "ch2";
    else if (!arg.empty())
        arg = shortened(
            arg.substr(arg.find('|') + 1, arg.find('|', arg.find('|') + 1) - arg.find('|') - 1));
    return arg.empty() ? header : header + " " + arg;
}

TEST(ScpiCommandTable, EveryRowParsesInLongShortAndLowerCase) {
    for (const ScpiCommandRow& row : kScpiCommands)
        for (bool short_form : {false, true}) {
            for (bool lower : {false, true}) {
                std::string line = instance(row.syntax, short_form);
                if (lower)
                    std::transform(line.begin(), line.end(), line.begin(),
                                   [](unsigned char c) { return std::tolower(c); });
                SCOPED_TRACE(line);
                const std::vector<ScpiItem> items = parse_scpi_line(line);
                ASSERT_EQ(items.size(), 1u);
                ASSERT_EQ(items[0].error, 0);
                EXPECT_EQ(items[0].request->id, row.id);
                EXPECT_EQ(items[0].request->query, row.syntax.find('?') != std::string_view::npos);
                const bool numbered = row.syntax.find("<n>") != std::string_view::npos;
                EXPECT_EQ(items[0].request->channel, numbered ? 2 : 0);
            }
        }
}

struct Expected {
    int error = 0;
    ScpiId id = ScpiId::Idn;
    int channel = 0;
    int choice = 0;
    double number = 0;
};

struct LineCase {
    std::string line;
    std::vector<Expected> items;
};

TEST(ScpiParser, LinesBecomeRequestsOrErrorsInTheirPlace) {
    const std::vector<LineCase> cases = {
        {"", {}},
        {" ;; ", {}},
        {"*idn?", {{0, ScpiId::Idn}}},
        {":CHAN:SCAL 2", {{0, ScpiId::ChannelScale, 1, 6, 2}}},
        {"CHANNEL2:SCALE 0.025", {{0, ScpiId::ChannelScale, 2, 0, 0.025}}},
        {":chan1:scal 2000 mV", {{0, ScpiId::ChannelScale, 1, 6, 2}}},
        {":CHAN1:SCAL +5e0V", {{0, ScpiId::ChannelScale, 1, 7, 5}}},
        // The nearest volts/div is refused: the script asked for something else.
        {":CHAN1:SCAL 1.9", {{-222}}},
        {":CHAN1:SCAL 2 A", {{-131}}},
        {":CHAN1:SCAL ON", {{-104}}},
        {":CHAN1:SCAL inf", {{-104}}},
        {":CHAN1:SCAL 1e999", {{-222}}},
        {":CHAN1:SCAL", {{-109}}},
        {":CHAN1:SCAL 2,3", {{-108}}},
        {":CHAN3:SCAL 2", {{-114}}},
        {":CHAN12:SCAL 2", {{-114}}},
        {"*IDN? 1", {{-108}}},
        {"*IDN", {{-113}}},
        {":RUN?", {{-113}}},
        {":FOO:BAR", {{-113}}},
        {":CHAN1::SCAL 2", {{-102}}},
        {":CHAN1:SCAL: 2", {{-102}}},
        {"\x01\xff", {{-102}}},
        {"*ID?N", {{-102}}},
        {":TIM:SCAL 500us", {{0, ScpiId::TimebaseScale, 0, 0, 500e-6}}},
        {":TIM:SCAL 0.2", {{0, ScpiId::TimebaseScale, 0, 8, 0.2}}},
        {":TIM:SCAL 3ms", {{-222}}},
        {":CHAN2:COUP gnd", {{0, ScpiId::ChannelCoupling, 2, 1}}},
        {":CHAN2:COUP XY", {{-224}}},
        {":DISP:MODE ch2", {{0, ScpiId::DisplayMode, 0, 2}}},
        {":CHAN1:POS 250", {{0, ScpiId::ChannelPosition, 1, 0, 250}}},
        {":CHAN1:POS 250.5", {{-104}}},
        {":MEAS:VPP? CH2", {{0, ScpiId::Measure, 2, 0}}},
        {":MEAS:duty? channel1", {{0, ScpiId::Measure, 1, 7}}},
        {":MEAS:VPP? CH3", {{-224}}},
        {":MEAS:VPP?", {{-109}}},
        {":MEAS:CROSS? CH1", {{-113}}},
        {":WAV:SOUR CH", {{-224}}},
        {":FRAM:WAIT? 2.5", {{0, ScpiId::FrameWait, 0, 0, 2.5}}},
        {":FRAM:WAIT? -1", {{-222}}},
        {":FRAM:WAIT? 3601", {{-222}}},
        // Relative headers continue the path; ':' and '*' go back to the root.
        {":CHAN2:SCAL 1;COUP AC;*OPC?;:TIM:SCAL 1ms;SCAL?",
         {{0, ScpiId::ChannelScale, 2, 5, 1},
          {0, ScpiId::ChannelCoupling, 2, 2},
          {0, ScpiId::OpcQuery},
          {0, ScpiId::TimebaseScale, 0, 1, 1e-3},
          {0, ScpiId::TimebaseScale}}},
        {"*IDN?;BOGUS;*OPC?", {{0, ScpiId::Idn}, {-113}, {0, ScpiId::OpcQuery}}},
        {":RUN;STOP", {{0, ScpiId::Run}, {0, ScpiId::Stop}}},
        // Choices in their long or short form, nothing between.
        {":TRIG:MODE norm;MODE SINGLE;MODE off",
         {{0, ScpiId::TriggerMode, 0, 1},
          {0, ScpiId::TriggerMode, 0, 2},
          {0, ScpiId::TriggerMode, 0, 3}}},
        {":TRIG:MODE NORMA", {{-224}}},
        {":TRIG:SLOP FALL;SOUR CH2",
         {{0, ScpiId::TriggerSlope, 0, 1}, {0, ScpiId::TriggerSource, 2}}},
        // A level is any figure in volts; the port holds it to the source's volts/div.
        {":TRIG:LEV -250mV", {{0, ScpiId::TriggerLevel, 0, 0, -0.25}}},
        {":TRIG:LEV 1.9", {{0, ScpiId::TriggerLevel, 0, 0, 1.9}}},
        {":TRIG:LEV 2 s", {{-131}}},
        {":TRIG:POS 100;POS 0",
         {{0, ScpiId::TriggerPosition, 0, 0, 100}, {0, ScpiId::TriggerPosition}}},
        {":TRIG:POS 100.5", {{-222}}},
        {":TRIG:HYST 9", {{-222}}},
        {":TRIG:POS -1", {{-222}}},
        {":STRE ON;STRE 0;:STRE maybe", {{0, ScpiId::Stream, 0, 1}, {0, ScpiId::Stream}, {-224}}},
        // The word in brackets may be left out.
        {":REC 1;:REC:STAT OFF;:RECORD:STATE?;:REC?",
         {{0, ScpiId::Record, 0, 1},
          {0, ScpiId::Record},
          {0, ScpiId::Record},
          {0, ScpiId::Record}}},
        {":LOG:STAT ON;:LOG?", {{0, ScpiId::Log, 0, 1}, {0, ScpiId::Log}}},
        // No command takes a place to write.
        {":REC \"/tmp/x\"", {{-224}}},
        {":LOG:FILE \"/tmp/x\"", {{-113}}},
        // Strings: a ';' inside is the string's; quotes are needed and must close.
        {":STOPW \"CH1>2;x\";*OPC?", {{0, ScpiId::StopWhen}, {0, ScpiId::OpcQuery}}},
        {":STOPW CH1>2", {{-151}}},
        {":STOPW \"CH1>2", {{-151}}},
        {":STOPW \"a\"b\"", {{-151}}},
        {":STOPW", {{-109}}},
        {":STOPW:CLE;:STOPWHEN?", {{0, ScpiId::StopWhenClear}, {0, ScpiId::StopWhen}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.line);
        const std::vector<ScpiItem> items = parse_scpi_line(c.line);
        ASSERT_EQ(items.size(), c.items.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const Expected& e = c.items[i];
            EXPECT_EQ(items[i].error, e.error) << "item " << i;
            EXPECT_EQ(items[i].request.has_value(), e.error == 0);
            if (!items[i].request)
                continue;
            EXPECT_EQ(items[i].request->id, e.id);
            EXPECT_EQ(items[i].request->channel, e.channel);
            EXPECT_EQ(items[i].request->choice, e.choice);
            EXPECT_DOUBLE_EQ(items[i].request->number, e.number);
        }
    }
}

TEST(ScpiParser, StringsLoseTheirQuotesAndKeepTheirInside) {
    const std::pair<std::string, std::string> cases[] = {
        {":STOPW \"CH1.vpp > 2.5\"", "CH1.vpp > 2.5"},
        {":STOPW 'it''s; \"here\"'", "it's; \"here\""},
        {":STOPW \"say \"\"hi\"\"\"", "say \"hi\""},
        {":STOPW \"\"", ""},
        {":STOPW \"a,b\"", "a,b"},
    };
    for (const auto& [line, text] : cases) {
        SCOPED_TRACE(line);
        const std::vector<ScpiItem> items = parse_scpi_line(line);
        ASSERT_EQ(items.size(), 1u);
        ASSERT_EQ(items[0].error, 0);
        EXPECT_EQ(items[0].request->text, text);
    }
}

TEST(ScpiErrorQueue, OldestFirstAndAFullQueueEndsInOverflow) {
    ScpiErrorQueue q;
    EXPECT_EQ(q.pop(), "0,\"No error\"");
    q.push(-113);
    q.push(-222);
    EXPECT_EQ(q.pop(), "-113,\"Undefined header\"");
    EXPECT_EQ(q.pop(), "-222,\"Data out of range\"");
    for (int i = 0; i < 40; ++i)
        q.push(-102);
    EXPECT_EQ(q.size(), ScpiErrorQueue::kCapacity);
    for (std::size_t i = 0; i + 1 < ScpiErrorQueue::kCapacity; ++i)
        EXPECT_EQ(q.pop(), "-102,\"Syntax error\"");
    EXPECT_EQ(q.pop(), "-350,\"Queue overflow\"");
    EXPECT_EQ(q.pop(), "0,\"No error\"");
}

TEST(ScpiEncoding, BlocksAndNumbers) {
    EXPECT_EQ(definite_length_block(""), "#10");
    EXPECT_EQ(definite_length_block(std::string(1018, 'x')).substr(0, 6), "#41018");
    const uint16_t counts[] = {0x0102, 0xFFFE, 0x8000};
    EXPECT_EQ(little_endian_counts(counts), std::string("\x02\x01\xfe\xff\x00\x80", 6));
    // Every answer reads back as the same double.
    for (double v : {0.1, 2.0, -1.2345678901234567e-5, 1e-300})
        EXPECT_EQ(std::stod(scpi_number(v)), v) << scpi_number(v);
}

} // namespace
} // namespace orvane
