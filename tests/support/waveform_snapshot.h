#pragma once
// The waveform file the command-line tests read: ALT, both channels at 1 V/div, 10 ms/div.

#include "core/files/waveform_lines.h"
#include "support/synthetic_frame.h"

#include <string>

namespace orvane::testing {

// A sine of about 51 samples a period on CH1, a square of 50 on CH2, unless another frame is
// given.
inline WaveformSnapshot snapshot_at_1v_10ms(
    std::string frame = frame_text([](int k) { return sine(k, 50.9, 16000); },
                                   [](int k) { return (k - 3) % 50 < 15 ? 40000.0 : 25000.0; })) {
    WaveformSnapshot s;
    s.options[1] = true; // ALT
    s.panel.Ch1_vdiv_str = s.panel.Ch2_vdiv_str = "  1 V";
    s.panel.Ch1_scale = s.panel.Ch2_scale = 0.02f;
    s.panel.Tbase_str = "10 mS";
    s.panel.Tbase_scale = 0.0002f;
    s.Vposch1 = s.Vposch2 = 300;
    s.Rx_data = std::move(frame);
    return s;
}

} // namespace orvane::testing
