#pragma once
// Where the front panel stands once start-up has ended and nothing has been touched: the options
// it selects and what they tell the instrument, and the places of the position bars and cursors.
// The window gets there through its controls; a run without a window gets there from here, and
// both must tell the instrument the same bytes.

#include "core/files/waveform_lines.h"
#include "core/frame/frame.h"
#include "core/panel/panel_model.h"

#include <array>
#include <cstdint>

namespace orvane {

// In the order start-up selects them: 1 V/div on both channels, DC on both, 10 ms/div, ALT.
inline constexpr std::array<PanelOption, 6> kStartUpOptions{{
    {PanelGroup::Ch1_vdiv, kVdiv1000mv},
    {PanelGroup::Ch2_vdiv, kVdiv1000mv},
    {PanelGroup::Ch1_inmode, kInmodeDc},
    {PanelGroup::Ch2_inmode, kInmodeDc},
    {PanelGroup::Tbase, kTime0010ms},
    {PanelGroup::Mode, 1},
}};

// Selects them on `model`, one after the other, and says what that sent.
PanelEffect select_start_up_options(PanelModel& model);

// The position bars, the cursors and the readouts as the window has them until a user moves
// them: what a waveform file written then holds besides the settings and the frame.
struct StartUpControls {
    int16_t Vposch1 = 200, Vposch2 = 400;
    int16_t VScroll1 = 0, VScroll2 = 400, HScroll1 = 0, HScroll2 = 500;
    bool Info_on = true;
};

// The waveform file of a frame from the port, as Save would write it with every control where
// start-up left it: the settings the frame was made with, and its reply as it came.
WaveformSnapshot start_up_snapshot(const Frame& frame);

} // namespace orvane
