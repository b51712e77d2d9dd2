// The front-panel option handlers: each hands its selection to the front panel's model, which
// records the setting, moves any other selection and says what to tell the instrument.

#include "core/panel/front_panel.h"
#include "window/orvane_form.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QRadioButton>

namespace orvane {

namespace {
constexpr PanelGroup kVdivGroups[] = {PanelGroup::Ch1_vdiv, PanelGroup::Ch2_vdiv};
constexpr PanelGroup kInmodeGroups[] = {PanelGroup::Ch1_inmode, PanelGroup::Ch2_inmode};
} // namespace

void Orvane::Vdiv_Click(int channel, int row) {
    act(model_.select(kVdivGroups[channel == 1 ? 0 : 1], row));
}

void Orvane::Inmode_Click(int channel, int row) {
    act(model_.select(kInmodeGroups[channel == 1 ? 0 : 1], row));
}

void Orvane::Tbase_Click(int row) {
    act(model_.select(PanelGroup::Tbase, row));
}

void Orvane::Time_0500us_Click() {
    act(model_.select(PanelGroup::Tbase, kTime0500us));
}

void Orvane::Mode_CH1_Click() {
    act(model_.select(PanelGroup::Mode, 0));
}

void Orvane::Mode_ALT_Click() {
    act(model_.select(PanelGroup::Mode, 1));
}

void Orvane::Mode_CH2_Click() {
    act(model_.select(PanelGroup::Mode, 2));
}

void Orvane::act(const PanelEffect& effect) {
    for (const std::string& command : effect.sent)
        acquisition_->port().Output(command);
    if (effect.interval_set)
        acquisition_->timer().setInterval(model_.settings().Tbase_interval);
    show_model();
}

void Orvane::show_model() {
    showing_model_ = true;
    for (std::size_t g = 0; g < kPanelGroupCount; ++g) {
        const auto group = static_cast<PanelGroup>(g);
        if (const std::optional<int> row = model_.selected(group))
            option_control(group, *row)->setChecked(true);
        else
            for (std::size_t r = 0; r < kPanelGroupSizes[g]; ++r)
                clear_selection(option_control(group, static_cast<int>(r)));
    }
    showing_model_ = false;
}

QRadioButton* Orvane::option_control(PanelGroup group, int row) const {
    return options_[static_cast<std::size_t>(group)].at(static_cast<std::size_t>(row));
}

} // namespace orvane
