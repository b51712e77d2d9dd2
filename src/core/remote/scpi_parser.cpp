#include "core/remote/scpi_parser.h"

#include "core/analysis/measurements.h"
#include "core/frame/trigger.h"
#include "core/panel/front_panel.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace orvane {

const std::array<ScpiCommandRow, 50> kScpiCommands{{
    {"*IDN?", ScpiId::Idn, ScpiArg::None},
    {"*RST", ScpiId::Rst, ScpiArg::None},
    {"*CLS", ScpiId::Cls, ScpiArg::None},
    {"*OPC", ScpiId::Opc, ScpiArg::None},
    {"*OPC?", ScpiId::OpcQuery, ScpiArg::None},
    {":SYSTem:ERRor?", ScpiId::Error, ScpiArg::None},
    {":RUN", ScpiId::Run, ScpiArg::None},
    {":STOP", ScpiId::Stop, ScpiArg::None},
    {":SINGle", ScpiId::Single, ScpiArg::None},
    {":ACQuire:STATe?", ScpiId::AcquireState, ScpiArg::None},
    {":CHANnel<n>:SCALe <volts>", ScpiId::ChannelScale, ScpiArg::Volts},
    {":CHANnel<n>:SCALe?", ScpiId::ChannelScale, ScpiArg::None},
    {":CHANnel<n>:COUPling DC|GND|AC", ScpiId::ChannelCoupling, ScpiArg::Choice, "DC|GND|AC"},
    {":CHANnel<n>:COUPling?", ScpiId::ChannelCoupling, ScpiArg::None},
    {":CHANnel<n>:POSition <position>", ScpiId::ChannelPosition, ScpiArg::Integer},
    {":CHANnel<n>:POSition?", ScpiId::ChannelPosition, ScpiArg::None},
    {":TIMebase:SCALe <seconds>", ScpiId::TimebaseScale, ScpiArg::Seconds},
    {":TIMebase:SCALe?", ScpiId::TimebaseScale, ScpiArg::None},
    {":DISPlay:MODE CH1|ALT|CH2", ScpiId::DisplayMode, ScpiArg::Choice, "CH1|ALT|CH2"},
    {":DISPlay:MODE?", ScpiId::DisplayMode, ScpiArg::None},
    {":MEASure:<name>? CH<n>", ScpiId::Measure, ScpiArg::Channel},
    {":WAVeform:SOURce CH<n>", ScpiId::WaveformSource, ScpiArg::Channel},
    {":WAVeform:SOURce?", ScpiId::WaveformSource, ScpiArg::None},
    {":WAVeform:DATA?", ScpiId::WaveformData, ScpiArg::None},
    {":WAVeform:PREamble?", ScpiId::WaveformPreamble, ScpiArg::None},
    {":WAVeform:VOLTs?", ScpiId::WaveformVolts, ScpiArg::None},
    {":FRAMe:COUNt?", ScpiId::FrameCount, ScpiArg::None},
    {":FRAMe:WAIT? <seconds>", ScpiId::FrameWait, ScpiArg::Seconds},
    {":STREam ON|OFF", ScpiId::Stream, ScpiArg::Boolean},
    {":STREam?", ScpiId::Stream, ScpiArg::None},
    {":TRIGger:MODE AUTO|NORMal|SINGle|OFF", ScpiId::TriggerMode, ScpiArg::Choice,
     "AUTO|NORMal|SINGle|OFF"},
    {":TRIGger:MODE?", ScpiId::TriggerMode, ScpiArg::None},
    {":TRIGger:SOURce CH<n>", ScpiId::TriggerSource, ScpiArg::Channel},
    {":TRIGger:SOURce?", ScpiId::TriggerSource, ScpiArg::None},
    {":TRIGger:LEVel <level>", ScpiId::TriggerLevel, ScpiArg::Level},
    {":TRIGger:LEVel?", ScpiId::TriggerLevel, ScpiArg::None},
    {":TRIGger:SLOPe RISing|FALLing", ScpiId::TriggerSlope, ScpiArg::Choice, "RISing|FALLing"},
    {":TRIGger:SLOPe?", ScpiId::TriggerSlope, ScpiArg::None},
    {":TRIGger:POSition <percent>", ScpiId::TriggerPosition, ScpiArg::Number},
    {":TRIGger:POSition?", ScpiId::TriggerPosition, ScpiArg::None},
    {":TRIGger:HYSTeresis <divisions>", ScpiId::TriggerHysteresis, ScpiArg::Number},
    {":TRIGger:HYSTeresis?", ScpiId::TriggerHysteresis, ScpiArg::None},
    {":TRIGger:STATus?", ScpiId::TriggerStatus, ScpiArg::None},
    {":STOPWhen \"<condition>\"", ScpiId::StopWhen, ScpiArg::String},
    {":STOPWhen:CLEar", ScpiId::StopWhenClear, ScpiArg::None},
    {":STOPWhen?", ScpiId::StopWhen, ScpiArg::None},
    {":RECord[:STATe] ON|OFF", ScpiId::Record, ScpiArg::Boolean},
    {":RECord[:STATe]?", ScpiId::Record, ScpiArg::None},
    {":LOG[:STATe] ON|OFF", ScpiId::Log, ScpiArg::Boolean},
    {":LOG[:STATe]?", ScpiId::Log, ScpiArg::None},
}};

