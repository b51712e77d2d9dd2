// The front-panel handlers: what each option records and what it sends to the instrument.

#include "support/click_table.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"

#include <QRadioButton>

#include <map>
#include <sstream>
#include <vector>

namespace orvane::testing {
namespace {

class FrontPanel : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        start();
    }
    // Clicks an option as the user would and returns what went to the instrument.
    std::string click(const char* name) {
        port->sent.clear();
        QRadioButton* r = option(name);
        EXPECT_NE(r, nullptr) << name;
        if (r)
            r->click();
        return port->sent;
    }
};

struct VdivCase {
    const char* option;
    int channel;
    const char* sent;
    const char* label;
    float scale;
};

TEST_F(FrontPanel, EveryVoltsPerDivisionOptionRecordsItsRowAndSendsItsCharacter) {
    // Spelled out rather than read from the table, so a wrong row in the table shows.
    const VdivCase cases[] = {
        {"Ch1_0025mv", 1, "B", "25 mV", 0.0005f}, {"Ch1_0050mv", 1, "C", "50 mV", 0.001f},
        {"Ch1_0100mv", 1, "D", "100mV", 0.002f},  {"Ch1_0200mv", 1, "E", "200mV", 0.004f},
        {"Ch1_0500mv", 1, "F", "500mV", 0.01f},   {"Ch1_2000mv", 1, "H", "  2 V", 0.04f},
        {"Ch1_5000mv", 1, "I", "  5 V", 0.1f},    {"Ch1_1000mv", 1, "G", "  1 V", 0.02f},
        {"Ch2_0025mv", 2, "b", "25 mV", 0.0005f}, {"Ch2_0050mv", 2, "c", "50 mV", 0.001f},
        {"Ch2_0100mv", 2, "d", "100mV", 0.002f},  {"Ch2_0200mv", 2, "e", "200mV", 0.004f},
        {"Ch2_0500mv", 2, "f", "500mV", 0.01f},   {"Ch2_2000mv", 2, "h", "  2 V", 0.04f},
        {"Ch2_5000mv", 2, "i", "  5 V", 0.1f},    {"Ch2_1000mv", 2, "g", "  1 V", 0.02f},
    };
    for (const VdivCase& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string other_str =
            c.channel == 1 ? window->panel().Ch2_vdiv_str : window->panel().Ch1_vdiv_str;
        const std::string other_cmd =
            c.channel == 1 ? window->panel().Ch2_vdiv_cmd : window->panel().Ch1_vdiv_cmd;
        EXPECT_EQ(click(c.option), c.sent);
        const Orvane& w = *window;
        EXPECT_EQ(c.channel == 1 ? w.panel().Ch1_vdiv_str : w.panel().Ch2_vdiv_str, c.label);
        EXPECT_EQ(c.channel == 1 ? w.panel().Ch1_scale : w.panel().Ch2_scale, c.scale);
        EXPECT_EQ(c.channel == 1 ? w.panel().Ch1_vdiv_cmd : w.panel().Ch2_vdiv_cmd, c.sent);
        // The other channel keeps what it had.
        EXPECT_EQ(c.channel == 1 ? w.panel().Ch2_vdiv_str : w.panel().Ch1_vdiv_str, other_str);
        EXPECT_EQ(c.channel == 1 ? w.panel().Ch2_vdiv_cmd : w.panel().Ch1_vdiv_cmd, other_cmd);
        EXPECT_EQ(w.panel().Tbase_interval, 1000);
    }
}

