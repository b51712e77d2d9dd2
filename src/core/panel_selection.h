#pragma once
// Which display mode and time base stay selected after a waveform file is loaded, for a picture
// of the file made without a window: the front panel's model (core/panel_model.h) answers it
// with the same rules the window's Load runs.

#include "core/front_panel.h"
#include "core/waveform_lines.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace orvane {

// The option selected in the display-mode group; a loaded file may leave none selected.
enum class DisplayMode : uint8_t { None, Ch1, Alt, Ch2 };

// Where the two coupled groups stand among a file's option lines: Mode_CH1, Mode_ALT, Mode_CH2
// first, Time_0500us ... Time_0200ms last (rows of kTbaseRows).
inline constexpr std::size_t kWaveformModeOptions = 0;
inline constexpr std::size_t kWaveformTbaseOptions = 25;
static_assert(kWaveformTbaseOptions + kTbaseRows.size() == kWaveformOptionCount);

struct PanelSelection {
    DisplayMode mode = DisplayMode::None;
    std::optional<int> tbase; // a row of kTbaseRows; none when the group has nothing selected

    bool operator==(const PanelSelection&) const = default;
};

// What the window has selected once it has started: ALT at 10 ms/div.
inline constexpr PanelSelection kStartupSelection{DisplayMode::Alt, kTime0010ms};

// The selection after loading a file with these option lines over `before`. The lines act in
// file order, the display mode while the time base is still the one from before: a true line
// selects its option and a false one clears it; ALT selected at 500 us/div moves the time base
// to 1 ms/div, and 500 us/div selected under ALT or CH1 leaves CH1. Only a change of selection
// couples, as only a change runs a handler.
PanelSelection selection_after_load(PanelSelection before,
                                    const std::array<bool, kWaveformOptionCount>& options);

} // namespace orvane