namespace {

// The panel's labels as figures: the float scales are volts per screen unit, not exact
// volts/div.
constexpr std::array<double, kVdivRows.size()> kVdivVolts{0.025, 0.05, 0.1, 0.2, 0.5, 1, 2, 5};
constexpr std::array<double, kTbaseRows.size()> kTbaseSeconds{500e-6, 1e-3,  2e-3,   5e-3,  10e-3,
                                                              20e-3,  50e-3, 100e-3, 200e-3};
// Longer than any wait a script means; beyond it a typo rather than a plan.
constexpr double kLongestWait = 3600;

constexpr char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return upper(x) == upper(y); });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && is_space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::vector<std::string_view> split(std::string_view s, char by) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t at = s.find(by);
        parts.push_back(s.substr(0, at));
        if (at == std::string_view::npos)
            return parts;
        s.remove_prefix(at + 1);
    }
}

// The commands of a line: a ';' inside a quoted string is the string's.
std::vector<std::string_view> split_commands(std::string_view s) {
    std::vector<std::string_view> parts;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';') {
            parts.push_back(s.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(s.substr(start));
    return parts;
}

// The capitals (and '*') of a mnemonic: its short form.
std::string short_form(std::string_view mnemonic) {
    std::string s;
    for (char c : mnemonic)
        if ((c >= 'A' && c <= 'Z') || c == '*' || is_digit(c))
            s += c;
    return s;
}

enum class Fit { No, Yes, BadSuffix };

struct Matched {
    int channel = 0;
    int measure = 0;
};

Fit fit_mnemonic(std::string_view pattern, std::string_view word, Matched& m) {
    if (pattern == "<name>") {
        for (std::size_t i = 0; i < kMeasurementFields.size(); ++i)
            if (same_letters(word, kMeasurementFields[i].name)) {
                m.measure = static_cast<int>(i);
                return Fit::Yes;
            }
        return Fit::No;
    }
    constexpr std::string_view kSuffix = "<n>";
    const bool numbered = pattern.ends_with(kSuffix);
    if (numbered) {
        pattern.remove_suffix(kSuffix.size());
        std::size_t digits = 0;
        while (digits < word.size() && is_digit(word[word.size() - 1 - digits]))
            ++digits;
        const std::string_view number = word.substr(word.size() - digits);
        word.remove_suffix(digits);
        if (!same_letters(word, pattern) && !same_letters(word, short_form(pattern)))
            return Fit::No;
        if (number.empty()) {
            m.channel = 1;
            return Fit::Yes;
        }
        if (number.size() > 1 || (number[0] != '1' && number[0] != '2'))
            return Fit::BadSuffix;
        m.channel = number[0] - '0';
        return Fit::Yes;
    }
    return same_letters(word, pattern) || same_letters(word, short_form(pattern)) ? Fit::Yes
                                                                                  : Fit::No;
}

struct RowHeader {
    std::vector<std::string_view> words;
    bool query = false;
    bool common = false;
    bool last_optional = false; // ":RECord[:STATe]"
};

RowHeader row_header(const ScpiCommandRow& row) {
    std::string_view header = row.syntax.substr(0, row.syntax.find(' '));
    RowHeader h;
    h.common = header.starts_with('*');
    if (header.starts_with(':'))
        header.remove_prefix(1);
    if (header.ends_with('?')) {
        h.query = true;
        header.remove_suffix(1);
    }
    std::string_view optional;
    if (const std::size_t open = header.find("[:"); open != std::string_view::npos) {
        optional = header.substr(open + 2, header.size() - open - 3);
        header = header.substr(0, open);
        h.last_optional = true;
    }
    h.words = split(header, ':');
    if (h.last_optional)
        h.words.push_back(optional);
    return h;
}

// A number with an optional unit of `units` (each with its factor); the error code otherwise.
struct Unit {
    std::string_view name;
    double factor;
};
constexpr Unit kVoltUnits[] = {{"", 1}, {"V", 1}, {"MV", 1e-3}, {"UV", 1e-6}};
constexpr Unit kSecondUnits[] = {{"", 1}, {"S", 1}, {"MS", 1e-3}, {"US", 1e-6}, {"NS", 1e-9}};

int read_number(std::string_view text, std::span<const Unit> units, double& value) {
    if (text.starts_with('+'))
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    // A word where a number goes (ON, a channel's name, "inf") is data of the wrong kind.
    if (r.ec == std::errc::invalid_argument || text.empty() ||
        !(is_digit(text[0]) || text[0] == '-' || text[0] == '.'))
        return -104;
    if (r.ec == std::errc::result_out_of_range || !std::isfinite(value))
        return -222;
    const std::string_view unit =
        trimmed(std::string_view(r.ptr, static_cast<std::size_t>(end - r.ptr)));
    for (const Unit& u : units)
        if (same_letters(unit, u.name)) {
            value *= u.factor;
            return 0;
        }
    return -131;
}

// A quoted string: the whole argument, in double or single quotes, its quote doubled inside.
int read_string(std::string_view params, std::string& text) {
    const char quote = params.front();
    if ((quote != '"' && quote != '\'') || params.size() < 2 || params.back() != quote)
        return -151;
    text.clear();
    for (std::size_t i = 1; i + 1 < params.size(); ++i) {
        if (params[i] == quote) {
            if (i + 2 >= params.size() || params[i + 1] != quote)
                return -151;
            ++i;
        }
        text += params[i];
    }
    return 0;
}

std::optional<int> exact_row(std::span<const double> figures, double value) {
    for (std::size_t i = 0; i < figures.size(); ++i)
        if (std::fabs(value - figures[i]) <= 1e-9 * figures[i])
            return static_cast<int>(i);
    return std::nullopt;
}

// The argument of a matched row, into the request; the error code when it does not fit.
int read_argument(const ScpiCommandRow& row, std::string_view params, ScpiRequest& r) {
    if (row.arg == ScpiArg::None)
        return params.empty() ? 0 : -108;
    if (params.empty())
        return -109;
    if (row.arg == ScpiArg::String)
        return read_string(params, r.text);
    if (params.find(',') != std::string_view::npos)
        return -108;
    switch (row.arg) {
    case ScpiArg::None:
    case ScpiArg::String:
        return 0;
    case ScpiArg::Boolean:
        for (std::string_view on : {"ON", "1"})
            if (same_letters(params, on)) {
                r.choice = 1;
                return 0;
            }
        for (std::string_view off : {"OFF", "0"})
            if (same_letters(params, off)) {
                r.choice = 0;
                return 0;
            }
        return -224;
    case ScpiArg::Level:
        return read_number(params, kVoltUnits, r.number);
    case ScpiArg::Number: {
        if (const int e = read_number(params, std::span<const Unit>(kVoltUnits, 1), r.number))
            return e;
        const double most = r.id == ScpiId::TriggerPosition ? 100 : kMostHysteresisDivisions;
        return r.number >= 0 && r.number <= most ? 0 : -222;
    }
    case ScpiArg::Volts:
    case ScpiArg::Seconds: {
        const bool volts = row.arg == ScpiArg::Volts;
        if (const int e = volts ? read_number(params, kVoltUnits, r.number)
                                : read_number(params, kSecondUnits, r.number))
            return e;
        if (r.id == ScpiId::FrameWait)
            return r.number >= 0 && r.number <= kLongestWait ? 0 : -222;
        const std::optional<int> found =
            volts ? exact_row(kVdivVolts, r.number) : exact_row(kTbaseSeconds, r.number);
        if (!found)
            return -222;
        r.choice = *found;
        return 0;
    }
    case ScpiArg::Integer: {
        if (const int e = read_number(params, std::span<const Unit>(kVoltUnits, 1), r.number))
            return e;
        return r.number == std::floor(r.number) ? 0 : -104;
    }
    case ScpiArg::Choice: {
        const std::vector<std::string_view> choices = split(row.choices, '|');
        for (std::size_t i = 0; i < choices.size(); ++i)
            if (same_letters(params, choices[i]) || same_letters(params, short_form(choices[i]))) {
                r.choice = static_cast<int>(i);
                return 0;
            }
        return -224;
    }
    case ScpiArg::Channel: {
        Matched m;
        for (std::string_view name : {"CH<n>", "CHANnel<n>"})
            if (params.size() > 2 && is_digit(params.back()) &&
                fit_mnemonic(name, params, m) == Fit::Yes) {
                r.channel = m.channel;
                return 0;
            }
        return -224;
    }
    }
    return 0;
}

bool header_character(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == ':' ||
           c == '*' || c == '?' || c == '_';
}

// One command: the item, and the path the next command continues from.
ScpiItem parse_command(std::string_view command, std::vector<std::string_view>& path, bool first) {
    std::size_t header_end = 0;
    while (header_end < command.size() && !is_space(command[header_end]))
        ++header_end;
    std::string_view header = command.substr(0, header_end);
    const std::string_view params = trimmed(command.substr(header_end));
    if (!std::all_of(header.begin(), header.end(), header_character))
        return {std::nullopt, -102};
    const bool query = header.ends_with('?');
    if (query)
        header.remove_suffix(1);
    const bool common = header.starts_with('*');
    const bool absolute = header.starts_with(':');
    if (absolute)
        header.remove_prefix(1);
    if (header.empty() || header.find('?') != std::string_view::npos ||
        (common && header.find(':') != std::string_view::npos))
        return {std::nullopt, -102};
    std::vector<std::string_view> words = split(header, ':');
    if (std::any_of(words.begin(), words.end(), [](std::string_view w) { return w.empty(); }))
        return {std::nullopt, -102};

    std::vector<std::vector<std::string_view>> tries;
    if (!common && !absolute && !first && !path.empty()) {
        std::vector<std::string_view> full = path;
        full.insert(full.end(), words.begin(), words.end());
        tries.push_back(std::move(full));
    }
    tries.push_back(words);
    int error = -113;
    for (const std::vector<std::string_view>& attempt : tries)
        for (const ScpiCommandRow& row : kScpiCommands) {
            const RowHeader h = row_header(row);
            const bool short_by_one = h.last_optional && h.words.size() == attempt.size() + 1;
            if (h.common != common || (h.words.size() != attempt.size() && !short_by_one))
                continue;
            Matched m;
            Fit fit = Fit::Yes;
            for (std::size_t i = 0; i < attempt.size() && fit == Fit::Yes; ++i)
                fit = fit_mnemonic(h.words[i], attempt[i], m);
            if (fit == Fit::BadSuffix)
                error = -114;
            if (fit != Fit::Yes || h.query != query)
                continue;
            ScpiRequest r{row.id, query, m.channel, m.measure, 0, {}};
            if (!common)
                path.assign(attempt.begin(), attempt.end() - 1);
            if (const int e = read_argument(row, params, r))
                return {std::nullopt, e};
            return {r, 0};
        }
    return {std::nullopt, error};
}

} // namespace

