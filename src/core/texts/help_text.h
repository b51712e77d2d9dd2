#pragma once
// What the program tells a user about itself: its keys, its mouse actions, its menus and windows,
// the files it reads and writes, the port rules, and its version and licence. One table of keys
// feeds the Help window, --help and (checked by a test) the man page, so that they cannot drift.

#include <array>
#include <string>
#include <string_view>

namespace orvane {

struct KeyHelp {
    std::string_view keys; // as a user types them: "Ctrl+M", "F5"
    std::string_view does;
};

inline constexpr std::array<KeyHelp, 15> kKeyHelp{{
    {"F1", "Help: keys, mouse, menus and windows, files, ports"},
    {"F5", "SNG: take one frame now"},
    {"R", "AR: take frames one after another"},
    {"S", "SS: stop the automatic sweeps"},
    {"Ctrl+S", "Save the shown waveform and settings"},
    {"Ctrl+O", "Load a saved waveform file"},
    {"Ctrl+M", "Measurements window"},
    {"Ctrl+F", "Spectrum window"},
    {"Ctrl+X", "XY window"},
    {"Ctrl+H", "History window: the frames kept, newest first"},
    {"Tab, Shift+Tab", "the next or previous control; in an option group, its selected option"},
    {"Arrow keys", "in an option group, select the next option (and send it, as a click does)"},
    {"Right, Down, PageDown / Left, Up, PageUp, Home, End",
     "on a scroll bar, raise / lower its value, go to its ends"},
    {"Menu key", "on the screen, its menu (as a right click)"},
    {"Escape", "in the History, Measurements, Spectrum, XY or Help window: close it"},
}};

inline constexpr std::string_view kLicence = "GPL-3.0-or-later";

std::string_view program_version();

// The keys as --help ends: one line each, the keys in a column of their own.
std::string keys_plain_text();

// The Help window's page, as HTML; "about" is the anchor of the version and licence.
std::string help_html();

} // namespace orvane
