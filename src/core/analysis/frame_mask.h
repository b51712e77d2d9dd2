#pragma once
// A mask as the window and the batch hold frames to it: the band around a trace made at one
// volts/div and aligned by one trigger, and each frame's verdict, which says why a frame that
// could not be compared was not tested. In the window a frame is tested only when the trigger
// aligned it as it aligned the mask: a frame that stands where the instrument's free-running
// capture happened to start would fail at every edge.

#include "core/analysis/trace_mask.h"
#include "core/frame/frame.h"
#include "core/frame/trigger.h"
#include "core/panel/panel_settings.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// Where the trigger puts a frame: the whole samples it moves by, none without a trigger or an
// edge.
int trigger_shift(const FrameCounts& counts, const PanelSettings& panel,
                  const std::optional<TriggerSettings>& trigger);

struct FrameMask {
    TraceMask mask;
    // The settings of the frame it was made from: its band holds at these volts/div only.
    PanelSettings panel;
    // What it was aligned with; nothing while the trigger was off.
    std::optional<TriggerSettings> trigger;
    // Whether the trigger found its edge in the frame it was made from (true with none on).
    bool aligned = true;
};

// The band around the channels chosen of `counts`, aligned by `trigger` as a live frame is.
FrameMask frame_mask(const FrameCounts& counts, const PanelSettings& panel,
                     const std::optional<TriggerSettings>& trigger, double tolerance, bool ch1,
                     bool ch2);

// Why a frame made at `panel` cannot be held to the mask, or nothing: the band is in the
// screen's units, which mean other volts at another volts/div. "CH1 at 500mV/div, the mask at
// 1V/div".
std::string mask_mismatch(const FrameMask& mask, const PanelSettings& panel);

// What holding one frame to the mask found.
struct MaskVerdict {
    std::shared_ptr<const FrameMask> mask;
    // The samples the frame's counts were moved by to stand where it was drawn.
    int shift = 0;
    MaskTest test;
    // Why it was not tested; empty when it was.
    std::string untested;

    bool tested() const { return untested.empty(); }
    bool failed() const { return tested() && test.failed(); }
};

// The frame as the port gave it (the newest of a mean), aligned by the trigger: tested only
// when it is a whole reply, triggered with the settings the mask was aligned with, at the
// mask's volts/div.
MaskVerdict hold_to_mask(const std::shared_ptr<const FrameMask>& mask, const Frame& frame);

// What a mask is made of and how frames are held to it, as the window's Mask dialog and
// --mask choose it.
struct MaskChoice {
    FrameCounts counts;
    PanelSettings panel;
    // As the user knows it: the reference's or a file's name, or the frame's time.
    std::string name;
    double tolerance = kDefaultMaskTolerance;
    bool ch1 = true, ch2 = false;
    bool stop_at_failure = false;
};

// The frames from the port held to the mask so far.
struct MaskCounts {
    std::size_t passed = 0, failed = 0, untested = 0;
    // Why the last frame not tested was not.
    std::string why_untested;
    // Where the last failed frame left the band (mask_outside_text).
    std::string last_outside;
};

// "Mask: 12 passed, 1 failed", with how many were not tested and why the last was not; while
// the trigger is off, that nothing is tested.
std::string mask_counts_text(const MaskCounts& counts, bool trigger_on);
// "Mask from good.txt on CH1, 0.2 div either side. Mask: 12 passed, 1 failed": for the screen's
// tooltip, which names what the dim band is.
std::string mask_state_text(const MaskChoice& choice, const MaskCounts& counts, bool trigger_on);

// The window's mask: its choice, the band made from it for the trigger in force, and the counts.
class MaskWatch {
  public:
    // A new mask (or none): the counts start again.
    void set(std::optional<MaskChoice> choice);
    const std::optional<MaskChoice>& choice() const { return choice_; }
    bool on() const { return choice_.has_value(); }
    void reset() { counts_ = {}; }
    const MaskCounts& counts() const { return counts_; }

    // The band for frames aligned by `trigger`: made again when the trigger changed since, so
    // that the mask stays aligned as the reference does. Null while no mask is set.
    std::shared_ptr<const FrameMask> mask(const std::optional<TriggerSettings>& trigger);

    // A frame shown, held to the mask and counted; nothing for what is no frame from the port
    // (a loaded file, a history entry put back, an empty read or one cut short), which is not
    // counted either.
    std::optional<MaskVerdict> take(const Frame& frame,
                                    const std::optional<TriggerSettings>& trigger);

  private:
    std::optional<MaskChoice> choice_;
    std::shared_ptr<const FrameMask> mask_;
    MaskCounts counts_;
};

} // namespace orvane
