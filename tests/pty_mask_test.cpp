// The mask against the simulated instrument on a pseudo-terminal, with its glitch and noise
// options: each frame the trigger aligns is held to a band made from a clean frame shown, a
// glitch on view is caught, counted, kept and marked, clean frames at 2 % noise pass, and the
// run stops at the first frame outside when asked.

#include "core/analysis/frame_mask.h"
#include "core/frame/frame.h"
#include "drawing/mask_drawing.h"
#include "support/pty_window_fixture.h"
#include "window/frame_tools.h"
#include "window/history_window.h"
#include "window/kept_frames.h"

#include <QRadioButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace orvane::testing {
namespace {

// Three quarters of a division: the simulator's 2 V sine moves at most an eighth of a division
// from one sample to the next at 10 ms/div, and its 2 % noise adds less than a tenth.
constexpr int kJump = 2464;

// The samples of CH1 the glitch pushed up, found as the simulator's frame carries them: a jump
// up into it and one down out of it.
struct Glitch {
    int first = 0, last = -1;
    bool found() const { return last >= first; }
};
Glitch glitch_in(const FrameCounts& c) {
    Glitch g;
    for (int k = 3; k < kFramePairs; ++k) {
        const int step = c.ch1[static_cast<size_t>(k)] - c.ch1[static_cast<size_t>(k - 1)];
        if (step > kJump && !g.found() && g.first == 0)
            g.first = k;
        else if (step < -kJump && g.first > 0 && !g.found())
            g.last = k - 1;
    }
    if (g.first > 0 && !g.found())
        g.last = kFramePairs - 1; // it reaches the frame's end
    return g;
}

int pixels_of(const QImage& image, QRgb colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == colour;
    return n;
}

class PtyMask : public PtyWindowFixture {
  protected:
    // A glitch of 1.5 V over three samples of CH1 in every third frame, noise of 2 % of CH1's
    // 2 V amplitude on it, the trigger on CH1's rising edge through 0 V.
    void start() {
        sim = start_sim(1, {"--no-pace", "--glitch", "1,1.5,3,3", "--ch1-noise", "0.04"});
        make_window();
        ASSERT_TRUE(window->Form_Load());
        window->acquisition().timer().setEnabled(false);
        QObject::connect(window.get(), &Orvane::frame_shown, window.get(),
                         [this](const FramePtr& f) { shown.push_back(f); });
        window->set_trigger(TriggerSettings{});
        tools = window->frame_tools;
    }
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
    // The mask made from a frame shown without a glitch, read as one whole reply, as Mask...
    // makes it from the shown frame.
    void mask_from_a_clean_frame(bool stop) {
        for (int n = 0; n < 10; ++n) {
            cycles(1);
            const Frame& f = window->shown_frame();
            if (f.triggered() && !glitch_in(f.raw).found() && f.Rx_data.size() % 4096 == 0) {
                tools->set_mask(MaskChoice{f.raw, f.panel, "clean", 0.2, true, false, stop});
                return;
            }
        }
        FAIL() << "no clean frame in ten";
    }

