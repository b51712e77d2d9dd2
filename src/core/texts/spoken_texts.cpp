#include "core/texts/spoken_texts.h"

#include "core/analysis/measurements.h"
#include "core/frame/frame_decode.h"
#include "platform/number_text.h"

#include <cstdlib>

namespace orvane {

namespace {

constexpr int kCentreRow = 200;

// The screen's texts line their numbers up with runs of blanks, which mean nothing read aloud.
std::string simplified(const std::string& s) {
    std::string out;
    for (const char c : s) {
        if (c == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += c;
    }
    if (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string side(int row) {
    if (row == kCentreRow)
        return "at centre";
    return row < kCentreRow ? "above centre" : "below centre";
}

} // namespace

std::string readouts_spoken(bool shown, const ReadoutTexts& t) {
    if (!shown)
        return "Readouts hidden; click the screen to show them";
    std::string out;
    for (const std::string* s : {&t.settings, &t.timebase, &t.dv1, &t.dv2, &t.dt, &t.f}) {
        const std::string text = simplified(*s);
        if (text.empty())
            continue;
        if (!out.empty())
            out += "; ";
        out += text;
    }
    return out;
}

std::string position_spoken(int channel, int value, float volts_per_row) {
    // The graticule's centre line is y = 206; a sample is drawn at its row plus the knob.
    constexpr int kCentreY = 206;
    constexpr double kRowsPerDivision = 50;
    const int rows = kCentreY - (sample_row(0x8000) + value);
    std::string out = "CH" + std::to_string(channel) + " position: 0 V ";
    if (rows == 0)
        return out + "at centre";
    return out + decimal_text(std::abs(rows) / kRowsPerDivision, 3) + " div " +
           (rows > 0 ? "above" : "below") + " centre, " +
           volts_text(std::abs(rows) * static_cast<double>(volts_per_row));
}

std::string volt_cursor_spoken(int cursor, int row, float ch1_scale, float ch2_scale) {
    const int rows = std::abs(kCentreRow - row);
    std::string out = "Cursor dV" + std::to_string(cursor) + ": ";
    if (rows == 0)
        return out + "at centre";
    return out + volts_text(rows * static_cast<double>(ch1_scale)) + " " + side(row) + " on CH1, " +
           volts_text(rows * static_cast<double>(ch2_scale)) + " on CH2";
}

std::string time_cursor_spoken(int cursor, int column, float tbase_scale) {
    return "Cursor dT" + std::to_string(cursor) + ": " +
           seconds_text(column * static_cast<double>(tbase_scale)) + " from the left edge";
}

std::string port_button_name(const std::string& caption, bool lost) {
    std::string name = "Serial port";
    if (!caption.empty())
        name += " COM" + caption;
    if (lost)
        name += ", no connection";
    return name;
}

} // namespace orvane
