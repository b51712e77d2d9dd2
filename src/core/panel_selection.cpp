#include "core/panel_selection.h"

namespace orvane {

namespace {

// The two groups as the window's handlers move them: each step that changes a selection runs
// the handler of the option it selects, and that handler may select in the other group.
struct Selecting {
    PanelSelection now;

    void select_mode(DisplayMode mode) {
        if (now.mode == mode)
            return;
        now.mode = mode;
        // Both channels cannot be shown at 500 us/div.
        if (mode == DisplayMode::Alt && now.tbase == kTime0500us)
            select_tbase(kTime0001ms);
    }

    void select_tbase(int row) {
        if (now.tbase == row)
            return;
        now.tbase = row;
        // At 500 us/div the instrument shows one channel; ALT gives way to CH1.
        if (row == kTime0500us && (now.mode == DisplayMode::Alt || now.mode == DisplayMode::Ch1))
            select_mode(DisplayMode::Ch1);
    }
};

} // namespace

PanelSelection selection_after_load(PanelSelection before,
                                    const std::array<bool, kWaveformOptionCount>& options) {
    constexpr DisplayMode modes[] = {DisplayMode::Ch1, DisplayMode::Alt, DisplayMode::Ch2};
    Selecting s{before};
    for (std::size_t i = 0; i < std::size(modes); ++i) {
        if (options[kWaveformModeOptions + i])
            s.select_mode(modes[i]);
        else if (s.now.mode == modes[i])
            s.now.mode = DisplayMode::None;
    }
    for (std::size_t i = 0; i < kTbaseRows.size(); ++i) {
        const int row = static_cast<int>(i);
        if (options[kWaveformTbaseOptions + i])
            s.select_tbase(row);
        else if (s.now.tbase == row)
            s.now.tbase.reset();
    }
    return s.now;
}

} // namespace orvane
