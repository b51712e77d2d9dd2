// The front panel's model held to the clicks recorded from the window before it had one: every
// option from every selection of the display mode and time base, byte for byte and field for
// field; and a file's load, held to the selections the window's Load reached.

#include "core/panel/panel_model.h"
#include "core/panel/start_up.h"
#include "support/click_table.h"

#include <gtest/gtest.h>

namespace orvane::testing {
namespace {

// What the window's start-up selects, in its order, and the timer interval it leaves.
constexpr PanelOption kStartUpClicks[] = {
    {PanelGroup::Ch1_vdiv, kVdiv1000mv}, {PanelGroup::Ch2_vdiv, kVdiv1000mv},
    {PanelGroup::Ch1_inmode, kInmodeDc}, {PanelGroup::Ch2_inmode, kInmodeDc},
    {PanelGroup::Tbase, kTime0010ms},    {PanelGroup::Mode, 1},
};
PanelModel started() {
    PanelModel m;
    for (const PanelOption& o : kStartUpClicks)
        (void)m.select(o.group, o.row);
    return m;
}
constexpr int kStartedInterval = 1000;

std::optional<int> row_of(const std::string& name) {
    if (name == "none")
        return std::nullopt;
    return option_named(name)->second;
}

TEST(PanelModel, EveryRecordedClickSendsSelectsAndStoresWhatTheWindowDid) {
    const std::vector<ClickRow> table = click_table();
    ASSERT_FALSE(table.empty());
    const PanelModel start = started();
    for (const ClickRow& row : table) {
        SCOPED_TRACE(row.mode_before + " " + row.tbase_before + " " + row.option);
        PanelOptions selected;
        for (std::size_t g = 0; g < kPanelGroupCount; ++g)
            selected[g] = start.selected(static_cast<PanelGroup>(g));
        selected[static_cast<std::size_t>(PanelGroup::Mode)] = row_of(row.mode_before);
        selected[static_cast<std::size_t>(PanelGroup::Tbase)] = row_of(row.tbase_before);
        PanelModel m(start.settings(), selected);
        const auto option = option_named(row.option);
        ASSERT_TRUE(option);
        const PanelEffect effect = m.select(option->first, option->second);
        std::string sent;
        for (const std::string& command : effect.sent)
            sent += command;
        std::array<std::string, kPanelGroupCount> names;
        for (std::size_t g = 0; g < kPanelGroupCount; ++g)
            names[g] =
                option_name(static_cast<PanelGroup>(g), m.selected(static_cast<PanelGroup>(g)));
        EXPECT_EQ(
            outcome_text(sent, names, m.settings(),
                         effect.interval_set ? m.settings().Tbase_interval : kStartedInterval),
            row.outcome);
    }
}

TEST(PanelModel, StartUpSendsEachGroupsCommandOnceInOrder) {
    PanelModel m;
    std::string sent;
    for (const PanelOption& o : kStartUpClicks)
        for (const std::string& c : m.select(o.group, o.row).sent)
            sent += c;
    EXPECT_EQ(sent, "GgUu5");
    EXPECT_EQ(m.selection(), kStartupSelection);
    EXPECT_EQ(m.settings().Tbase_interval, 1000);
}

// A run without a window gets there in one call: the same writes, one command each, and the same
// model as the window's clicks leave.
TEST(PanelModel, TheStartUpOptionsAreTheWindowsClicks) {
    PanelModel m;
    const PanelEffect effect = select_start_up_options(m);
    EXPECT_EQ(effect.sent, (std::vector<std::string>{"G", "g", "U", "u", "5"}));
    EXPECT_TRUE(effect.interval_set);
    const PanelModel clicked = started();
    EXPECT_EQ(m.settings(), clicked.settings());
    EXPECT_EQ(m.options(), clicked.options());
}

// A file's commands are taken as they stand, its selections act in file order, and its labels
// and scales win over what the selections stored; the interval stays the window's.
TEST(PanelModel, LoadTakesTheFilesSettingsThenItsSelectionsThenItsLabels) {
    PanelModel m = started();
    WaveformSnapshot file;
    file.panel.Tbase_cmd = "x";
    file.panel.Ch1_vdiv_cmd = "y";
    file.panel.Disp_cmd = "z";
    file.panel.Ch1_vdiv_str = "odd";
    file.panel.Ch1_scale = 3.5f;
    file.panel.Tbase_str = "slow";
    file.panel.Tbase_scale = 0.25f;
    file.options[1] = true;      // ALT, already selected: nothing runs
    file.options[3 + 2] = true;  // Ch1_0100mv: runs, sends D
    file.options[25 + 0] = true; // Time_0500us under ALT: CH1, then "0" and "0"
    const PanelEffect effect = m.load(file);
    EXPECT_EQ(effect.sent, (std::vector<std::string>{"D", "0", "0"}));
    EXPECT_TRUE(effect.interval_set);
    const PanelSettings& p = m.settings();
    EXPECT_EQ(p.Ch1_vdiv_cmd, "D");
    EXPECT_EQ(p.Tbase_cmd, "0");
    EXPECT_EQ(p.Disp_cmd, "<");
    EXPECT_EQ(p.Ch2_vdiv_cmd, "");
    EXPECT_EQ(p.Ch1_vdiv_str, "odd");
    EXPECT_EQ(p.Ch1_scale, 3.5f);
    EXPECT_EQ(p.Tbase_str, "slow");
    EXPECT_EQ(p.Tbase_scale, 0.25f);
    EXPECT_EQ(p.Tbase_interval, 800);
    EXPECT_EQ(m.selection(), (PanelSelection{DisplayMode::Ch1, kTime0500us}));
    // The groups whose lines are all false are left with nothing selected.
    EXPECT_EQ(m.selected(PanelGroup::Ch2_vdiv), std::nullopt);
    std::array<bool, kWaveformOptionCount> want{};
    want[0] = want[3 + 2] = want[25] = true;
    EXPECT_EQ(m.options(), want);
}

} // namespace
} // namespace orvane::testing
