#include "core/analysis/frame_mask.h"

#include <QString>

namespace orvane {

namespace {

// Auto, Normal and Single choose which frames are shown, not where: one alignment for all three.
bool aligns_alike(const std::optional<TriggerSettings>& a,
                  const std::optional<TriggerSettings>& b) {
    if (!a || !b)
        return a.has_value() == b.has_value();
    TriggerSettings x = *a;
    x.mode = b->mode;
    return x == *b;
}

std::string trimmed(const std::string& text) {
    return QString::fromStdString(text).trimmed().toStdString();
}

std::string count_text(std::size_t n, const char* what) {
    return std::to_string(n) + " " + what;
}

} // namespace

int trigger_shift(const FrameCounts& counts, const PanelSettings& panel,
                  const std::optional<TriggerSettings>& trigger) {
    if (!trigger)
        return 0;
    const std::optional<TriggerPoint> point =
        find_trigger(counts, *trigger, source_scale(*trigger, panel));
    return point ? point->shift : 0;
}

FrameMask frame_mask(const FrameCounts& counts, const PanelSettings& panel,
                     const std::optional<TriggerSettings>& trigger, double tolerance, bool ch1,
                     bool ch2) {
    FrameMask m;
    m.panel = panel;
    m.trigger = trigger;
    std::optional<TriggerPoint> point;
    if (trigger)
        point = find_trigger(counts, *trigger, source_scale(*trigger, panel));
    m.aligned = !trigger || point.has_value();
    m.mask = make_mask(counts, point ? point->shift : 0, tolerance, ch1, ch2);
    return m;
}

std::string mask_mismatch(const FrameMask& m, const PanelSettings& panel) {
    std::string why;
    const auto channel = [&](int c, float scale, float mask_scale, const std::string& text,
                             const std::string& mask_text) {
        if (!m.mask.channels[static_cast<std::size_t>(c - 1)].on || scale == mask_scale)
            return;
        why += (why.empty() ? "" : ", ") + ("CH" + std::to_string(c)) + " at " + trimmed(text) +
               "/div, the mask at " + trimmed(mask_text) + "/div";
    };
    channel(1, panel.Ch1_scale, m.panel.Ch1_scale, panel.Ch1_vdiv_str, m.panel.Ch1_vdiv_str);
    channel(2, panel.Ch2_scale, m.panel.Ch2_scale, panel.Ch2_vdiv_str, m.panel.Ch2_vdiv_str);
    return why;
}

MaskVerdict hold_to_mask(const std::shared_ptr<const FrameMask>& mask, const Frame& shown) {
    MaskVerdict v;
    v.mask = mask;
    const Frame& frame = shown.as_received();
    if (frame.reply() != Frame::Reply::Whole)
        v.untested =
            frame.reply() == Frame::Reply::Empty ? "nothing came" : "the frame was cut short";
    else if (!frame.trigger)
        v.untested = "the trigger is off";
    else if (!frame.trigger->point)
        v.untested = "the frame did not trigger";
    else if (!aligns_alike(frame.trigger->settings, mask->trigger))
        v.untested = "the frame was aligned by another trigger than the mask";
    else if (std::string why = mask_mismatch(*mask, frame.panel); !why.empty())
        v.untested = why;
    if (!v.tested())
        return v;
    v.shift = frame.trigger->point->shift;
    v.test = test_mask(mask->mask, frame.raw, v.shift);
    return v;
}

std::string mask_counts_text(const MaskCounts& c, bool trigger_on) {
    const bool any_tested = c.passed + c.failed > 0;
    std::string text = "Mask: ";
    if (any_tested)
        text += count_text(c.passed, "passed") + ", " + count_text(c.failed, "failed");
    if (!trigger_on)
        return text + (any_tested ? "; " : "") + "not tested while the trigger is off";
    if (c.untested > 0) {
        text += (any_tested ? ", " : "") + count_text(c.untested, "not tested");
        if (!c.why_untested.empty())
            text += " (" + c.why_untested + ")";
    } else if (!any_tested) {
        text += "no frame yet";
    }
    return text;
}

std::string mask_state_text(const MaskChoice& c, const MaskCounts& counts, bool trigger_on) {
    const std::string channels = c.ch1 && c.ch2 ? "CH1 and CH2" : c.ch1 ? "CH1" : "CH2";
    return "Mask from " + c.name + " on " + channels + ", " +
           QString::number(c.tolerance).toStdString() + " div either side. " +
           mask_counts_text(counts, trigger_on);
}

void MaskWatch::set(std::optional<MaskChoice> choice) {
    choice_ = std::move(choice);
    mask_.reset();
    counts_ = {};
}

std::shared_ptr<const FrameMask> MaskWatch::mask(const std::optional<TriggerSettings>& trigger) {
    if (!choice_)
        return nullptr;
    if (!mask_ || !aligns_alike(mask_->trigger, trigger))
        mask_ = std::make_shared<const FrameMask>(frame_mask(choice_->counts, choice_->panel,
                                                             trigger, choice_->tolerance,
                                                             choice_->ch1, choice_->ch2));
    return mask_;
}

std::optional<MaskVerdict> MaskWatch::take(const Frame& frame,
                                           const std::optional<TriggerSettings>& trigger) {
    const Frame& came = frame.as_received();
    if (!choice_ || !came.source.isEmpty() || came.reply() != Frame::Reply::Whole)
        return std::nullopt;
    MaskVerdict v = hold_to_mask(mask(trigger), frame);
    if (!v.tested()) {
        ++counts_.untested;
        counts_.why_untested = v.untested;
    } else if (v.failed()) {
        ++counts_.failed;
        counts_.last_outside = mask_outside_text(v.test);
    } else {
        ++counts_.passed;
    }
    return v;
}

} // namespace orvane
