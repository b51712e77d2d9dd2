#pragma once
// One frame as a value: the text as it came, both channels decoded from it once (the counts and
// the rows they are drawn on), what the decoding found, and the settings it was shown with. The
// screen, the measurements, the spectrum, the XY view and the exports all read the same value,
// and a history of frames can keep it whole: nothing in it points back into the window.

#include "core/frame_decode.h"
#include "core/frame_samples.h"
#include "core/panel_settings.h"
#include "core/screen_traces.h"

#include <QString>

#include <cstdint>
#include <string>

namespace orvane {

struct Frame {
    // The text the frame was decoded from: a reply as read from the port, or a file's last line.
    std::string Rx_data;
    // Each pair's two counts (a group the text does not reach, or that starts with a character
    // that is no hex digit, counts 0, as the displays have always read it), and `raw.whole`:
    // whether the first 4096 characters were all hex digits, a live frame rather than one cut
    // short or garbled.
    FrameCounts raw{};
    // The row each count is drawn on, before the position offsets.
    FrameRows rows{};

    // What the frame was shown with: the front panel's settings, and the traces' mode and
    // positions at the time it was drawn.
    PanelSettings panel;
    ScreenTraces traces;
    // The waveform file it was loaded from; empty for a frame from the port.
    QString source;

    // In volts and seconds at the scales of `scales`, or of the frame's own panel.
    FrameSamples samples_at(const PanelSettings& scales) const;
    FrameSamples samples() const { return samples_at(panel); }
};

// Decodes the text once into everything above.
Frame decoded_frame(std::string Rx_data, const PanelSettings& panel, const ScreenTraces& traces,
                    QString source = {});

// How many frames this process has decoded into a Frame: the cycle decodes each one once,
// however many readers it has.
uint64_t frames_decoded();

} // namespace orvane