    std::unique_ptr<SimProcess> sim;
    std::vector<FramePtr> shown;
    FrameTools* tools = nullptr;
};

TEST_F(PtyMask, GlitchesOnViewAreCaughtCountedAndMarkedAndCleanFramesPass) {
    start();
    mask_from_a_clean_frame(false);
    const std::size_t kept_before = tools->kept_frames->history().history().size();
    cycles(90);
    const FrameHistory& h = tools->kept_frames->history().history();
    std::size_t glitches = 0, on_view = 0, caught = 0, clean = 0, passed = 0, failed = 0,
                spliced = 0, clean_failed = 0;
    std::optional<std::size_t> a_failure, a_pass;
    for (std::size_t age = 0; age + kept_before < h.size(); ++age) {
        const HistoryEntry& e = h.newest(age);
        if (!e.mask)
            continue; // an empty read
        ASSERT_TRUE(e.mask->tested()) << e.mask->untested;
        (e.mask->failed() ? failed : passed) += 1;
        // A read that caught a reply's end and the next reply's start, on a loaded machine, is
        // held to the mask as any frame, but it is neither the clean frame nor the glitch the
        // instrument sent.
        if (e.snapshot().Rx_data.size() % 4096 != 0) {
            ++spliced;
            continue;
        }
        const FrameCounts counts = e.reply().counts();
        const Glitch g = glitch_in(counts);
        const std::vector<int>& outside = e.mask->test.outside[0];
        if (!g.found()) {
            ++clean;
            clean_failed += e.mask->failed();
            EXPECT_FALSE(e.mask->failed()) << "a clean frame: " << mask_outside_text(e.mask->test);
            a_pass = age;
            continue;
        }
        ++glitches;
        // Its columns once aligned, where both the frame and the mask have samples.
        const DrawnColumns seen = drawn_columns(e.mask->shift);
        const DrawnColumns masked = e.mask->mask->mask.channels[0].columns;
        const int from = std::max({g.first + e.mask->shift, seen.first, masked.first});
        const int to = std::min({g.last + e.mask->shift, seen.last, masked.last});
        if (from > to)
            continue;
        ++on_view;
        const bool found = std::any_of(outside.begin(), outside.end(),
                                       [&](int x) { return x >= from && x <= to; });
        EXPECT_TRUE(found) << "glitch at columns " << from << ".." << to << ": "
                           << mask_outside_text(e.mask->test);
        caught += found;
        a_failure = age;
    }
    std::printf("[ figures  ] %zu frames held to the mask: %zu clean, %zu failed of them; %zu "
                "glitches, %zu on view, %zu caught; %zu reads across two replies\n",
                passed + failed, clean, clean_failed, glitches, on_view, caught, spliced);
    EXPECT_EQ(caught, on_view);
    EXPECT_GE(glitches + spliced, 25u) << "one frame in three";
    EXPECT_GE(clean + spliced, 55u);
    // Counted as the Measurements window shows them.
    const MaskCounts& c = window->overlays().mask().counts();
    EXPECT_EQ(c.passed, passed);
    EXPECT_EQ(c.failed, failed);
    EXPECT_EQ(c.untested, 0u);

    // The History rings the samples outside on a failed frame's picture, and none on a clean one.
    ASSERT_TRUE(a_failure && a_pass);
    tools->kept_frames->open_history();
    HistoryWindow* history = tools->kept_frames->history_window();
    ASSERT_NE(history, nullptr);
    history->select_row(static_cast<int>(*a_failure));
    EXPECT_GT(pixels_of(history->image(), kMaskOutsideColour), 10);
    history->select_row(static_cast<int>(*a_pass));
    EXPECT_EQ(pixels_of(history->image(), kMaskOutsideColour), 0);
    EXPECT_GT(pixels_of(history->image(), kMaskEdgeColour), 600);
}

// Asked to, acquisition stops at the first frame outside: that frame stays on the screen with its
// samples ringed, and no request follows.
TEST_F(PtyMask, StopsAtTheFirstFrameOutside) {
    start();
    mask_from_a_clean_frame(true);
    shown.clear();
    window->acquisition().timer().setEnabled(true);
    ASSERT_TRUE(run_events(20000, [this] { return !window->acquisition().timer().Enabled(); }));
    EXPECT_TRUE(window->control<QRadioButton>("One_shoot")->isChecked());
    const MaskCounts& c = window->overlays().mask().counts();
    EXPECT_EQ(c.failed, 1u);
    ASSERT_FALSE(shown.empty());
    const HistoryEntry& last = tools->kept_frames->history().history().newest(0);
    ASSERT_TRUE(last.mask);
    EXPECT_TRUE(last.mask->failed());
    if (shown.back()->Rx_data.size() % 4096 == 0) {
        EXPECT_TRUE(glitch_in(shown.back()->raw).found());
    }
    EXPECT_EQ(window->shown_frame_ptr(), shown.back());
    EXPECT_GT(pixels_of(window->screen.image(), kMaskOutsideColour), 0);
    const std::size_t frames = shown.size();
    const auto requests = [this] {
        const auto bytes = sim->received();
        return std::count_if(bytes.begin(), bytes.end(),
                             [](const SimProcess::Byte& b) { return b.value == 'S'; });
    };
    const auto sent = requests();
    (void)run_events(1500);
    EXPECT_EQ(requests(), sent);
    EXPECT_EQ(shown.size(), frames);
}

} // namespace
} // namespace orvane::testing
