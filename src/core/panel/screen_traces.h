#pragma once
// How the traces of a frame are drawn: which channels the display mode shows, and where the
// position controls put each trace.

#include "core/panel/panel_selection.h"

namespace orvane {

struct ScreenTraces {
    DisplayMode mode = DisplayMode::Alt;
    int Vposch1 = 0, Vposch2 = 0;

    bool shows_ch1() const { return mode == DisplayMode::Ch1 || mode == DisplayMode::Alt; }
    bool shows_ch2() const { return mode == DisplayMode::Ch2 || mode == DisplayMode::Alt; }

    bool operator==(const ScreenTraces&) const = default;
};

} // namespace orvane
