#pragma once
// The display mode and time base a front panel has selected: the two groups that move each
// other. What a loaded file leaves selected is the front panel's model's to say
// (`selection_after_load` in core/panel/panel_model.h), by the same rules the window's Load runs.

#include "core/files/waveform_lines.h"
#include "core/panel/front_panel.h"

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

} // namespace orvane
