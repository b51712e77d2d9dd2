// The trigger against the simulated instrument on a pseudo-terminal: each frame it sends shown
// with its edge on the trigger column, means and persisted frames of aligned frames, and the
// modes that hold back or stop.

#include "core/analysis/measurements.h"
#include "core/frame/frame.h"
#include "core/frame/trigger.h"
#include "support/pty_window_fixture.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace orvane::testing {
namespace {

class PtyTrigger : public PtyWindowFixture {
  protected:
    // The window on a simulator that writes each frame at once, its timer stopped: the test runs
    // the cycle, so each read holds the whole reply to the request before.
    void start(const QStringList& sim_options = {}) {
        sim = start_sim(1, QStringList{"--no-pace"} + sim_options);
        make_window();
        ASSERT_TRUE(window->Form_Load());
        window->acquisition().timer().setEnabled(false);
        QObject::connect(window.get(), &Orvane::frame_shown, window.get(),
                         [this](const FramePtr& f) { shown.push_back(f); });
    }
    // Cycles until `whole` whole frames were shown (or three times as many cycles ran).
    void cycles(int whole) {
        int seen = 0;
        for (int n = 0; n < 3 * whole && seen < whole; ++n) {
            (void)run_events(8);
            const std::size_t before = shown.size();
            window->Timer1_Timer();
            if (shown.size() > before && shown.back()->reply() == Frame::Reply::Whole)
                ++seen;
        }
        ASSERT_EQ(seen, whole);
    }
    std::vector<FramePtr> whole_frames() const {
        std::vector<FramePtr> out;
        for (const FramePtr& f : shown)
            if (f->reply() == Frame::Reply::Whole)
                out.push_back(f);
        return out;
    }

    std::unique_ptr<SimProcess> sim;
    std::vector<FramePtr> shown;
};

// Where the drawn trace crosses the level nearest `column`: between the two drawn samples around
// it, by straight line, in the counts the shown rows were drawn from.
std::optional<double> drawn_crossing(const std::array<uint16_t, kFramePairs>& counts,
                                     DrawnColumns columns, double level, int column) {
    std::optional<double> nearest;
    for (int x = columns.first + 1; x <= columns.last; ++x) {
        const double a = counts[static_cast<size_t>(x - 1)], b = counts[static_cast<size_t>(x)];
        if (a < level && b >= level) {
            const double at = x - 1 + (level - a) / (b - a);
            if (!nearest || std::abs(at - column) < std::abs(*nearest - column))
                nearest = at;
        }
    }
    return nearest;
}

// 1000 frames at 10 ms/div, the simulator's signal moving 6.5 samples a frame: every frame
// triggers, and the trace drawn crosses the level within half a sample of the centre column.
TEST_F(PtyTrigger, EveryFrameStandsOnTheTriggerColumn) {
    start();
    window->overlays().set_trigger(TriggerSettings{});
    cycles(1000);
    const std::vector<FramePtr> frames = whole_frames();
    // On a loaded machine a read can catch a reply before its last characters are in; the next
    // read then holds those and the start of the next reply: whole in length, but no frame the
    // instrument sent. Only such a read, straight after one cut short, may fail to trigger.
    int spliced = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i]->reply() == Frame::Reply::Whole && !shown[i]->triggered()) {
            if (i > 0 && shown[i - 1]->reply() == Frame::Reply::CutShort)
                ++spliced;
            else
                ADD_FAILURE() << "frame " << i << " of the sine did not trigger";
        }
    int triggered = 0;
    double worst = 0, first_raw = -1, spread_lo = 1e9, spread_hi = -1e9;
    for (const FramePtr& f : frames) {
        if (!f->triggered())
            continue;
        ++triggered;
        const int shift = f->trigger->point->shift;
        // What is drawn is the frame as it came, moved: the rows of the moved counts.
        const auto moved = shifted(f->raw.ch1, shift, uint16_t{0});
        for (int x = f->columns.first; x <= f->columns.last; ++x)
            ASSERT_EQ(f->rows.ch1[static_cast<size_t>(x)],
                      sample_row(moved[static_cast<size_t>(x)]))
                << x;
        const auto at = drawn_crossing(moved, f->columns, 0x8000, 257);
        ASSERT_TRUE(at);
        worst = std::max(worst, std::abs(*at - 257));
        // Without the trigger the edge would have stood here.
        const auto raw = drawn_crossing(f->raw.ch1, {}, 0x8000, 257);
        ASSERT_TRUE(raw);
        if (first_raw < 0)
            first_raw = *raw;
        spread_lo = std::min(spread_lo, *raw);
        spread_hi = std::max(spread_hi, *raw);
    }
    EXPECT_EQ(triggered + spliced, static_cast<int>(frames.size()));
    EXPECT_LT(spliced, static_cast<int>(frames.size()) / 20);
    EXPECT_LE(worst, 0.5);
    // The frames did move under the trigger: their edges spread over most of a period.
    EXPECT_GT(spread_hi - spread_lo, 80);
    std::printf("[ figures  ] %d of %zu frames triggered, %d spliced reads; drawn crossing at "
                "most %.3f samples from the column; untriggered it spread over %.1f samples\n",
                triggered, frames.size(), spliced, worst, spread_hi - spread_lo);
    // The screen says so.
    EXPECT_TRUE(window->trigger_text().starts_with("Trigger CH1 rising at 0.00 V, Auto, triggered"))
        << window->trigger_text();
}

