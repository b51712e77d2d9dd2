// Masks around a trace: the band as made and as tested on small fixtures, then against the
// simulator's frames aligned by the trigger: every glitch on view caught, no clean frame failed.

#include "core/analysis/frame_mask.h"
#include "core/analysis/trace_mask.h"
#include "core/frame/frame.h"
#include "core/frame/frame_samples.h"
#include "instrument.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>

namespace orvane::testing {
namespace {

// 0.2 of a division of 3285.1 counts.
constexpr int32_t kBand = 657;

FrameCounts flat(uint16_t level) {
    FrameCounts c{};
    c.ch1.fill(level);
    c.ch2.fill(level);
    c.whole = true;
    return c;
}

struct MaskCase {
    const char* name;
    int sample;  // the sample changed in the frame (CH1), or -1
    int32_t by;  // how much
    int shift;   // of the frame against the reference
    int outside; // CH1 columns outside
};

const MaskCase kMaskCases[] = {
    {"Same", -1, 0, 0, 0},
    {"JustInside", 200, kBand, 0, 0},
    {"JustOutside", 200, kBand + 1, 0, 1},
    {"BelowOutside", 200, -kBand - 1, 0, 1},
    {"FirstDrawnSample", 3, 2000, 0, 1},
    {"LastDrawnSample", 511, -2000, 0, 1},
    // A sample the trigger moved off the screen is not on view to fail.
    {"MovedOffTheScreen", 505, 5000, 10, 0},
    {"MovedOnTheScreen", 100, 5000, -10, 1},
};

class MaskOnAFlatTrace : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskOnAFlatTrace, FailsTheSamplesOutsideItsBand) {
    const MaskCase& c = GetParam();
    const TraceMask mask = make_mask(flat(30000), 0, 0.2, true, false);
    FrameCounts frame = flat(30000);
    if (c.sample >= 0)
        frame.ch1[static_cast<std::size_t>(c.sample)] = static_cast<uint16_t>(30000 + c.by);
    // CH2 is wildly off, but its mask is off.
    frame.ch2.fill(0);
    const MaskTest t = test_mask(mask, frame, c.shift);
    EXPECT_EQ(t.outside[0].size(), static_cast<std::size_t>(c.outside));
    EXPECT_TRUE(t.outside[1].empty());
    EXPECT_EQ(t.failed(), c.outside > 0);
    if (c.outside > 0) {
        EXPECT_EQ(t.outside[0].front(), c.sample + c.shift);
    }
}

INSTANTIATE_TEST_SUITE_P(, MaskOnAFlatTrace, ::testing::ValuesIn(kMaskCases), RowName());

// An edge may stand a sample either way from the reference's, as the trigger aligns to whole
// samples; two samples off is a different signal.
TEST(MaskOnAnEdge, AllowsOneSampleOfAlignmentAndNotTwo) {
    const auto step = [](int at) {
        FrameCounts c = flat(20000);
        for (int k = at; k < kFramePairs; ++k)
            c.ch1[static_cast<std::size_t>(k)] = 45000;
        return c;
    };
    const TraceMask mask = make_mask(step(250), 0, 0.2, true, true);
    EXPECT_FALSE(test_mask(mask, step(249), 0).failed());
    EXPECT_FALSE(test_mask(mask, step(251), 0).failed());
    EXPECT_EQ(test_mask(mask, step(252), 0).outside[0], std::vector<int>{251});
    EXPECT_EQ(test_mask(mask, step(248), 0).outside[0], std::vector<int>{248});
    // The reference's own shift: its columns are those it was drawn at.
    const TraceMask moved = make_mask(step(250), 5, 0.2, true, false);
    EXPECT_FALSE(test_mask(moved, step(250), 5).failed());
    EXPECT_TRUE(test_mask(moved, step(250), 0).failed());
}

// The simulator's glitch: only its own samples of its own channel move, held within the counts,
// in the frame's letter case, and only in its frames.
TEST(SimulatorGlitch, PushesItsSamplesAndNoOthers) {
    const sim::InstrumentState state;
    const sim::Glitch g{1, -3.0, 4, 3};
    for (const bool lowercase : {false, true}) {
        const std::string clean = sim::make_frame(state, 6, {lowercase, 0});
        std::string text = clean;
        sim::insert_glitch(text, state, g, 6);
        const std::size_t start = sim::glitch_start(g, 6);
        ASSERT_GE(start, 3u);
        ASSERT_LE(start + g.samples, 512u);
        const FrameCounts before = decode_counts(clean), after = decode_counts(text);
        EXPECT_EQ(after.ch1, before.ch1);
        for (std::size_t k = 0; k < 512; ++k) {
            const bool in = k >= start && k < start + g.samples;
            const long want = in ? std::max(0L, before.ch2[k] - std::lround(3 * sim::kCountsPerDiv))
                                 : before.ch2[k];
            EXPECT_EQ(after.ch2[k], want) << k;
        }
        EXPECT_EQ(text.find_first_of(lowercase ? "ABCDEF" : "abcdef"), std::string::npos);
    }
    // Frames 0, 3, 6...: the others are left alone.
    std::string other = sim::make_frame(state, 7);
    const std::string clean = other;
    sim::insert_glitch(other, state, g, 7);
    EXPECT_EQ(other, clean);
    EXPECT_EQ(sim::glitch_start(g, 7), 512u);
}

// --- frames of the window held to a mask --------------------------------------------------------

// The simulator's start-up settings, as a frame from the port carries them.
PanelSettings sim_panel(float ch1_scale = 0.02f, const char* ch1_text = "1V") {
    PanelSettings p;
    p.Ch1_scale = ch1_scale;
    p.Ch2_scale = 0.02f;
    p.Tbase_scale = 0.0002f;
    p.Ch1_vdiv_str = ch1_text;
    p.Ch2_vdiv_str = "1V";
    return p;
}

// A frame from the port as the trigger stage hands it on: aligned and marked with `trigger`.
Frame port_frame(std::string text, const std::optional<TriggerSettings>& trigger,
                 const PanelSettings& panel = sim_panel()) {
    Frame f = decoded_frame(std::move(text), panel, ScreenTraces{});
    if (trigger && f.raw.whole) {
        const AlignedFrame a = aligned_frame(f.raw, f.rows, *trigger, panel);
        f.trigger = Frame::Triggered{*trigger, a.point};
        f.rows = a.rows;
        f.columns = a.columns;
    }
    return f;
}

std::string glitched(std::uint64_t n, double volts = 1.0) {
    const sim::InstrumentState state;
    std::string text = sim::make_frame(state, n);
    sim::insert_glitch(text, state, sim::Glitch{0, volts, 3, 1}, n);
    return text;
}

struct VerdictCase {
    const char* name;
    std::function<Frame()> frame;
    const char* untested; // empty: tested
    bool failed;
};

TEST(FrameHeldToMask, TestsOnlyFramesAlignedAsTheMaskIs) {
    const sim::InstrumentState state;
    const TriggerSettings trigger;
    TriggerSettings higher = trigger;
    higher.level = 0.5;
    TriggerSettings normal = trigger;
    normal.mode = TriggerMode::Normal;
    TriggerSettings over = trigger;
    over.level = 3; // CH1 reaches 2 V
    const auto mask = std::make_shared<const FrameMask>(frame_mask(
        decode_counts(sim::make_frame(state, 0)), sim_panel(), trigger, 0.2, true, false));
    ASSERT_TRUE(mask->aligned);
    const VerdictCase cases[] = {
        {"Clean", [&] { return port_frame(sim::make_frame(state, 5), trigger); }, "", false},
        {"Glitch", [&] { return port_frame(glitched(5), trigger); }, "", true},
        // The mode chooses what is shown, not where.
        {"NormalMode", [&] { return port_frame(glitched(5), normal); }, "", true},
        {"TriggerOff", [&] { return port_frame(glitched(5), std::nullopt); }, "the trigger is off",
         false},
        {"Untriggered", [&] { return port_frame(glitched(5), over); }, "the frame did not trigger",
         false},
        {"OtherTrigger", [&] { return port_frame(glitched(5), higher); },
         "the frame was aligned by another trigger than the mask", false},
        {"OtherVoltsPerDiv",
         [&] { return port_frame(glitched(5), trigger, sim_panel(0.01f, "500mV")); },
         "CH1 at 500mV/div, the mask at 1V/div", false},
        {"CutShort", [&] { return port_frame(glitched(5).substr(0, 2000), trigger); },
         "the frame was cut short", false},
        {"Empty", [&] { return port_frame("", trigger); }, "nothing came", false},
        // A mean hides a glitch: the frame that came is what is tested.
        {"MeanOfAGlitch",
         [&] {
             Frame mean = port_frame(sim::make_frame(state, 5), trigger);
             mean.averaged = 4;
             mean.received = std::make_shared<const Frame>(port_frame(glitched(5), trigger));
             return mean;
         },
         "", true},
    };
    for (const VerdictCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MaskVerdict v = hold_to_mask(mask, c.frame());
        EXPECT_EQ(v.untested, c.untested);
        EXPECT_EQ(v.failed(), c.failed);
        EXPECT_EQ(v.mask, mask);
        if (c.failed) {
            // Where the glitch was drawn, and nowhere else.
            const int first = static_cast<int>(sim::glitch_start({0, 1.0, 3, 1}, 5)) + v.shift;
            ASSERT_FALSE(v.test.outside[0].empty());
            EXPECT_GE(v.test.outside[0].front(), first);
            EXPECT_LE(v.test.outside[0].back(), first + 2);
        }
    }
}

// A mask made while the trigger was off, or from a frame without its edge, still holds the
// frame as it came; the window is told it was not aligned.
TEST(FrameHeldToMask, MadeWithoutAnEdgeSaysSo) {
    TriggerSettings over;
    over.level = 3;
    const FrameMask m = frame_mask(decode_counts(sim::make_frame(sim::InstrumentState{}, 0)),
                                   sim_panel(), over, 0.2, true, true);
    EXPECT_FALSE(m.aligned);
    EXPECT_EQ(m.mask.channels[0].columns, DrawnColumns{});
    EXPECT_TRUE(frame_mask({}, sim_panel(), std::nullopt, 0.2, true, false).aligned);
}

TEST(MaskWatchTest, CountsFramesFromThePortAndFollowsTheTrigger) {
    const sim::InstrumentState state;
    MaskWatch watch;
    TriggerSettings trigger;
    EXPECT_EQ(watch.mask(trigger), nullptr);
    EXPECT_FALSE(watch.take(port_frame(glitched(5), trigger), trigger));
    watch.set(MaskChoice{decode_counts(sim::make_frame(state, 0)), sim_panel(), "ref.txt", 0.2,
                         true, false, false});
    const auto at_centre = watch.mask(trigger);
    EXPECT_EQ(watch.mask(trigger), at_centre) << "made once for one trigger";
    for (std::uint64_t n = 1; n <= 6; ++n)
        ASSERT_TRUE(watch.take(port_frame(n % 3 ? sim::make_frame(state, n) : glitched(n), trigger),
                               trigger));
    EXPECT_EQ(watch.counts().passed, 4u);
    EXPECT_EQ(watch.counts().failed, 2u);
    EXPECT_NE(watch.counts().last_outside.find("samples of CH1 from column"), std::string::npos);
    // A loaded file, an empty read, one cut short: not frames from the port to count.
    Frame loaded = port_frame(glitched(5), trigger);
    loaded.source = "a.txt";
    EXPECT_FALSE(watch.take(loaded, trigger));
    EXPECT_FALSE(watch.take(port_frame("", trigger), trigger));
    EXPECT_FALSE(watch.take(port_frame(glitched(5).substr(0, 100), trigger), trigger));
    const MaskCounts before = watch.counts();
    EXPECT_EQ(before.passed + before.failed + before.untested, 6u);

    // Another column: the band moves with it, so that clean frames aligned there pass.
    TriggerSettings left = trigger;
    left.position = 0.2;
    const auto moved = watch.mask(left);
    EXPECT_NE(moved, at_centre);
    EXPECT_NE(moved->mask.channels[0].low, at_centre->mask.channels[0].low);
    const std::optional<MaskVerdict> v =
        watch.take(port_frame(sim::make_frame(state, 9), left), left);
    ASSERT_TRUE(v);
    EXPECT_TRUE(v->tested());
    EXPECT_FALSE(v->failed()) << mask_outside_text(v->test);
    // Untested, and why.
    watch.take(port_frame(sim::make_frame(state, 9), std::nullopt), std::nullopt);
    EXPECT_EQ(watch.counts().untested, before.untested + 1);
    EXPECT_EQ(watch.counts().why_untested, "the trigger is off");
    watch.reset();
    EXPECT_EQ(watch.counts().passed + watch.counts().failed + watch.counts().untested, 0u);
    watch.set(std::nullopt);
    EXPECT_FALSE(watch.on());
    EXPECT_EQ(watch.mask(trigger), nullptr);
}

TEST(MaskCountsText, SaysWhatWasTestedAndWhyNot) {
    const struct {
        MaskCounts counts;
        bool trigger_on;
        const char* text;
    } cases[] = {
        {{}, true, "Mask: no frame yet"},
        {{}, false, "Mask: not tested while the trigger is off"},
        {{12, 1, 0, "", "x"}, true, "Mask: 12 passed, 1 failed"},
        {{12, 1, 0, "", "x"},
         false,
         "Mask: 12 passed, 1 failed; not tested while the trigger is off"},
        {{0, 0, 3, "the frame did not trigger", ""},
         true,
         "Mask: 3 not tested (the frame did not trigger)"},
        {{5, 0, 1, "CH1 at 500mV/div, the mask at 1V/div", ""},
         true,
         "Mask: 5 passed, 0 failed, 1 not tested (CH1 at 500mV/div, the mask at 1V/div)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mask_counts_text(c.counts, c.trigger_on), c.text);
}

TEST(MaskStateText, NamesTheSourceChannelsAndTolerance) {
    MaskChoice c;
    c.name = "good.txt";
    c.tolerance = 0.25;
    EXPECT_EQ(mask_state_text(c, {3, 0, 0, "", ""}, true),
              "Mask from good.txt on CH1, 0.25 div either side. Mask: 3 passed, 0 failed");
    c.ch2 = true;
    EXPECT_EQ(mask_state_text(c, {}, false), "Mask from good.txt on CH1 and CH2, 0.25 div either "
                                             "side. Mask: not tested while the trigger is off");
    c.ch1 = false;
    EXPECT_TRUE(mask_state_text(c, {}, true).starts_with("Mask from good.txt on CH2,"));
}

// --- the figures, against the simulator --------------------------------------------------------

// The simulator at its start-up settings (1 V/div, 10 ms/div): CH1 a 2 V sine, the trigger on its
// rising edge through 0 V, as the window sets it by default.
struct Aligned {
    FrameCounts counts;
    int shift = 0;
};

Aligned aligned(std::string text) {
    Aligned a{decode_counts(text), 0};
    const auto point = find_trigger(a.counts, TriggerSettings{}, 0.02f);
    EXPECT_TRUE(point.has_value());
    a.shift = point ? point->shift : 0;
    return a;
}

// Noise spread evenly within +-2 % of CH1's 2 V amplitude, on every sample.
void add_noise(FrameCounts& c, std::mt19937& random) {
    const double counts = 0.02 * sim::kCh1Amplitude * sim::kCountsPerDiv;
    std::uniform_real_distribution<double> noise(-counts, counts);
    for (uint16_t& v : c.ch1)
        v = static_cast<uint16_t>(std::clamp(std::lround(v + noise(random)), 0L, 65535L));
}

TEST(MaskFigures, NoCleanTriggeredFrameFailsAtTwoPerCentNoise) {
    const sim::InstrumentState state;
    const Aligned reference = aligned(sim::make_frame(state, 0));
    const TraceMask mask = make_mask(reference.counts, reference.shift, 0.2, true, false);
    std::mt19937 random(7);
    std::size_t failed = 0, tested = 0;
    for (std::uint64_t n = 1; n <= 100000; ++n) {
        Aligned f = aligned(sim::make_frame(state, n));
        add_noise(f.counts, random);
        const MaskTest t = test_mask(mask, f.counts, f.shift);
        failed += t.failed();
        tested += static_cast<std::size_t>(drawn_columns(f.shift).last -
                                           drawn_columns(f.shift).first + 1);
    }
    EXPECT_EQ(failed, 0u);
    EXPECT_GT(tested, 100000u * 400) << "most of each frame is on view after the alignment";
}

TEST(MaskFigures, EveryGlitchOfTwoSamplesOrMoreOnViewIsCaught) {
    const sim::InstrumentState state;
    const Aligned reference = aligned(sim::make_frame(state, 0));
    const TraceMask mask = make_mask(reference.counts, reference.shift, 0.2, true, false);
    std::mt19937 random(11);
    std::size_t on_view = 0, caught = 0, moved_trigger = 0;
    for (std::uint64_t n = 1; n <= 10000; ++n) {
        // Two to five samples, a division up or down.
        const sim::Glitch g{0, n % 2 ? 1.0 : -1.0, 2 + n % 4, 1};
        const std::string clean = sim::make_frame(state, n);
        std::string text = clean;
        sim::insert_glitch(text, state, g, n);
        Aligned f = aligned(text);
        add_noise(f.counts, random);
        const MaskTest t = test_mask(mask, f.counts, f.shift);
        // A glitch across the trigger's level can be the edge it finds: the whole frame is then
        // out of place, and fails as a whole.
        if (f.shift != aligned(clean).shift) {
            ++moved_trigger;
            ++on_view;
            caught += t.failed();
            EXPECT_TRUE(t.failed()) << "frame " << n << ": its glitch moved the trigger";
            continue;
        }
        // Its columns after the alignment; the mask tests only where both have samples.
        const int first = static_cast<int>(sim::glitch_start(g, n)) + f.shift;
        const int last = first + static_cast<int>(g.samples) - 1;
        const DrawnColumns seen = drawn_columns(f.shift);
        const int from = std::max({first, seen.first, mask.channels[0].columns.first});
        const int to = std::min({last, seen.last, mask.channels[0].columns.last});
        if (from > to) {
            EXPECT_FALSE(t.failed()) << "frame " << n << ": only the glitch could fail it";
            continue;
        }
        ++on_view;
        bool found = false;
        for (const int x : t.outside[0])
            found = found || (x >= from && x <= to);
        caught += found;
        EXPECT_TRUE(found) << "frame " << n << ", glitch at columns " << first << ".." << last;
        // Nothing but the glitch fails.
        for (const int x : t.outside[0])
            EXPECT_TRUE(x >= first && x <= last) << "frame " << n << ", column " << x;
    }
    EXPECT_EQ(caught, on_view);
    EXPECT_GT(on_view, 8500u) << "a glitch the alignment moves off the screen is not on view";
    EXPECT_LT(moved_trigger, 500u);
    std::printf("glitches on view %zu, caught %zu, of which moved the trigger %zu\n", on_view,
                caught, moved_trigger);
}

} // namespace
} // namespace orvane::testing
