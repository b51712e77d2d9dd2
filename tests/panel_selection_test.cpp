// The display mode and time base a load leaves selected, worked out from the file's lines alone
// (as --render does), held to what the window's Load really leaves after running the handlers.

#include "core/files/waveform_lines.h"
#include "core/panel/front_panel.h"
#include "core/panel/panel_model.h"
#include "core/panel/panel_selection.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/shown_selection.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <ostream>
#include <vector>

namespace orvane {

void PrintTo(const PanelSelection& s, std::ostream* os) {
    constexpr const char* names[] = {"no mode", "CH1", "ALT", "CH2"};
    *os << names[static_cast<int>(s.mode)] << " at "
        << (s.tbase ? kTbaseRows.at(static_cast<std::size_t>(*s.tbase)).name : "no time base");
}

namespace testing {
namespace {

constexpr int kTime0200ms = 8;
constexpr DisplayMode kNone = DisplayMode::None, kCh1 = DisplayMode::Ch1, kAlt = DisplayMode::Alt,
                      kCh2 = DisplayMode::Ch2;

// As the user would get there: the time base first, since 500 us/div takes ALT to CH1.
void bring_to(Orvane& w, PanelSelection s) {
    if (s.tbase)
        Orvane::select(w.options(PanelGroup::Tbase).at(static_cast<std::size_t>(*s.tbase)));
    else
        for (QRadioButton* o : w.options(PanelGroup::Tbase))
            Orvane::clear_selection(o);
    QRadioButton* const modes[] = {w.control<QRadioButton>("Mode_CH1"),
                                   w.control<QRadioButton>("Mode_ALT"),
                                   w.control<QRadioButton>("Mode_CH2")};
    if (s.mode == kNone)
        for (QRadioButton* o : modes)
            Orvane::clear_selection(o);
    else
        Orvane::select(modes[static_cast<int>(s.mode) - 1]);
}

struct SelectionCase {
    const char* name;
    PanelSelection before;
    std::array<bool, 3> mode_lines; // Mode_CH1, Mode_ALT, Mode_CH2
    std::vector<int> tbase_lines;   // the time-base rows whose lines are true
    PanelSelection after;           // worked out by hand
};

void PrintTo(const SelectionCase& c, std::ostream* os) {
    *os << c.name;
}

const SelectionCase kCases[] = {
    // Over the selection a started window has, as --render assumes.
    {"AltAt500usGivesCh1",
     kStartupSelection,
     {false, true, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
    {"Ch1At500us", kStartupSelection, {true, false, false}, {kTime0500us}, {kCh1, kTime0500us}},
    {"Ch2At500usStaysCh2",
     kStartupSelection,
     {false, false, true},
     {kTime0500us},
     {kCh2, kTime0500us}},
    {"Ch1AndAltAt500usGivesCh1",
     kStartupSelection,
     {true, true, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
    {"AltAndCh2At500usStaysCh2",
     kStartupSelection,
     {false, true, true},
     {kTime0500us},
     {kCh2, kTime0500us}},
    {"Ch1AndCh2TheLaterStays",
     kStartupSelection,
     {true, false, true},
     {kTime0010ms},
     {kCh2, kTime0010ms}},
    {"NoModeLineTrue",
     kStartupSelection,
     {false, false, false},
     {kTime0010ms},
     {kNone, kTime0010ms}},
    {"NoModeLineTrueAt500us",
     kStartupSelection,
     {false, false, false},
     {kTime0500us},
     {kNone, kTime0500us}},
    {"NoTimeBaseLineTrue", kStartupSelection, {false, true, false}, {}, {kAlt, std::nullopt}},
    {"AltAt1ms", kStartupSelection, {false, true, false}, {kTime0001ms}, {kAlt, kTime0001ms}},
    // 500 us/div acts under ALT before the later time-base line is selected.
    {"AltAt500usThen200msKeepsCh1",
     kStartupSelection,
     {false, true, false},
     {kTime0500us, kTime0200ms},
     {kCh1, kTime0200ms}},
    // The mode lines act on 500 us/div shown from before the load.
    {"AltOver500usMovesToItAndBack",
     {kCh1, kTime0500us},
     {false, true, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
    {"AltAt1msOver500us",
     {kCh1, kTime0500us},
     {false, true, false},
     {kTime0001ms},
     {kAlt, kTime0001ms}},
    // ALT moved the time base to 1 ms/div, and the file's false 1 ms line clears it.
    {"AltWithNoTimeBaseOver500us",
     {kCh1, kTime0500us},
     {false, true, false},
     {},
     {kAlt, std::nullopt}},
    {"SameAsShownChangesNothing",
     {kCh1, kTime0500us},
     {true, false, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
    {"Ch1OverCh2At500us",
     {kCh2, kTime0500us},
     {true, false, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
    {"AltAt10msOverCh2At500us",
     {kCh2, kTime0500us},
     {false, true, false},
     {kTime0010ms},
     {kAlt, kTime0010ms}},
    {"NoModeOverCh2At500us",
     {kCh2, kTime0500us},
     {false, false, false},
     {kTime0500us},
     {kNone, kTime0500us}},
    {"AltAt500usOverNothingSelected",
     {kNone, std::nullopt},
     {false, true, false},
     {kTime0500us},
     {kCh1, kTime0500us}},
};

class LoadSelection : public OrvaneFixture, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(LoadSelection, TheWindowEndsWhereTheLinesAloneSay) {
    const SelectionCase& c = GetParam();
    start();
    bring_to(*window, c.before);
    ASSERT_EQ(shown_selection(*window), c.before);

    // A file of the window's own state, with the row's mode and time-base lines.
    WaveformSnapshot s;
    s.panel = window->panel();
    const std::vector<QRadioButton*> options = window->waveform_options();
    for (std::size_t i = 0; i < options.size(); ++i)
        s.options[i] = options[i]->isChecked();
    for (std::size_t i = 0; i < 3; ++i)
        s.options[kWaveformModeOptions + i] = c.mode_lines[i];
    for (std::size_t i = 0; i < kTbaseRows.size(); ++i)
        s.options[kWaveformTbaseOptions + i] = false;
    for (int row : c.tbase_lines)
        s.options[kWaveformTbaseOptions + static_cast<std::size_t>(row)] = true;
    write_file("case.txt", waveform_file_text(s));
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("case.txt"));
    };
    window->Load_data_Click();
    ASSERT_TRUE(messages.empty()) << messages.front();

    EXPECT_EQ(shown_selection(*window), selection_after_load(c.before, s.options));
    EXPECT_EQ(shown_selection(*window), c.after);
}

INSTANTIATE_TEST_SUITE_P(Files, LoadSelection, ::testing::ValuesIn(kCases), RowName());

} // namespace
} // namespace testing
} // namespace orvane
