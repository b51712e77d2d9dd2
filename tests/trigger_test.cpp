// The software trigger: which edge of a frame it finds, where between the samples, how far the
// frame moves, and how its settings are read and told.

#include "core/frame/trigger.h"

#include "instrument.h"
#include "support/synthetic_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace orvane::testing {
namespace {

constexpr float k1VoltPerDiv = 0.02f; // volts per screen unit
constexpr int kZero = 0x8000;
constexpr int kCentre = 257;

// A trace through the knots (sample, counts from mid-scale), straight between them, level before
// the first and after the last; clipped to the counts a sample can have.
std::array<uint16_t, kFramePairs> trace(std::initializer_list<std::pair<int, int>> knots) {
    const std::vector<std::pair<int, int>> p(knots);
    std::array<uint16_t, kFramePairs> out{};
    for (int k = 0; k < kFramePairs; ++k) {
        double v = p.front().second;
        for (size_t i = 0; i < p.size(); ++i) {
            if (k >= p[i].first)
                v = p[i].second;
            if (i + 1 < p.size() && k > p[i].first && k < p[i + 1].first)
                v = p[i].second + (p[i + 1].second - p[i].second) * double(k - p[i].first) /
                                      (p[i + 1].first - p[i].first);
        }
        out[static_cast<size_t>(k)] = to_raw(kZero + v);
    }
    return out;
}

double volts(double counts_from_zero, float scale = k1VoltPerDiv) {
    return counts_from_zero * volts_per_count(scale);
}

TEST(Trigger, FindsTheEdgeOfTheChosenSlope) {
    // 100 counts a sample through mid-scale at sample 250, each way.
    const auto up = trace({{240, -1000}, {260, 1000}});
    const auto down = trace({{240, 1000}, {260, -1000}});
    // Up at 100 and 400, down at 250: a rising search must not take the falling edge.
    const auto updown =
        trace({{90, -1000}, {110, 1000}, {240, 1000}, {260, -1000}, {390, -1000}, {410, 1000}});
    const auto flat = trace({{0, 0}});
    // Rail to rail from one sample to the next, as a clipped square is.
    const auto clipped = trace({{300, -kZero}, {301, 32767}});
    // Falling through the level at the column and back over it by less than the band, the real
    // rising edge far right.
    const auto wiggle =
        trace({{200, 1000}, {255, -100}, {257, 300}, {300, -1000}, {440, -1000}, {460, 1000}});
    // One edge each, near the start and the end.
    const auto early = trace({{5, -1000}, {15, 1000}});
    const auto late = trace({{500, -1000}, {510, 1000}});
    // Two edges 50 samples either side of the centre.
    const auto pair =
        trace({{197, -1000}, {217, 1000}, {240, 1000}, {250, -1000}, {297, -1000}, {317, 1000}});
    // Edges across the undrawn samples 0 to 3.
    const auto first_drawn = trace({{2, -1000}, {3, -1000}, {4, 1000}});
    const auto undrawn = trace({{1, -1000}, {2, 1000}});

    const struct {
        const char* name;
        std::array<uint16_t, kFramePairs> samples;
        TriggerSlope slope;
        double level; // counts from mid-scale
        double hysteresis;
        double position;
        std::optional<double> crossing;
        int shift;
    } cases[] = {
        {"rising, level at a sample", up, TriggerSlope::Rising, 0, 0.2, 0.5, 250, 7},
        {"rising, level between samples", up, TriggerSlope::Rising, 50, 0.2, 0.5, 250.5, 7},
        {"rising, a quarter on", up, TriggerSlope::Rising, -75, 0.2, 0.5, 249.25, 8},
        {"falling, level at a sample", down, TriggerSlope::Falling, 0, 0.2, 0.5, 250, 7},
        {"falling, level between samples", down, TriggerSlope::Falling, -30, 0.2, 0.5, 250.3, 7},
        {"falling only where it falls", updown, TriggerSlope::Falling, 0, 0.2, 0.5, 250, 7},
        {"rising, the nearer of two", updown, TriggerSlope::Rising, 0, 0.2, 0.5, 400, -143},
        {"rising edge, falling asked", up, TriggerSlope::Falling, 0, 0.2, 0.5, {}, 0},
        {"level above the trace", up, TriggerSlope::Rising, 1001, 0.2, 0.5, {}, 0},
        {"flat on the level", flat, TriggerSlope::Rising, 0, 0.2, 0.5, {}, 0},
        {"flat under the level", flat, TriggerSlope::Rising, 10, 0, 0.5, {}, 0},
        {"clipped, between the rails", clipped, TriggerSlope::Rising, 0, 0.2, 0.5,
         300 + 32768.0 / 65535, -44},
        {"clipped, level past the rail", clipped, TriggerSlope::Rising, 32768, 0.2, 0.5, {}, 0},
        {"wiggle inside the hysteresis", wiggle, TriggerSlope::Rising, 0, 0.2, 0.5, 450, -193},
        {"wiggle, no hysteresis", wiggle, TriggerSlope::Rising, 0, 0, 0.5, 255.5, 2},
        {"too near the start for the centre", early, TriggerSlope::Rising, 0, 0.2, 0.5, 10, 247},
        {"near the start, column at the left", early, TriggerSlope::Rising, 0, 0.2, 0, 10, -3},
        {"too near the end for the centre", late, TriggerSlope::Rising, 0, 0.2, 0.5, 505, -248},
        {"near the end, column at the right", late, TriggerSlope::Rising, 0, 0.2, 1, 505, 2},
        {"two as near: the earlier", pair, TriggerSlope::Rising, 0, 0.2, 0.5, 207, 50},
        {"two as near, falling between", pair, TriggerSlope::Falling, 0, 0.2, 0.5, 245, 12},
        {"edge from the first drawn sample", first_drawn, TriggerSlope::Rising, 0, 0, 0.5, 3.5,
         254},
        {"edge among undrawn samples", undrawn, TriggerSlope::Rising, 0, 0, 0.5, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const TriggerSource source : {TriggerSource::Ch1, TriggerSource::Ch2}) {
            FrameCounts frame{};
            // The other channel holds the mirror image, edges of the other slope: it must not
            // be looked at.
            std::array<uint16_t, kFramePairs> other{};
            for (size_t k = 0; k < other.size(); ++k)
                other[k] = to_raw(2.0 * kZero - c.samples[k]);
            frame.ch1 = source == TriggerSource::Ch1 ? c.samples : other;
            frame.ch2 = source == TriggerSource::Ch2 ? c.samples : other;
            TriggerSettings s;
            s.source = source;
            s.slope = c.slope;
            s.level = volts(c.level);
            s.hysteresis = c.hysteresis;
            s.position = c.position;
            const std::optional<TriggerPoint> found = find_trigger(frame, s, k1VoltPerDiv);
            EXPECT_EQ(found.has_value(), c.crossing.has_value());
            if (!found || !c.crossing)
                continue;
            EXPECT_NEAR(found->crossing, *c.crossing, 1e-9);
            EXPECT_EQ(found->shift, c.shift);
            // Whatever edge is taken, the shift puts it within half a sample of the column.
            EXPECT_LE(std::abs(found->crossing + found->shift - trigger_column(c.position)), 0.5);
        }
    }
}

TEST(Trigger, TheLevelIsInTheSourcesVolts) {
    // The same counts at 2 V/div: 1 V is 1642 counts from mid-scale, half as far as at 1 V/div.
    FrameCounts frame{};
    frame.ch2 = trace({{0, -3000}, {500, 2000}}); // 10 counts a sample, 0 V at sample 300
    TriggerSettings s;
    s.source = TriggerSource::Ch2;
    s.level = 0.5;
    const auto at_1v = find_trigger(frame, s, 0.02f);
    const auto at_2v = find_trigger(frame, s, 0.04f);
    ASSERT_TRUE(at_1v && at_2v);
    EXPECT_NEAR(at_1v->crossing, 300 + 0.5 / volts_per_count(0.02f) / 10, 0.1);
    EXPECT_NEAR(at_2v->crossing, 300 + 0.5 / volts_per_count(0.04f) / 10, 0.1);
    EXPECT_FALSE(find_trigger(frame, s, 0));
    s.level = std::nan("");
    EXPECT_FALSE(find_trigger(frame, s, 0.02f));
}

TEST(Trigger, HysteresisKeepsNoiseOffTheWrongSlope) {
    // A slow sine with noise of almost a tenth of a division either way, the level on its middle:
    // an edge only where the sine rises, with the default band; with none, the noise on the falling
    // side is taken too.
    uint64_t seed = 1;
    const auto noise = [&seed] {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (static_cast<double>(seed >> 11) / 9007199254740992.0 * 2 - 1) * 300;
    };
    int wrong_without_band = 0;
    for (int phase = 0; phase < 400; ++phase) {
        FrameCounts frame{};
        std::array<double, kFramePairs> clean{};
        for (int k = 0; k < kFramePairs; ++k) {
            clean[static_cast<size_t>(k)] = sine(k + phase, 400, 6000);
            frame.ch1[static_cast<size_t>(k)] = to_raw(clean[static_cast<size_t>(k)] + noise());
        }
        const auto rising_at = [&](double crossing) {
            const auto k = static_cast<size_t>(std::lround(crossing));
            return clean[std::min<size_t>(k + 1, 511)] > clean[k - 1];
        };
        TriggerSettings s;
        s.level = volts(0);
        if (const auto found = find_trigger(frame, s, k1VoltPerDiv)) {
            EXPECT_TRUE(rising_at(found->crossing)) << phase;
        }
        s.hysteresis = 0;
        if (const auto found = find_trigger(frame, s, k1VoltPerDiv))
            wrong_without_band += !rising_at(found->crossing);
    }
    // The band is what keeps them off: without it the same frames give edges of the wrong slope.
    EXPECT_GT(wrong_without_band, 0);
}

// The simulator's sine with noise of 5 % of the screen's eight divisions (0.4 V at 1 V/div)
// either way, over 10^4 frames drifting as the instrument's do: with the hysteresis over the
// noise's spread every frame triggers, each on a rising edge of the signal under the noise.
TEST(Trigger, NoisySimulatorFramesNeverTriggerOnTheWrongSlope) {
    const sim::InstrumentState state; // 1 V/div, 10 ms/div
    const sim::SignalOptions noisy{0, sim::kFrameTimeStepUs, {0.4, 0}};
    const double dt = state.time_per_div() / sim::kSamplesPerDiv;
    TriggerSettings s;
    s.hysteresis = 1;
    int wrong = 0, untriggered = 0, wrong_at_default = 0;
    for (uint64_t n = 0; n < 10000; ++n) {
        FrameCounts frame{};
        frame.ch1 = sim::channel_samples(state, 0, n, noisy);
        const double t0 = sim::frame_start_time(n, 0, sim::kFrameTimeStepUs);
        const auto rising_at = [&](double crossing) {
            const double t = t0 + crossing * dt;
            return sim::input_volts(0, t + dt / 4) > sim::input_volts(0, t - dt / 4);
        };
        const auto found = find_trigger(frame, s, k1VoltPerDiv);
        if (!found)
            ++untriggered;
        else
            wrong += !rising_at(found->crossing);
        TriggerSettings narrow;
        if (const auto at_default = find_trigger(frame, narrow, k1VoltPerDiv))
            wrong_at_default += !rising_at(at_default->crossing);
    }
    EXPECT_EQ(untriggered, 0);
    EXPECT_EQ(wrong, 0);
    std::printf("[ figures  ] 10^4 noisy frames, hysteresis 1 div: %d untriggered, %d on the "
                "wrong slope; at the default 0.2 div: %d on the wrong slope\n",
                untriggered, wrong, wrong_at_default);
}

TEST(Trigger, ShiftedFramesLeaveTheUncoveredColumnsEmpty) {
    std::array<int32_t, kFramePairs> rows{};
    for (int k = 0; k < kFramePairs; ++k)
        rows[static_cast<size_t>(k)] = k;
    const struct {
        int shift;
        DrawnColumns columns;
    } cases[] = {
        {0, {3, 511}}, {7, {10, 511}}, {-7, {3, 504}}, {247, {250, 511}}, {-248, {3, 263}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shift);
        EXPECT_EQ(drawn_columns(c.shift), c.columns);
        const auto out = shifted(rows, c.shift, int32_t{-1});
        for (int x = 0; x < kFramePairs; ++x) {
            const bool covered = x >= c.columns.first && x <= c.columns.last;
            // Samples 0 to 2 are never moved in: they are never drawn.
            EXPECT_EQ(out[static_cast<size_t>(x)], covered ? x - c.shift : -1) << x;
        }
    }
}

TEST(Trigger, ColumnAndLevelRowOnTheScreen) {
    EXPECT_EQ(trigger_column(0), kTriggerLeftColumn);
    EXPECT_EQ(trigger_column(0.5), kCentre);
    EXPECT_EQ(trigger_column(1), kTriggerRightColumn);
    EXPECT_EQ(trigger_column(2), kTriggerRightColumn);
    EXPECT_EQ(trigger_column(std::nan("")), kCentre);
    TriggerSettings s;
    // 0 V is drawn where a mid-scale sample is; a level past the rails at the rail's row.
    EXPECT_EQ(level_row(s, k1VoltPerDiv), sample_row(0x8000));
    s.level = 1;
    EXPECT_EQ(level_row(s, k1VoltPerDiv), sample_row(0x8000 + 3285));
    EXPECT_EQ(level_row(s, k1VoltPerDiv * 2), sample_row(0x8000 + 1642));
    s.level = 1000;
    EXPECT_EQ(level_row(s, k1VoltPerDiv), sample_row(0xFFFF));
}

TEST(Trigger, StateAndLevelTexts) {
    TriggerSettings s;
    s.level = 0.5;
    EXPECT_EQ(trigger_state_text(s, k1VoltPerDiv, true),
              "Trigger CH1 rising at 0.50 V, Auto, triggered");
    s.source = TriggerSource::Ch2;
    s.slope = TriggerSlope::Falling;
    s.mode = TriggerMode::Normal;
    s.level = -1.3;
    EXPECT_EQ(trigger_state_text(s, 0.1f, false),
              "Trigger CH2 falling at -1.3 V, Normal, untriggered");
    const struct {
        double volts;
        float scale;
        const char* text;
    } levels[] = {{0.5, 0.02f, "0.50 V"}, {0.0125, 0.0005f, "0.0125 V"},
                  {0.5, 0.01f, "0.50 V"}, {-0.001, 0.02f, "0.00 V"},
                  {2, 0.1f, "2.0 V"},     {0.3, 0, "0.30 V"}};
    for (const auto& l : levels)
        EXPECT_EQ(level_text(l.volts, l.scale), l.text) << l.volts << " at " << l.scale;
}

TEST(Trigger, ReadFromItsName) {
    const auto named = trigger_named("ch1,rising,0.5,50%");
    ASSERT_TRUE(named);
    EXPECT_EQ(*named, (TriggerSettings{TriggerSource::Ch1, TriggerSlope::Rising, 0.5,
                                       kDefaultHysteresisDivisions, 0.5, TriggerMode::Auto}));
    const auto full = trigger_named("CH2,Falling,-250mV,hyst=1div,single,10%");
    ASSERT_TRUE(full);
    EXPECT_EQ(*full, (TriggerSettings{TriggerSource::Ch2, TriggerSlope::Falling, -0.25, 1, 0.1,
                                      TriggerMode::Single}));
    EXPECT_EQ(trigger_named("ch1,falling,1V")->level, 1);
    // What is remembered reads back as it was.
    for (const auto& s : {*named, *full, TriggerSettings{}})
        EXPECT_EQ(trigger_named(trigger_name(s)), s) << trigger_name(s);
    for (const char* bad :
         {"", "ch1", "ch1,rising", "ch3,rising,0", "ch1,up,0", "ch1,rising,x", "ch1,rising,0,150%",
          "ch1,rising,0,-1%", "ch1,rising,0,50%,50%", "ch1,rising,0,auto,normal",
          "ch1,rising,0,hyst=-1", "ch1,rising,0,hyst=9", "ch1,rising,nan", "ch1,rising,1e9",
          "ch1,rising,0,50", "ch1,rising,0,50%,auto,hyst=1,x", "ch1,rising,0,"})
        EXPECT_FALSE(trigger_named(bad)) << bad;
}

} // namespace
} // namespace orvane::testing
