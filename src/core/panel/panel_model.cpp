#include "core/panel/panel_model.h"

namespace orvane {

namespace {

constexpr int kModeCh1 = 0, kModeAlt = 1, kModeCh2 = 2;

std::size_t at(PanelGroup g) {
    return static_cast<std::size_t>(g);
}

std::optional<int> mode_row(DisplayMode mode) {
    if (mode == DisplayMode::None)
        return std::nullopt;
    return static_cast<int>(mode) - 1;
}

// What differs between the channels' handlers: their groups, the fields they store into and the
// command column of the tables.
struct ChannelRow {
    PanelGroup vdiv, inmode;
    std::string PanelSettings::*vdiv_str;
    float PanelSettings::*scale;
    std::string PanelSettings::*vdiv_cmd;
    std::string PanelSettings::*inmode_cmd;
    char VdivRow::*vdiv_key;
    char InmodeRow::*inmode_key;
};
constexpr ChannelRow kChannels[] = {
    {PanelGroup::Ch1_vdiv, PanelGroup::Ch1_inmode, &PanelSettings::Ch1_vdiv_str,
     &PanelSettings::Ch1_scale, &PanelSettings::Ch1_vdiv_cmd, &PanelSettings::Ch1_inmode_cmd,
     &VdivRow::ch1_cmd, &InmodeRow::ch1_cmd},
    {PanelGroup::Ch2_vdiv, PanelGroup::Ch2_inmode, &PanelSettings::Ch2_vdiv_str,
     &PanelSettings::Ch2_scale, &PanelSettings::Ch2_vdiv_cmd, &PanelSettings::Ch2_inmode_cmd,
     &VdivRow::ch2_cmd, &InmodeRow::ch2_cmd},
};

std::string one(char c) {
    return std::string(1, c);
}

} // namespace

std::string_view panel_option_name(PanelGroup group, int row) {
    constexpr std::string_view modes[] = {"Mode_CH1", "Mode_ALT", "Mode_CH2"};
    const auto r = static_cast<std::size_t>(row);
    switch (group) {
    case PanelGroup::Mode:
        return modes[r];
    case PanelGroup::Ch1_vdiv:
        return kVdivRows.at(r).ch1_name;
    case PanelGroup::Ch2_vdiv:
        return kVdivRows.at(r).ch2_name;
    case PanelGroup::Ch1_inmode:
        return kInmodeRows.at(r).ch1_name;
    case PanelGroup::Ch2_inmode:
        return kInmodeRows.at(r).ch2_name;
    case PanelGroup::Tbase:
        return kTbaseRows.at(r).name;
    }
    return {};
}

std::optional<PanelOption> panel_option_named(std::string_view name) {
    for (std::size_t g = 0; g < kPanelGroupCount; ++g)
        for (std::size_t r = 0; r < kPanelGroupSizes[g]; ++r) {
            const PanelOption o{static_cast<PanelGroup>(g), static_cast<int>(r)};
            if (panel_option_name(o.group, o.row) == name)
                return o;
        }
    return std::nullopt;
}

PanelModel::PanelModel(const PanelSettings& settings, const PanelSelection& selection)
    : settings_(settings) {
    selected_[at(PanelGroup::Mode)] = mode_row(selection.mode);
    selected_[at(PanelGroup::Tbase)] = selection.tbase;
}

std::optional<int> PanelModel::selected(PanelGroup group) const {
    return selected_[at(group)];
}

PanelSelection PanelModel::selection() const {
    PanelSelection s;
    if (const std::optional<int> mode = selected(PanelGroup::Mode))
        s.mode = static_cast<DisplayMode>(*mode + 1);
    s.tbase = selected(PanelGroup::Tbase);
    return s;
}

PanelEffect PanelModel::select(PanelGroup group, int row) {
    PanelEffect effect;
    choose(group, row, effect);
    return effect;
}

void PanelModel::clear(PanelGroup group, int row) {
    if (selected_[at(group)] == row)
        selected_[at(group)].reset();
}

// Only a change of selection runs the option's handler, and a handler may select in another
// group, whose handler then runs inside it.
void PanelModel::choose(PanelGroup group, int row, PanelEffect& effect) {
    if (selected_[at(group)] == row)
        return;
    selected_[at(group)] = row;
    run_handler(group, row, effect);
}

void PanelModel::run_handler(PanelGroup group, int row, PanelEffect& effect) {
    const auto r = static_cast<std::size_t>(row);
    switch (group) {
    case PanelGroup::Mode:
        mode_chosen(row, effect);
        return;
    case PanelGroup::Tbase:
        tbase_chosen(row, effect);
        return;
    case PanelGroup::Ch1_vdiv:
    case PanelGroup::Ch2_vdiv: {
        const ChannelRow& c = kChannels[group == PanelGroup::Ch1_vdiv ? 0 : 1];
        const VdivRow& v = kVdivRows.at(r);
        settings_.*c.vdiv_str = v.label;
        settings_.*c.scale = v.scale;
        settings_.*c.vdiv_cmd = one(v.*c.vdiv_key);
        effect.sent.push_back(settings_.*c.vdiv_cmd);
        return;
    }
    case PanelGroup::Ch1_inmode:
    case PanelGroup::Ch2_inmode: {
        const ChannelRow& c = kChannels[group == PanelGroup::Ch1_inmode ? 0 : 1];
        settings_.*c.inmode_cmd = one(kInmodeRows.at(r).*c.inmode_key);
        effect.sent.push_back(settings_.*c.inmode_cmd);
        return;
    }
    }
}

// At 500 us/div the instrument shows one channel, named by the command; ALT gives way to CH1.
void PanelModel::tbase_chosen(int row, PanelEffect& effect) {
    const TbaseRow& r = kTbaseRows.at(static_cast<std::size_t>(row));
    settings_.Tbase_str = r.label;
    settings_.Tbase_scale = r.scale;
    char cmd = r.cmd;
    if (row == kTime0500us) {
        cmd = kFastTbaseCh2;
        const std::optional<int> mode = selected(PanelGroup::Mode);
        if (mode == kModeAlt || mode == kModeCh1) {
            choose(PanelGroup::Mode, kModeCh1, effect);
            cmd = kFastTbaseCh1;
        }
    }
    settings_.Tbase_cmd = one(cmd);
    effect.sent.push_back(settings_.Tbase_cmd);
    settings_.Tbase_interval = static_cast<int16_t>(r.interval_ms);
    effect.interval_set = true;
}

// The display mode tells the instrument nothing, except at 500 us/div, where the time-base
// command names the channel. Both channels cannot be shown there: ALT moves the time base to
// 1 ms/div, whose command then goes out twice, once from ALT and once from its own selection.
void PanelModel::mode_chosen(int row, PanelEffect& effect) {
    const bool fast = selected(PanelGroup::Tbase) == kTime0500us;
    switch (row) {
    case kModeCh1:
        settings_.Disp_cmd = one(kDispCh1);
        if (fast)
            effect.sent.push_back(one(kFastTbaseCh1));
        return;
    case kModeCh2:
        settings_.Disp_cmd = one(kDispCh2);
        if (fast)
            effect.sent.push_back(one(kFastTbaseCh2));
        return;
    default:
        settings_.Disp_cmd = one(kDispAlt);
        if (fast) {
            settings_.Disp_cmd = one(kDispCh1);
            tbase_chosen(kTime0001ms, effect);
            choose(PanelGroup::Tbase, kTime0001ms, effect);
        }
        return;
    }
}

PanelEffect PanelModel::load(const WaveformSnapshot& file) {
    PanelEffect effect;
    const int16_t interval = settings_.Tbase_interval;
    settings_ = file.panel;
    settings_.Tbase_interval = interval;
    std::size_t line = 0;
    for (std::size_t g = 0; g < kPanelGroupCount; ++g)
        for (std::size_t row = 0; row < kPanelGroupSizes[g]; ++row, ++line) {
            const auto group = static_cast<PanelGroup>(g);
            if (file.options[line])
                choose(group, static_cast<int>(row), effect);
            else
                clear(group, static_cast<int>(row));
        }
    take_labels_and_scales(settings_, file.panel);
    return effect;
}

std::array<bool, kWaveformOptionCount> PanelModel::options() const {
    std::array<bool, kWaveformOptionCount> out{};
    std::size_t line = 0;
    for (std::size_t g = 0; g < kPanelGroupCount; ++g)
        for (std::size_t row = 0; row < kPanelGroupSizes[g]; ++row, ++line)
            out[line] = selected_[g] == static_cast<int>(row);
    return out;
}

// The front panel's own rules, over the two groups alone.
PanelSelection selection_after_load(PanelSelection before,
                                    const std::array<bool, kWaveformOptionCount>& options) {
    PanelModel panel({}, before);
    WaveformSnapshot file;
    file.options = options;
    (void)panel.load(file);
    return panel.selection();
}

} // namespace orvane