TEST_F(FrontPanel, CouplingOptionsSendTheirCharacterAndTouchNothingElse) {
    const struct {
        const char* option;
        const char* sent;
        int channel;
    } cases[] = {{"Ch1_gnd", "W", 1}, {"Ch1_ac", "V", 1}, {"Ch1_dc", "U", 1},
                 {"Ch2_gnd", "w", 2}, {"Ch2_ac", "v", 2}, {"Ch2_dc", "u", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        const std::string ch1_before = window->panel().Ch1_inmode_cmd,
                          ch2_before = window->panel().Ch2_inmode_cmd;
        EXPECT_EQ(click(c.option), c.sent);
        EXPECT_EQ(c.channel == 1 ? window->panel().Ch1_inmode_cmd : window->panel().Ch2_inmode_cmd,
                  c.sent);
        EXPECT_EQ(c.channel == 1 ? window->panel().Ch2_inmode_cmd : window->panel().Ch1_inmode_cmd,
                  c.channel == 1 ? ch2_before : ch1_before);
        EXPECT_EQ(window->panel().Ch1_vdiv_str, "  1 V");
        EXPECT_EQ(window->panel().Tbase_cmd, "5");
    }
}

TEST_F(FrontPanel, TimeBaseOptionsSetLabelScaleCommandAndTheTimerInterval) {
    const struct {
        const char* option;
        const char* sent;
        const char* label;
        float scale;
        int interval;
    } cases[] = {
        {"Time_0001ms", "2", "1 mS", 0.00002f, 800},  {"Time_0002ms", "3", "2 mS", 0.00004f, 900},
        {"Time_0005ms", "4", "5 mS", 0.0001f, 1000},  {"Time_0020ms", "6", "20 mS", 0.0004f, 1000},
        {"Time_0050ms", "7", "50 mS", 0.001f, 1000},  {"Time_0100ms", "8", "100 mS", 0.002f, 1500},
        {"Time_0200ms", "9", "200 mS", 0.004f, 2500}, {"Time_0010ms", "5", "10 mS", 0.0002f, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        EXPECT_EQ(click(c.option), c.sent);
        EXPECT_EQ(window->panel().Tbase_str, c.label);
        EXPECT_EQ(window->panel().Tbase_scale, c.scale);
        EXPECT_EQ(window->panel().Tbase_cmd, c.sent);
        EXPECT_EQ(window->panel().Tbase_interval, c.interval);
        EXPECT_EQ(window->acquisition().timer().Interval(), c.interval);
        // The time base never starts or stops acquisition.
        EXPECT_TRUE(window->acquisition().timer().Enabled());
    }
}

// The display mode and the 500 us time base are tied: each row starts from the start-up state
// (ALT, 10 ms/div) and clicks its way to the situation it names.
struct CouplingCase {
    const char* name;
    std::vector<const char*> before;
    const char* click;
    const char* sent;
    const char* mode_after;
    const char* tbase_after;
    const char* disp_cmd;
    const char* tbase_cmd;
};

void PrintTo(const CouplingCase& c, std::ostream* os) {
    *os << c.name;
}

class ModeAndFastTimeBase : public FrontPanel,
                            public ::testing::WithParamInterface<CouplingCase> {};

TEST_P(ModeAndFastTimeBase, CouplingSendsExactlyThisInOrder) {
    const CouplingCase& c = GetParam();
    for (const char* name : c.before)
        click(name);
    EXPECT_EQ(click(c.click), c.sent);
    EXPECT_TRUE(option(c.mode_after)->isChecked());
    EXPECT_TRUE(option(c.tbase_after)->isChecked());
    EXPECT_EQ(window->panel().Disp_cmd, c.disp_cmd);
    EXPECT_EQ(window->panel().Tbase_cmd, c.tbase_cmd);
    const bool fast = std::string(c.tbase_after) == "Time_0500us";
    const bool alt_1ms = std::string(c.tbase_after) == "Time_0001ms";
    EXPECT_EQ(window->acquisition().timer().Interval(), fast || alt_1ms ? 800 : 1000);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ModeAndFastTimeBase,
    ::testing::Values(
        //           name                  before                       click          sent  mode after  tbase after    disp tbase
        CouplingCase{"alt_then_500us",     {},                          "Time_0500us", "00", "Mode_CH1", "Time_0500us", "<", "0"},
        CouplingCase{"ch1_then_500us",     {"Mode_CH1"},                "Time_0500us", "0",  "Mode_CH1", "Time_0500us", "<", "0"},
        CouplingCase{"ch2_then_500us",     {"Mode_CH2"},                "Time_0500us", "1",  "Mode_CH2", "Time_0500us", ">", "1"},
        CouplingCase{"500us_then_alt",     {"Time_0500us"},             "Mode_ALT",    "22", "Mode_ALT", "Time_0001ms", "<", "2"},
        CouplingCase{"500us_then_ch2",     {"Time_0500us"},             "Mode_CH2",    "1",  "Mode_CH2", "Time_0500us", ">", "0"},
        CouplingCase{"500us_ch2_then_ch1", {"Mode_CH2", "Time_0500us"}, "Mode_CH1",    "0",  "Mode_CH1", "Time_0500us", "<", "1"},
        CouplingCase{"slow_then_ch1",      {},                          "Mode_CH1",    "",   "Mode_CH1", "Time_0010ms", "<", "5"},
        CouplingCase{"slow_then_ch2",      {},                          "Mode_CH2",    "",   "Mode_CH2", "Time_0010ms", ">", "5"},
        CouplingCase{"slow_ch1_then_alt",  {"Mode_CH1"},                "Mode_ALT",    "",   "Mode_ALT", "Time_0010ms", "=", "5"}),
    RowName());
// clang-format on

// The recorded clicks again, through the window: from every selection of the display mode and
// time base that clicks reach from start-up (reached by clicking, as a user would), each option
// of the two groups sends and selects what the table says.
TEST_F(FrontPanel, TheRecordedClicksOfTheCoupledGroupsHoldThroughTheWindow) {
    const std::vector<ClickRow> table = click_table();
    const auto coupled = [](const std::string& option) {
        const auto o = option_named(option);
        return o && (o->first == PanelGroup::Mode || o->first == PanelGroup::Tbase);
    };
    // Each state's outcome per option, and the click path to each state.
    using State = std::pair<std::string, std::string>;
    std::map<std::pair<State, std::string>, const ClickRow*> outcome;
    for (const ClickRow& row : table)
        if (coupled(row.option))
            outcome[{{row.mode_before, row.tbase_before}, row.option}] = &row;
    const auto after = [](const ClickRow& row) {
        // The mode and time base the click left: fields 2 and 7 after the bytes.
        std::istringstream in(row.outcome.substr(row.outcome.find(" | ") + 3));
        std::string names[kPanelGroupCount];
        for (std::string& n : names)
            in >> n;
        return State{names[0], names[5]};
    };
    std::map<State, std::vector<std::string>> path{{{"Mode_ALT", "Time_0010ms"}, {}}};
    std::vector<State> todo{{"Mode_ALT", "Time_0010ms"}};
    while (!todo.empty()) {
        const State s = todo.back();
        todo.pop_back();
        for (const auto& [key, row] : outcome)
            if (key.first == s && path.emplace(after(*row), std::vector<std::string>{}).second) {
                path[after(*row)] = path[s];
                path[after(*row)].push_back(key.second);
                todo.push_back(after(*row));
            }
    }
    // Clicks reach every mode at every time base but ALT at 500 us/div.
    for (const char* mode : {"Mode_CH1", "Mode_ALT", "Mode_CH2"})
        for (const TbaseRow& t : kTbaseRows)
            EXPECT_EQ(path.count({mode, std::string(t.name)}),
                      std::string(mode) == "Mode_ALT" && t.name == "Time_0500us" ? 0u : 1u)
                << mode << " " << t.name;
    for (const auto& [state, steps] : path)
        for (const auto& [key, row] : outcome) {
            if (key.first != state)
                continue;
            SCOPED_TRACE(state.first + " " + state.second + " " + key.second);
            SetUp();
            for (const std::string& step : steps)
                option(step.c_str())->click();
            const std::string sent = click(key.second.c_str());
            std::array<std::string, kPanelGroupCount> names;
            for (std::size_t g = 0; g < kPanelGroupCount; ++g)
                names[g] = option_name(static_cast<PanelGroup>(g),
                                       window->panel_model().selected(static_cast<PanelGroup>(g)));
            for (std::size_t g = 0; g < kPanelGroupCount; ++g)
                if (names[g] != "none") {
                    EXPECT_TRUE(option(names[g].c_str())->isChecked()) << names[g];
                }
            const std::string want =
                row->outcome.substr(0, row->outcome.find(" | ", row->outcome.find(" | ") + 3));
            EXPECT_EQ(sent_and_selected(sent, names), want);
        }
}

TEST_F(FrontPanel, ClickingTheSelectedOptionAgainSendsNothing) {
    EXPECT_EQ(click("Ch1_1000mv"), "");
    EXPECT_EQ(click("Time_0010ms"), "");
}

TEST_F(FrontPanel, ClearingASelectionLeavesTheGroupEmptyAndRunsNoHandler) {
    port->sent.clear();
    Orvane::clear_selection(window->control<QRadioButton>("Ch1_1000mv"));
    EXPECT_EQ(port->sent, "");
    for (QRadioButton* r : window->options(PanelGroup::Ch1_vdiv))
        EXPECT_FALSE(r->isChecked());
    EXPECT_EQ(window->panel().Ch1_vdiv_str, "  1 V");
    // A later click selects normally and runs its handler.
    EXPECT_EQ(click("Ch1_1000mv"), "G");
    EXPECT_TRUE(window->control<QRadioButton>("Ch1_1000mv")->isChecked());
}

} // namespace
} // namespace orvane::testing
