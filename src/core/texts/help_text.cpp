#include "core/texts/help_text.h"

namespace orvane {

namespace {

struct Section {
    std::string_view title;
    std::array<std::string_view, 8> lines; // empty ones end the section
};

// Everything but the keys, which come from kKeyHelp.
constexpr std::array<Section, 4> kSections{{
    {"Mouse",
     {"Left click on the screen: show or hide the cursors and their readouts.",
      "Right click on the screen: the menu below.",
      "Right click (or the Menu key) in the Measurements, Spectrum or XY window: that window's "
      "own menu, below.",
      "Move the mouse over the spectrum: a line marks the nearest frequency the spectrum holds; "
      "that frequency and each channel's level there read under the plot.",
      "Drag a scroll bar (or turn the wheel over it): move a channel's trace or a cursor.",
      "Click an option: send that setting to the instrument.", ""}},
    {"Menus and windows",
     {"The screen's menu: Copy picture, Save picture..., Export samples..., Measurements, "
      "Spectrum, XY, Trend, History, Record to folder..., Log to file..., Publish to broker..., "
      "Stop when..., Display, Trigger..., Mask..., Help, About Orvane.",
      "Measurements: peak-to-peak, maximum, minimum, mean, AC RMS, frequency, period and duty "
      "cycle of each channel. Its menu: Copy (the table to paste into a spreadsheet: numbers, "
      "each row's unit in its name), Copy picture, Save picture..., Statistics (each value's "
      "mean, standard deviation, minimum and maximum over the frames since Reset or over the "
      "last so many; a change of volts/div, coupling, time base or display mode starts them "
      "again) and Limits... (what each frame must keep to, as CH1.vpp=3.9..4.1 or "
      "CH2.freq>=45: the frames that passed and failed are counted, a value outside is marked, "
      "and acquisition may stop at the first frame outside), Mask... (as in the screen's menu; "
      "the frames that passed and failed it are counted beside the limits' counts) and Trend... "
      "(the Trend window on the value of the table's current cell).",
      "Spectrum: the level of each shown channel against frequency, its highest peak named. Its "
      "menu: Copy (the spectrum as CSV text), Copy picture, Save picture..., Export spectrum... "
      "(a CSV file: the frequency and level of each shown channel), and Logarithmic frequency "
      "axis, which spreads the low frequencies, from the first one above 0 Hz.",
      "XY: CH1 across, CH2 up; each channel at its place on the screen, or, with Centre each "
      "channel on 0 V in its menu, each channel's 0 V on the centre lines. Its menu also has "
      "Copy picture and Save picture.... Trend: one measurement, chosen above the plot, of the "
      "kept frames and of those that come while it is open, against time, with its mean "
      "(green) and one standard deviation either side (dashed); point at the plot, or focus it "
      "and use the arrow keys, Home and End, to read a frame's value. Its menu: Copy picture, "
      "Save picture..., Export trend... (a CSV file: each frame's time and value).",
      "Each of these windows follows every new frame while it is open. Their places, which "
      "were open, and the logarithmic axis and XY centring are kept for the next start.",
      "History: the frames shown, newest first, each drawn as the screen drew it; save one, "
      "export it, picture it, or show it in the main window as a Load would. Export "
      "measurements... writes those of every kept frame as one CSV table. Open log... opens a "
      "frame log (Log to file...) in a window of its own with every frame it holds, read a "
      "page at a time as it scrolls: sorted by a heading, all, whole or cut-short frames, "
      "Reload for a log still being written.",
      "Record to folder... writes every new frame there as a waveform file named by its "
      "arrival; Log to file... adds each one, with its arrival, settings and measurements, to "
      "one SQLite file that any SQLite client reads; Publish to broker... sends each one as a "
      "JSON message to an MQTT broker (its URL, the samples or not, a password file), the item "
      "saying while the broker is away and how many messages were dropped; Stop when... stops the "
      "sweeps (as SS) at a "
      "frame that meets a condition such "
      "as CH1.vpp>2.5. Trigger...: each frame moved so that an edge of CH1 or CH2 through a "
      "level stands on a column (the level marked at the screen's right edge, the column at its "
      "top); Auto shows a frame without the edge as it came, Normal only frames with it, Single "
      "stops (as SS) at the first; the History's Trigger column tells where each triggered. "
      "Mask...: a band around the reference trace, the shown frame or a waveform file, "
      "widened by a tolerance in divisions and drawn dim on the screen; while the trigger is "
      "on, each frame it aligns is tested sample by sample, a sample outside is ringed in red "
      "on the screen and in the History (whose Show offers the frames outside the mask), and "
      "acquisition may stop (as SS) at the first frame outside. Nothing is tested while the "
      "trigger is off. Clear mask takes it away.",
      ""}},
    {"Files",
     {"orvane.txt in the working folder: the port number, written by Save in the port dialog.",
      "Waveform files (Save, Load): 54 lines of text, the settings and the shown frame.",
      "Pictures (PNG) and samples (CSV, or a sigrok session .sr that PulseView opens): through "
      "the screen's menu and the History window's; pictures and the spectrum (CSV) also "
      "through the analysis windows' menus.",
      "$XDG_CONFIG_HOME/orvane/ports/com<n> (by default ~/.config/orvane/ports/): the device of "
      "port n.",
      "$XDG_CONFIG_HOME/orvane/orvane.conf: where the analysis windows were, which were open, "
      "and their options.",
      ""}},
    {"Ports",
     {"Port n (1 to 255) is the device the link com<n> in the ports folder points to; without "
      "one it is /dev/ttyS<n-1>.",
      "A USB-serial adapter is usually /dev/ttyUSB0 or /dev/ttyACM0; its stable name is in "
      "/dev/serial/by-id/.",
      "The user needs access to the device: on Debian, membership of the group dialout.",
      "When the port does not open, the port dialog says why; Save keeps the number for the "
      "next start, EXIT uses it this time only.",
      "The line runs at 115200 bit/s, 8 data bits, no parity, one stop bit.", ""}},
}};

void escape_into(std::string& out, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '&':
            out += "&amp;";
            break;
        default:
            out += c;
        }
    }
}

} // namespace

