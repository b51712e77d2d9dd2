// Masks around a trace: the band as made and as tested on small fixtures, then against the
// simulator's frames aligned by the trigger: every glitch on view caught, no clean frame failed.

#include "core/analysis/trace_mask.h"
#include "core/frame/frame_samples.h"
#include "instrument.h"
#include "support/row_name.h"

#include <gtest/gtest.h>

#include <cstdio>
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
