// The overlays in the window over runs of frames from the port: the mean shown, measured and
// saved while the history of what the port sent stays raw; the mean starting again when a
// setting changes; persistence dropped by a change; and the screen with every overlay turned off
// again pixel for pixel the saved pictures.

#include "core/frame_average.h"
#include "core/front_panel.h"
#include "instrument.h"
#include "support/orvane_fixture.h"
#include "support/saved_pictures.h"
#include "window/screen_view.h"

#include <QScrollBar>

#include <gtest/gtest.h>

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

// The mean of the frames given, worked out sample by sample from their hex digits.
std::vector<int> mean_counts(const std::deque<std::string>& frames) {
    std::vector<int> mean(2 * kFramePairs);
    for (std::size_t i = 0; i < mean.size(); ++i) {
        double sum = 0;
        for (const std::string& f : frames)
            sum += std::stoi(f.substr(4 * i, 4), nullptr, 16);
        mean[i] = static_cast<int>(std::nearbyint(sum / static_cast<double>(frames.size())));
    }
    return mean;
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
    window->overlays.set_average(4);
    std::deque<std::string> last;
    for (uint64_t n = 0; n < 7; ++n) {
        const std::string frame = sim_frame(n);
        last.push_back(frame);
        if (last.size() > 4)
            last.pop_front();
        tick(frame);
        ASSERT_EQ(shown_counts(window->Rx_data), mean_counts(last)) << "after frame " << n;
        EXPECT_EQ(window->overlays.averaged(), static_cast<int>(last.size()));
    }
    // A garbled reply is shown as it came and stays out of the mean.
    tick("12AB\r\n");
    EXPECT_EQ(window->Rx_data, "12AB\r\n");
    last.push_back(sim_frame(7));
    last.pop_front();
    tick(sim_frame(7));
    EXPECT_EQ(shown_counts(window->Rx_data), mean_counts(last));

    // Each kind of change starts the mean again from the next frame alone.
    const std::vector<std::pair<const char*, std::function<void()>>> changes{
        {"volts/div", [this] { Orvane::select(window->options(PanelGroup::Ch2_vdiv)[2]); }},
        {"coupling", [this] { Orvane::select(window->options(PanelGroup::Ch1_inmode)[2]); }},
        {"time base", [this] { Orvane::select(window->options(PanelGroup::Tbase)[6]); }},
        {"display mode", [this] { Orvane::select(window->control<QRadioButton>("Mode_CH1")); }},
    };
    uint64_t n = 20;
    for (const auto& [name, change] : changes) {
        tick(sim_frame(n++));
        change();
        tick(sim_frame(n));
        EXPECT_EQ(window->Rx_data, sim_frame(n)) << name;
        EXPECT_EQ(window->overlays.averaged(), 1) << name;
        ++n;
    }
    // A trace moved changes nothing of the samples: the mean goes on.
    window->control<QScrollBar>("Vposch1")->setValue(260);
    tick(sim_frame(n));
    EXPECT_EQ(window->overlays.averaged(), 2);
}

TEST_F(WindowOverlays, TheMeanIsWhatIsSavedAndTheTooltipSaysSo) {
    start();
    window->overlays.set_average(2);
    window->describe_screen();
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains("Averaging: 2 frames"));
    tick(sim_frame(0));
    EXPECT_TRUE(window->control<ScreenView>("screen")->toolTip().contains(
        "Averaging: 2 frames (1 so far)"));
    tick(sim_frame(1));
    EXPECT_FALSE(window->control<ScreenView>("screen")->toolTip().contains("so far"));
    const std::string shown = window->Rx_data;
    ASSERT_NE(shown, sim_frame(1));
    window->CommonDialog1.chooser = [this](QWidget*, const QString&, const QString&) {
        return std::optional<QString>(path("mean.txt"));
    };
    window->Save_data_Click();
    const std::string file = read_file("mean.txt");
    EXPECT_EQ(file.substr(file.rfind("\r\n", file.size() - 3) + 2), shown + "\r\n");
    // Loaded back it is shown as saved, not averaged with what came before.
    window->Load_data_Click();
    EXPECT_EQ(window->Rx_data, shown);
    EXPECT_EQ(window->overlays.averaged(), 0);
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
    ASSERT_EQ(window->overlays.choose(on), "");
    for (uint64_t n = 0; n < 5; ++n)
        tick(sim_frame(n));
    EXPECT_FALSE(window->screen.image() == QImage(saved_picture("ratio1_traces.png")));
    // ... and once they are off, nothing of them is left.
    ASSERT_EQ(window->overlays.choose(DisplayChoices{}), "");
    window->describe_screen();
    EXPECT_FALSE(window->overlays.any());
    tick(saved_pictures_frame());
    const QImage want(saved_picture("ratio1_traces.png"));
    ASSERT_FALSE(want.isNull());
    EXPECT_TRUE(window->screen.image().convertToFormat(QImage::Format_RGB32) ==
                want.convertToFormat(QImage::Format_RGB32));
    EXPECT_FALSE(window->control<ScreenView>("screen")->toolTip().contains("besides"));
}

// Without readouts, so that the picture is the graticule and the traces alone.
TEST_F(WindowOverlays, PersistenceDrawsTheFramesBeforeAndDropsThemOnAChange) {
    start();
    window->screen_Click();
    window->overlays.set_persistence(PersistenceDepth{2, false});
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
        EXPECT_EQ(window->overlays.persisted(), 2) << name;
        change();
        tick(sim_frame(12));
        EXPECT_EQ(window->overlays.persisted(), 1) << name;
    }
    window->overlays.clear_persistence();
    EXPECT_EQ(window->overlays.persisted(), 0);
}

TEST_F(WindowOverlays, AReferenceThatCannotBeReadChangesNothing) {
    start();
    put_file(path("short.txt"), "5\r\nG\r\n");
    DisplayChoices c;
    c.reference = path("short.txt");
    c.math = MathOp::MinusCh1;
    EXPECT_EQ(window->overlays.choose(c), "it ends after line 2, and a waveform file has 54 lines");
    EXPECT_FALSE(window->overlays.any());
}

} // namespace
} // namespace orvane::testing