// A mean of aligned frames keeps the signal: CH1's sine over 16 frames and CH2's square over 32,
// each triggered on itself, against the frames as they came.
TEST_F(PtyTrigger, MeansOfAlignedFramesKeepThePeakToPeak) {
    start();
    const struct {
        TriggerSource source;
        double level;
        int depth;
        double kept;
    } cases[] = {{TriggerSource::Ch1, 0, 16, 0.99}, {TriggerSource::Ch2, 0.5, 32, 0.97}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.depth);
        const bool ch1 = c.source == TriggerSource::Ch1;
        // The share of the channel's peak-to-peak the mean keeps, after enough frames to fill it.
        const auto kept = [&](const std::optional<TriggerSettings>& trigger) {
            window->set_trigger(trigger);
            window->overlays().set_average(0);
            window->overlays().set_average(c.depth);
            shown.clear();
            cycles(c.depth + 4);
            const FramePtr mean = whole_frames().back();
            EXPECT_EQ(mean->averaged, c.depth);
            const FrameSamples m = mean->samples();
            const FrameSamples raw = mean->as_received().samples();
            if (trigger) {
                // The mean is drawn where its frames had samples, and no further.
                EXPECT_LE(mean->columns.first, 257);
                EXPECT_GE(mean->columns.last, 257);
            }
            return measure_channel(ch1 ? m.ch1 : m.ch2, m.Tbase_scale).peak_to_peak /
                   measure_channel(ch1 ? raw.ch1 : raw.ch2, raw.Tbase_scale).peak_to_peak;
        };
        TriggerSettings s;
        s.source = c.source;
        s.level = c.level;
        const double aligned = kept(s);
        const double rolling = kept(std::nullopt);
        EXPECT_GE(aligned, c.kept);
        std::printf("[ figures  ] average of %d, CH%d: %.2f %% of the peak-to-peak with the "
                    "trigger on CH%d, %.1f %% without\n",
                    c.depth, ch1 ? 1 : 2, 100 * aligned, ch1 ? 1 : 2, 100 * rolling);
    }
}

