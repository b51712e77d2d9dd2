#pragma once
// One frame as a value: the text as it came, both channels decoded from it once (the counts and
// the rows they are drawn on), what the decoding found, the settings the instrument made it with,
// and what a later stage did to it. The screen, the measurements, the spectrum, the XY view, the
// history and the exports all read the same value: nothing in it points back into the window.

#include "core/files/waveform_lines.h"
#include "core/frame/frame_decode.h"
#include "core/frame/frame_samples.h"
#include "core/frame/trigger.h"
#include "core/panel/panel_settings.h"
#include "core/panel/screen_traces.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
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

    // What the instrument made it with: the front panel's settings and selected options, and the
    // display mode, as they stood when its request was written (the reply is read one cycle
    // later, after any click in between). A file's frame: the file's own.
    PanelSettings panel;
    std::array<bool, kWaveformOptionCount> options{};
    DisplayMode request_mode = DisplayMode::None;
    // What it is drawn with: the traces' mode and positions when it arrived.
    ScreenTraces traces;
    // The waveform file it was loaded from; empty for a frame from the port.
    QString source;
    // When it was read, in milliseconds since 1970 (UTC); 0 for a file's frame.
    int64_t arrival_ms = 0;

    // For a mean of frames: how many, and the newest frame as the port gave it, which is what is
    // kept and recorded. 0 and null for a frame as it came.
    int averaged = 0;
    std::shared_ptr<const Frame> received;

    // What the trigger found while it was on (nothing while it was off): whether and where the
    // frame triggered. A triggered frame is drawn moved: its rows put the edge on the trigger
    // column and only `columns` have samples, while its counts stay as they came, for what is
    // measured, kept and recorded.
    using Triggered = TriggerOutcome;
    std::optional<Triggered> trigger;
    DrawnColumns columns;
    bool triggered() const { return trigger && trigger->point; }

    enum class Reply { Whole, Empty, CutShort };
    // An empty read is no frame at all; one cut short or garbled is drawn but describes no signal.
    Reply reply() const {
        return Rx_data.empty() ? Reply::Empty : raw.whole ? Reply::Whole : Reply::CutShort;
    }
    const Frame& as_received() const { return received ? *received : *this; }
    // The text shown for it: the reply, or a mean written as the instrument would send it.
    std::string text() const;

    // In volts and seconds at the scales of `scales`, or of the frame's own panel.
    FrameSamples samples_at(const PanelSettings& scales) const;
    FrameSamples samples() const { return samples_at(panel); }
};

using FramePtr = std::shared_ptr<const Frame>;

// What the values shown of `frame` are of, where that is not simply the frame read last: "average
// of 4 frames" for a mean; for an empty read, that what is shown is the last frame, now old.
// Empty otherwise.
std::string frame_note(const Frame& frame);

// Decodes the text once into everything above.
Frame decoded_frame(std::string Rx_data, const PanelSettings& panel, const ScreenTraces& traces,
                    QString source = {});

// How many frames this process has decoded into a Frame: the cycle decodes each one once,
// however many readers it has.
uint64_t frames_decoded();

} // namespace orvane