std::vector<ScpiItem> parse_scpi_line(std::string_view line) {
    std::vector<ScpiItem> items;
    std::vector<std::string_view> path;
    bool first = true;
    for (std::string_view command : split_commands(line)) {
        command = trimmed(command);
        if (command.empty())
            continue;
        items.push_back(parse_command(command, path, first));
        first = false;
    }
    return items;
}

std::string_view scpi_error_text(int code) {
    switch (code) {
    case 0:
        return "No error";
    case -100:
        return "Command error";
    case -102:
        return "Syntax error";
    case -104:
        return "Data type error";
    case -108:
        return "Parameter not allowed";
    case -109:
        return "Missing parameter";
    case -113:
        return "Undefined header";
    case -114:
        return "Header suffix out of range";
    case -131:
        return "Invalid suffix";
    case -151:
        return "Invalid string data";
    case -200:
        return "Execution error";
    case -221:
        return "Settings conflict";
    case -222:
        return "Data out of range";
    case -223:
        return "Too much data";
    case -224:
        return "Illegal parameter value";
    case -230:
        return "Data corrupt or stale";
    case -350:
        return "Queue overflow";
    default:
        return {};
    }
}

void ScpiErrorQueue::push(int code) {
    if (codes_.size() >= kCapacity) {
        codes_.back() = -350;
        return;
    }
    codes_.push_back(code);
}

std::string ScpiErrorQueue::pop() {
    int code = 0;
    if (!codes_.empty()) {
        code = codes_.front();
        codes_.pop_front();
    }
    return std::to_string(code) + ",\"" + std::string(scpi_error_text(code)) + "\"";
}

std::optional<int> vdiv_row_of(double volts) {
    return exact_row(kVdivVolts, volts);
}

std::optional<int> tbase_row_of(double seconds) {
    return exact_row(kTbaseSeconds, seconds);
}

double vdiv_volts(int row) {
    return kVdivVolts.at(static_cast<std::size_t>(row));
}

double tbase_seconds(int row) {
    return kTbaseSeconds.at(static_cast<std::size_t>(row));
}

std::string scpi_number(double value) {
    char text[32];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text, value);
    return std::string(text, r.ptr);
}

std::string definite_length_block(std::string_view bytes) {
    const std::string length = std::to_string(bytes.size());
    return "#" + std::to_string(length.size()) + length + std::string(bytes);
}

std::string little_endian_counts(std::span<const uint16_t> counts) {
    std::string bytes;
    bytes.reserve(counts.size() * 2);
    for (uint16_t c : counts) {
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

} // namespace orvane
