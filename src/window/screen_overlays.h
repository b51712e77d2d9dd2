#pragma once
// What the window's screen shows besides the live frame, chosen on the command line or in the
// screen's menu: the reference frame, the math trace, averaging and persistence. The window
// hands each cycle's frame through here; with nothing chosen, nothing here draws or changes.

#include "core/analysis/frame_mask.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame.h"
#include "core/frame/frame_average.h"
#include "core/overlays/display_choices.h"
#include "drawing/overlay_drawing.h"
#include "platform/screen.h"
#include "window/acquisition.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

// Averaging as a stage: with a depth set, each whole frame from the port is handed on as the mean
// of the last frames, in counts, marked with how many; the reply it came from travels with it.
// A reply that is not a whole frame is handed on as it came and left out of the mean, so that a
// garbled line is seen as it is. Off, every frame goes through untouched.
class AveragingStage : public FrameStage {
  public:
    // 0 for none.
    void set_depth(int frames);
    bool on() const { return averager_.has_value(); }
    // How many frames the mean handed on last is of.
    int averaged() const { return averager_ ? averager_->count() : 0; }
    void restart();
    void take(const FramePtr& frame) override;

  private:
    std::optional<FrameAverager> averager_;
    // What the mean's frames were aligned with: another trigger starts it again.
    std::optional<TriggerSettings> trigger_;
};

// The trigger as a stage, before averaging: with settings, each whole frame from the port is
// handed on aligned on its edge and marked triggered, or marked untriggered. Auto hands those on
// as they came; Normal and Single hand on only triggered frames and tell the others by
// frame_withheld, for the history; Single stops the acquisition at the first one. Off, every
// frame goes through untouched.
class TriggerStage : public FrameStage {
    Q_OBJECT
  public:
    const std::optional<TriggerSettings>& settings() const { return settings_; }
    void set(const std::optional<TriggerSettings>& settings);
    // Ends the acquisition, as SS does, for Single.
    std::function<void()> stop;
    // Untriggered frames Normal or Single did not hand on since the trigger was set.
    int withheld() const { return withheld_; }

    // The frame aligned with the settings, marked; itself while the trigger is off, and a frame
    // that is no whole reply as it came.
    FramePtr aligned(const FramePtr& frame) const;
    void take(const FramePtr& frame) override;

  signals:
    void frame_withheld(const orvane::FramePtr& frame);
    // A read Normal or Single handed nothing on for (a frame withheld, or an empty read): the
    // screen goes on showing the last frame it was handed, as a scope waiting for its trigger
    // does, not the bare graticule the cycle leaves before its read.
    void nothing_handed_on();

  private:
    std::optional<TriggerSettings> settings_;
    int withheld_ = 0;
};

class ScreenOverlays {
  public:
    const DisplayChoices& choices() const { return choices_; }
    // All of them at once, as the command line gives them: empty when done, else why the
    // reference could not be read (and nothing is changed).
    std::string choose(const DisplayChoices& choices);
    bool any() const;

    // The reference from a waveform file: empty when it was read, else why not. Nothing changes
    // when it cannot be read.
    std::string load_reference(const QString& path);
    // The shown frame as the reference, as if saved to a file and loaded from it.
    void set_reference(const WaveformSnapshot& snapshot, const QString& name);
    void clear_reference();
    const std::optional<ReferenceTraces>& reference() const { return reference_; }
    // The reference's frame as it was read, before any alignment.
    const std::optional<WaveformSnapshot>& reference_snapshot() const {
        return reference_snapshot_;
    }
    // As the menu and the tooltip name it: the file's name, or the time of the frame taken.
    const QString& reference_name() const { return reference_name_; }

    void set_math(std::optional<MathOp> op);
    // 0 for none.
    void set_average(int frames);
    void set_persistence(std::optional<PersistenceDepth> depth);
    void clear_persistence();
    // Frames kept for persistence now.
    int persisted() const { return persistence_ ? persistence_->frames() : 0; }

    // Between the acquisition and the screen.
    AveragingStage& averaging_stage() { return averaging_; }
    TriggerStage& trigger_stage() { return trigger_; }
    const TriggerStage& trigger_stage() const { return trigger_; }
    // Off with nothing. The reference is aligned again with it.
    void set_trigger(const std::optional<TriggerSettings>& settings);
    bool averaging() const { return averaging_.on(); }
    // A frame from elsewhere (a waveform file): the mean and the persisted frames belong to
    // what the port gave before it, and go.
    void start_again();
    // How many frames the mean shown last is of.
    int averaged() const { return averaging_.averaged(); }

    // Around the live traces of a frame: under them the persisted frames and the reference,
    // over them the math trace; then the frame joins the persisted ones.
    void draw_under(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces,
                    const PersistenceKey& key);
    // `new_frame` is false for a redraw of a frame already shown, which persists only once.
    void draw_over(ScreenRenderer& renderer, Screen& screen, const Frame& frame, bool new_frame);

    // For the tooltip and the menu: what is on, one line each.
    std::string text() const;

    // The mask the frames are held to, which the screen shows while one is set; apart from the
    // choices above, so that with none set nothing here changes.
    MaskWatch& mask() { return mask_; }
    const MaskWatch& mask() const { return mask_; }
    // The band for the trigger in force now.
    std::shared_ptr<const FrameMask> current_mask() { return mask_.mask(choices_.trigger); }
    // Under the live traces: the band's edges, dim. Over them: where the frame, as it came,
    // left the band (not for a mean, whose samples are not those of the frame held to it).
    void draw_mask_under(ScreenRenderer& renderer, Screen& screen, const ScreenTraces& traces);
    void draw_mask_over(Screen& screen, const Frame& frame);

  private:
    DisplayChoices choices_;
    QString reference_name_;
    std::optional<ReferenceTraces> reference_;
    // The reference as the pixels it lights at the ratio drawn last.
    std::optional<LitPixels> reference_pixels_;
    // What goes under the live traces, persistence and then the reference over it: set at once.
    std::vector<DevicePixel> under_;
    AveragingStage averaging_;
    TriggerStage trigger_;
    std::optional<PersistenceTraces> persistence_;
    // The reference's frame as read, to be aligned again when the trigger changes.
    std::optional<WaveformSnapshot> reference_snapshot_;
    MaskWatch mask_;
};

} // namespace orvane