// Noise of 5 % of the screen's eight divisions on CH1, through the simulator's own option:
// with the hysteresis over the noise, each frame triggers on the rising edge, never the falling.
TEST_F(PtyTrigger, NoisyFramesTriggerOnTheirRisingEdge) {
    start({"--ch1-noise", "0.4"});
    TriggerSettings s;
    s.hysteresis = 1;
    window->overlays().set_trigger(s);
    cycles(60);
    for (const FramePtr& f : whole_frames()) {
        ASSERT_TRUE(f->triggered());
        // Rising: a division before the edge the signal is lower than a division after it.
        const int at = static_cast<int>(std::lround(f->trigger->point->crossing));
        const auto& c = f->raw.ch1;
        const auto mean_around = [&c](int from) {
            double sum = 0;
            for (int k = from; k < from + 10; ++k)
                sum += c[static_cast<size_t>(std::clamp(k, 3, 511))];
            return sum / 10;
        };
        EXPECT_LT(mean_around(at - 15), mean_around(at + 5));
    }
}

// Normal shows only triggered frames: with the level over the signal nothing is shown, and what
// came is kept marked; Auto shows it as it came, marked untriggered.
TEST_F(PtyTrigger, NormalHoldsBackWhatAutoShowsUntriggered) {
    start();
    TriggerSettings s;
    s.level = 3; // CH1 reaches 2 V
    s.mode = TriggerMode::Normal;
    window->overlays().set_trigger(s);
    const FramePtr before = window->shown_frame_ptr();
    std::vector<FramePtr> withheld;
    QObject::connect(&window->overlays().trigger_stage(), &TriggerStage::frame_withheld,
                     window.get(), [&withheld](const FramePtr& f) { withheld.push_back(f); });
    for (int n = 0; n < 40 && withheld.size() < 4; ++n) {
        (void)run_events(20);
        window->Timer1_Timer();
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(window->shown_frame_ptr(), before);
    ASSERT_GE(withheld.size(), 4u);
    // A read that came while the kernel was still moving the frame into the terminal's buffer
    // (a loaded machine) gets it cut short: no edge is looked for in that, and it is withheld
    // unmarked. The whole ones are marked untriggered.
    std::size_t whole = 0;
    for (const FramePtr& f : withheld) {
        if (f->reply() != Frame::Reply::Whole) {
            EXPECT_FALSE(f->trigger);
            continue;
        }
        ++whole;
        ASSERT_TRUE(f->trigger);
        EXPECT_FALSE(f->triggered());
    }
    EXPECT_GE(whole, 1u);
    EXPECT_EQ(window->overlays().trigger_stage().withheld(), static_cast<int>(withheld.size()));

    s.mode = TriggerMode::Auto;
    window->overlays().set_trigger(s);
    cycles(2);
    ASSERT_TRUE(shown.back()->trigger);
    EXPECT_FALSE(shown.back()->triggered());
    // As it came: every column drawn, the rows of its own counts.
    EXPECT_EQ(shown.back()->columns, DrawnColumns{});
    EXPECT_EQ(shown.back()->rows.ch1, frame_rows(shown.back()->raw).ch1);
    EXPECT_EQ(window->trigger_text(), "Trigger CH1 rising at 3.00 V, Auto, untriggered");
}

// Single stops at the first triggered frame as SS does: no request follows the one the cycle
// had written.
TEST_F(PtyTrigger, SingleStopsAtTheFirstTriggeredFrame) {
    start();
    TriggerSettings s;
    s.mode = TriggerMode::Single;
    window->overlays().set_trigger(s);
    window->acquisition().timer().setEnabled(true);
    ASSERT_TRUE(run_events(8000, [this] { return !shown.empty(); }));
    EXPECT_TRUE(shown.back()->triggered());
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    EXPECT_FALSE(window->acquisition().timer().Enabled());
    const auto requests = [this] {
        const auto bytes = sim->received();
        return std::count_if(bytes.begin(), bytes.end(),
                             [](const SimProcess::Byte& b) { return b.value == 'S'; });
    };
    const auto sent = requests();
    (void)run_events(2500);
    EXPECT_EQ(requests(), sent);
    EXPECT_EQ(shown.size(), 1u);
}

} // namespace
} // namespace orvane::testing
