#pragma once
// The front-panel settings as the window keeps them: what was last told to the instrument for
// each group of options, the labels and scales the readouts print and measure with, and the
// timer interval of the time base. One value, so that it can be saved, compared and handed to
// the drawing whole.

#include <cstdint>
#include <string>

namespace orvane {

struct PanelSettings {
    // The last command of each group, one character each (a file may hold anything).
    std::string Tbase_cmd, Ch1_vdiv_cmd, Ch2_vdiv_cmd, Ch1_inmode_cmd, Ch2_inmode_cmd, Disp_cmd;
    // The labels printed in the readouts.
    std::string Ch1_vdiv_str, Ch2_vdiv_str, Tbase_str;
    // Volts and seconds per screen unit.
    float Ch1_scale = 0, Ch2_scale = 0, Tbase_scale = 0;
    // Milliseconds between acquisition cycles; never saved.
    int16_t Tbase_interval = 0;

    bool operator==(const PanelSettings&) const = default;
};

// Copies the labels and scales alone: a waveform file's values replace what the handlers of its
// selections stored, while their commands stay.
void take_labels_and_scales(PanelSettings& to, const PanelSettings& from);

} // namespace orvane
