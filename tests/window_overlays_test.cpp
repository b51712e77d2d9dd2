// The overlays in the window over runs of frames from the port: the mean shown, measured and
// saved while the history of what the port sent stays raw; the mean starting again when a
// setting changes; persistence dropped by a change; and the screen with every overlay turned off
// again pixel for pixel the saved pictures.

#include "core/analysis/measurements.h"
#include "core/files/waveform_lines.h"
#include "core/frame/frame_average.h"
#include "core/overlays/math_trace.h"
#include "core/panel/front_panel.h"
#include "instrument.h"
#include "support/frame_means.h"
#include "support/orvane_fixture.h"
#include "support/saved_pictures.h"
#include "window/analysis_windows.h"
#include "window/display_menu.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"
#include "window/screen_view.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>

#include <QScrollBar>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// Frames as the simulated instrument sends them at the start-up settings: its traces drift from
// one frame to the next, so that every mean differs from each frame in it.
std::string sim_frame(uint64_t n) {
    return sim::make_frame(sim::InstrumentState{}, n);
}

std::vector<int> shown_counts(const std::string& text) {
    std::vector<int> counts(2 * kFramePairs);
    for (std::size_t i = 0; i < counts.size(); ++i)
        counts[i] = hex_group_value(text, static_cast<int>(4 * i + 1));
    return counts;
}

class WindowOverlays : public OrvaneFixture {
  protected:
    void tick(const std::string& reply) {
        port->received = reply;
        window->Timer1_Timer();
    }
};

TEST_F(WindowOverlays, AveragingShowsTheMeanOfTheLastFramesAndStartsAgainOnAChange) {
    start();
    window->overlays().set_average(4);
    std::deque<std::string> last;
    for (uint64_t n = 0; n < 7; ++n) {
        const std::string frame = sim_frame(n);
        last.push_back(frame);
        if (last.size() > 4)
            last.pop_front();
        tick(frame);
        ASSERT_EQ(shown_counts(window->Rx_data()), mean_counts(last)) << "after frame " << n;
        EXPECT_EQ(window->overlays().averaged(), static_cast<int>(last.size()));
    }
    // The history keeps the frame as the instrument sent it, not the mean shown.
    const HistoryModel& history = window->frame_tools->kept_frames->history();
    bool kept_raw = false;
    for (int row = 0; const HistoryEntry* e = history.entry(row); ++row)
        kept_raw = kept_raw || e->snapshot().Rx_data == sim_frame(6);
    EXPECT_TRUE(kept_raw);
    for (int row = 0; const HistoryEntry* e = history.entry(row); ++row)
        EXPECT_NE(e->snapshot().Rx_data, window->Rx_data()) << "row " << row;
    // A garbled reply is shown as it came and stays out of the mean.
    tick("12AB\r\n");
    EXPECT_EQ(window->Rx_data(), "12AB\r\n");
    last.push_back(sim_frame(7));
    last.pop_front();
    tick(sim_frame(7));
    EXPECT_EQ(shown_counts(window->Rx_data()), mean_counts(last));

    // Each kind of change starts the mean again from the first frame made under it alone. The
    // frame read right after the change was asked for before it, under the old settings, and
    // still joins the old mean.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"volts/div", [this] { Orvane::select(window->options(PanelGroup::Ch2_vdiv)[2]); }},
        {"coupling", [this] { Orvane::select(window->options(PanelGroup::Ch1_inmode)[2]); }},
        {"time base", [this] { Orvane::select(window->options(PanelGroup::Tbase)[6]); }},
        {"display mode", [this] { Orvane::select(window->control<QRadioButton>("Mode_CH1")); }},
    };
    uint64_t n = 20;
    for (const auto& [name, change] : changes) {
        tick(sim_frame(n++));
        const int before = window->overlays().averaged();
        change();
        tick(sim_frame(n++));
        EXPECT_EQ(window->overlays().averaged(), std::min(before + 1, 4)) << name;
        tick(sim_frame(n));
        EXPECT_EQ(window->Rx_data(), sim_frame(n)) << name;
        EXPECT_EQ(window->overlays().averaged(), 1) << name;
        ++n;
    }
    // A trace moved changes nothing of the samples: the mean goes on.
    window->control<QScrollBar>("Vposch1")->setValue(260);
    tick(sim_frame(n));
    EXPECT_EQ(window->overlays().averaged(), 2);
}

TEST_F(WindowOverlays, TheMeanIsWhatIsSavedAndTheTooltipSaysSo) {
    start();
    window->overlays().set_average(2);
    window->describe_screen();
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains("Averaging: 2 frames"));
    tick(sim_frame(0));
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains(
        "Averaging: 2 frames (1 so far)"));
    tick(sim_frame(1));
    EXPECT_FALSE(window->control<ScreenView>("screen")->toolTip().contains("so far"));
    const std::string shown = window->Rx_data();
    ASSERT_NE(shown, sim_frame(1));
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("mean.txt"));
    };
    window->Save_data_Click();
    const std::string file = read_file("mean.txt");
    EXPECT_EQ(file.substr(file.rfind("\r\n", file.size() - 3) + 2), shown + "\r\n");
    // Loaded back it is shown as saved, not averaged with what came before.
    window->Load_data_Click();
    EXPECT_EQ(window->Rx_data(), shown);
    EXPECT_EQ(window->overlays().averaged(), 0);
}