std::string_view program_version() {
    return ORVANE_VERSION;
}

std::string keys_plain_text() {
    // The longest keys would push every description far right; they go on a line of their own.
    constexpr std::size_t kColumn = 16;
    std::string out = "\nKeys in the window:\n";
    for (const KeyHelp& k : kKeyHelp) {
        out += "  ";
        out += k.keys;
        if (k.keys.size() + 2 > kColumn)
            out += "\n" + std::string(kColumn + 2, ' ');
        else
            out += std::string(kColumn - k.keys.size(), ' ');
        out += k.does;
        out += '\n';
    }
    return out;
}

std::string help_html() {
    std::string out = "<h2>Orvane</h2><p>The front panel of a two-channel digital storage "
                      "oscilloscope on a serial line.</p><h3>Keys</h3><ul>";
    // A list, not a table: each key stays beside its meaning at any width, and a screen reader
    // reads the two as one line, without the frame marks a table's cells put into the text.
    for (const KeyHelp& k : kKeyHelp) {
        out += "<li><b>";
        escape_into(out, k.keys);
        out += "</b> \xe2\x80\x93 ";
        escape_into(out, k.does);
        out += "</li>";
    }
    out += "</ul>";
    for (const Section& s : kSections) {
        out += "<h3>";
        escape_into(out, s.title);
        out += "</h3><ul>";
        for (const std::string_view line : s.lines) {
            if (line.empty())
                break;
            out += "<li>";
            escape_into(out, line);
            out += "</li>";
        }
        out += "</ul>";
    }
    out += "<h3><a name=\"about\"></a>About Orvane</h3><p>Orvane ";
    out += program_version();
    out += "</p><p>Licence: ";
    out += kLicence;
    out += ". Orvane is free software: you can redistribute it and modify it under the terms of "
           "the GNU General Public License, version 3 or (at your option) any later version. It "
           "comes with no warranty.</p>";
    return out;
}

} // namespace orvane