TEST_F(WindowOverlays, EveryOverlayOffAgainLeavesTheSavedPictures) {
    start();
    // The saved picture has no readouts: a click on the screen hides them.
    window->screen_Click();
    // With them on, frames come and go ...
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("ref.txt"));
    };
    tick(sim_frame(3));
    window->Save_data_Click();
    DisplayChoices on;
    on.reference = path("ref.txt");
    on.math = MathOp::Ch1MinusCh2;
    on.average = 8;
    on.persistence = PersistenceDepth{0, true};
    ASSERT_EQ(window->overlays().choose(on), "");
    for (uint64_t n = 0; n < 5; ++n)
        tick(sim_frame(n));
    EXPECT_FALSE(window->screen.image() == QImage(saved_picture("ratio1_traces.png")));
    // ... and once they are off, nothing of them is left.
    ASSERT_EQ(window->overlays().choose(DisplayChoices{}), "");
    window->describe_screen();
    EXPECT_FALSE(window->overlays().any());
    tick(saved_pictures_frame());
    const QImage want(saved_picture("ratio1_traces.png"));
    ASSERT_FALSE(want.isNull());
    EXPECT_TRUE(window->screen.image().convertToFormat(QImage::Format_RGB32) ==
                want.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(
        window->control<ScreenView>("screen")->toolTip().contains("Drawn with the live frame"));
}

// Without readouts, so that the picture is the graticule and the traces alone.
TEST_F(WindowOverlays, PersistenceDrawsTheFramesBeforeAndDropsThemOnAChange) {
    start();
    window->screen_Click();
    window->overlays().set_persistence(PersistenceDepth{2, false});
    for (uint64_t n = 0; n < 4; ++n)
        tick(sim_frame(n));
    // Frames 1 and 2 under frame 3: a pixel lit by frame 2 alone is the dimmer green.
    const FrameRows old_rows = decode_frame(sim_frame(1));
    const FrameRows young = decode_frame(sim_frame(2));
    const FrameRows live = decode_frame(sim_frame(3));
    const int pos = window->control<QScrollBar>("Vposch1")->value();
    const int pos2 = window->control<QScrollBar>("Vposch2")->value();
    // Away from every other trace, the graticule's lines and its centre ticks.
    const auto clear_of = [](int y, int other) { return std::abs(y - other) > 3; };
    bool seen = false;
    for (int x = 60; x < 500 && !seen; ++x) {
        const auto k = static_cast<std::size_t>(x);
        const int y = pos + young.ch1[k];
        bool apart = clear_of(y, pos + live.ch1[k]) && clear_of(y, pos + old_rows.ch1[k]);
        for (const FrameRows* f : {&old_rows, &young, &live})
            apart = apart && clear_of(y, pos2 + f->ch2[k]);
        if (apart && y > 8 && y < 400 && (y - 6) % 50 > 2 && (y - 6) % 50 < 48 &&
            std::abs(y - 206) > 6 && std::abs(x - 257) > 6 && (x - 7) % 50 > 1 &&
            (x - 7) % 50 < 49) {
            EXPECT_EQ(window->screen.image().pixel(x, y), qRgb(0, 115, 0)) << x << "," << y;
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    // Any change of setting or position drops what was kept: the newest frame is then alone.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"volts/div", [this] { Orvane::select(window->options(PanelGroup::Ch1_vdiv)[3]); }},
        {"position", [this] { window->control<QScrollBar>("Vposch2")->setValue(350); }},
        {"display mode", [this] { Orvane::select(window->control<QRadioButton>("Mode_CH2")); }},
    };
    for (const auto& [name, change] : changes) {
        tick(sim_frame(10));
        tick(sim_frame(11));
        EXPECT_EQ(window->overlays().persisted(), 2) << name;
        change();
        tick(sim_frame(12));
        EXPECT_EQ(window->overlays().persisted(), 1) << name;
    }
    window->overlays().clear_persistence();
    EXPECT_EQ(window->overlays().persisted(), 0);
}

// Each entry of the Display menu sets what its command-line twin sets, marks it, and redraws the
// shown frame at once, also while acquisition stands still.
TEST_F(WindowOverlays, TheDisplayMenuSetsMarksAndRedraws) {
    start();
    window->One_shoot_Click();
    tick(sim_frame(0));
    DisplayMenu& menu = *window->frame_tools->display;
    EXPECT_EQ(menu.menu->title(), "&Display");
    EXPECT_TRUE(menu.math[0]->isChecked());
    EXPECT_TRUE(menu.average[0]->isChecked());
    EXPECT_TRUE(menu.persistence[0]->isChecked());
    EXPECT_FALSE(menu.clear_reference->isEnabled());

    const QImage before = window->screen.image();
    menu.math[2]->trigger(); // CH1 - CH2
    EXPECT_EQ(window->overlays().choices().math, MathOp::Ch1MinusCh2);
    EXPECT_TRUE(menu.math[2]->isChecked());
    EXPECT_FALSE(menu.math[0]->isChecked());
    EXPECT_FALSE(window->screen.image() == before);
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains("Math: CH1 - CH2"));
    menu.math[0]->trigger();
    EXPECT_FALSE(window->overlays().choices().math);
    EXPECT_TRUE(window->screen.image() == before);

    menu.average[4]->trigger();
    EXPECT_EQ(window->overlays().choices().average, 16);
    menu.persistence.back()->trigger();
    EXPECT_TRUE(window->overlays().choices().persistence->unlimited);
    EXPECT_TRUE(menu.clear_persistence->isEnabled());
    tick(sim_frame(1));
    tick(sim_frame(2));
    menu.clear_persistence->trigger();
    EXPECT_EQ(window->overlays().persisted(), 0);

    // A reference from a file, named in the menu; one that cannot be read is said so.
    WaveformSnapshot file = window->waveform_snapshot();
    file.Rx_data = sim_frame(40);
    put_file(path("good.txt"), waveform_file_text(file));
    put_file(path("bad.txt"), "5\r\n");
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("bad.txt"));
    };
    menu.load_reference->trigger();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("Could not load " + path("bad.txt").toStdString() +
                               " as the reference: it ends after line 1"),
              std::string::npos)
        << messages[0];
    EXPECT_FALSE(window->overlays().reference());
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("good.txt"));
    };
    menu.load_reference->trigger();
    ASSERT_TRUE(window->overlays().reference());
    EXPECT_EQ(menu.clear_reference->text(), "Clear reference (good.txt)");
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains("Reference: good.txt"));
    menu.clear_reference->trigger();
    EXPECT_FALSE(window->overlays().reference());
    // The shown frame as the reference: drawn exactly under itself.
    menu.set_reference->trigger();
    ASSERT_TRUE(window->overlays().reference());
    EXPECT_EQ(window->overlays().reference()->rows.ch1, window->shown_frame().rows.ch1);
    EXPECT_TRUE(menu.clear_reference->text().startsWith("Clear reference (frame of "));
}

// The math trace is measured in a column of its own and exported as a last column; without it
// the window and the file are as they were.
TEST_F(WindowOverlays, MathIsMeasuredAndExported) {
    start();
    tick(sim_frame(0));
    FrameTools& tools = *window->frame_tools;
    tools.measurements->trigger();
    MeasurementsWindow& m = *tools.measurements_window();
    EXPECT_FALSE(m.shows_math());
    // The window grows to show the column whole, and shrinks back without it.
    const QTableWidget& table = *m.table();
    const auto shows_every_column = [&] {
        QApplication::processEvents();
        return table.viewport()->width() >= table.horizontalHeader()->length();
    };
    const int width_without = m.width();
    tools.display->math[1]->trigger(); // CH1 + CH2
    tick(sim_frame(1));
    EXPECT_TRUE(m.shows_math());
    EXPECT_EQ(m.math_heading(), "Math: CH1 + CH2");
    EXPECT_TRUE(shows_every_column());
    const int width_with = m.width();
    EXPECT_GT(width_with, width_without);
    const FrameSamples f = window->shown_frame().samples();
    const MathSamples sum = math_samples(f, MathOp::Ch1PlusCh2);
    const Measurements want = measure_volts(sum.drawn_volts(), f.Tbase_scale, sum.clipped);
    EXPECT_EQ(m.value(3, 0).toStdString(), volts_text(want.peak_to_peak));
    EXPECT_NE(m.value(3, 0), m.value(1, 0));

    tools.choose_save = [this](QWidget*, const SaveRequest&) {
        return std::optional<QString>(path("samples.csv"));
    };
    tools.export_samples->trigger();
    EXPECT_NE(read_file("samples.csv").find(",ch1_v,ch2_v,math_v\r\n"), std::string::npos);
    tools.display->math[0]->trigger();
    tick(sim_frame(2));
    EXPECT_FALSE(m.shows_math());
    EXPECT_TRUE(shows_every_column());
    EXPECT_LT(m.width(), width_with);
    tools.export_samples->trigger();
    EXPECT_EQ(read_file("samples.csv").find("math"), std::string::npos);
}

TEST_F(WindowOverlays, AReferenceThatCannotBeReadChangesNothing) {
    start();
    put_file(path("short.txt"), "5\r\nG\r\n");
    DisplayChoices c;
    c.reference = path("short.txt");
    c.math = MathOp::MinusCh1;
    EXPECT_EQ(window->overlays().choose(c),
              "it ends after line 2, and a waveform file has 54 lines");
    EXPECT_FALSE(window->overlays().any());
}

} // namespace
} // namespace orvane::testing
