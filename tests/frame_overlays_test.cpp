// The rules behind what the screen can show besides the live frame: the math trace in volts and
// in rows, the mean of the last frames and when it starts again, the frames kept for
// persistence, and the texts that name what is on.

#include "core/analysis/measurements.h"
#include "core/files/sample_export.h"
#include "core/frame/frame_average.h"
#include "core/overlays/display_choices.h"
#include "core/overlays/math_trace.h"
#include "core/overlays/persistence.h"
#include "core/panel/front_panel.h"
#include "support/row_name.h"
#include "support/synthetic_frame.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace orvane::testing {
namespace {

// One count is 2.5 x 399 / 65536 screen units, one unit `scale` volts.
double volts_of(int raw, double scale) {
    return (raw - 32768) * 2.5 * 399 / 65536 * scale;
}

struct MathCase {
    const char* name;
    const char* text;
    MathOp op;
    double (*expected)(double ch1, double ch2);
};

const MathCase kMathCases[] = {
    {"Sum", "ch1+ch2", MathOp::Ch1PlusCh2, [](double a, double b) { return a + b; }},
    {"Difference", "CH1 - CH2", MathOp::Ch1MinusCh2, [](double a, double b) { return a - b; }},
    {"OtherDifference", "ch2-ch1", MathOp::Ch2MinusCh1, [](double a, double b) { return b - a; }},
    {"MinusCh1", "-ch1", MathOp::MinusCh1, [](double a, double) { return -a; }},
    {"MinusCh2", " -CH2", MathOp::MinusCh2, [](double, double b) { return -b; }},
};

class MathTrace : public ::testing::TestWithParam<MathCase> {};

// Each channel at its own volts/div: CH1 at 1 V/div, CH2 at 200 mV/div, so that a channel read
// at the other's scale is off by a factor of five.
TEST_P(MathTrace, CombinesTheChannelsInVoltsEachAtItsOwnScale) {
    const MathCase& c = GetParam();
    ASSERT_EQ(math_op_named(c.text), c.op);
    const auto ch1 = [](int k) { return 32768 + 40 * (k - 256); };
    const auto ch2 = [](int k) { return 32768 + 3000 - 25 * k; };
    const FrameSamples f = frame_samples(frame_of(ch1, ch2), 0.02f, 0.004f, 0.0002f);
    const MathSamples m = math_samples(f, c.op);
    for (int k : {0, 3, 100, 256, 511}) {
        const double want =
            c.expected(volts_of(ch1(k), double{0.02f}), volts_of(ch2(k), double{0.004f}));
        EXPECT_NEAR(m.volts[static_cast<std::size_t>(k)], want, 1e-9) << "sample " << k;
    }
    EXPECT_FALSE(m.clipped);
    // At CH1's volts/div: volts v lie where a CH1 sample of v volts would, 0 V on the row of
    // mid-scale (399 - 498.75 before the position), rounded half to even.
    const auto rows = math_rows(m, 0.02f);
    ASSERT_TRUE(rows);
    for (int k : {3, 200, 511}) {
        const double unrounded = -99.75 - m.volts[static_cast<std::size_t>(k)] / double{0.02f};
        EXPECT_EQ((*rows)[static_cast<std::size_t>(k)],
                  static_cast<int>(std::nearbyint(std::clamp(unrounded, -598.0, 399.0))))
            << "sample " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Ops, MathTrace, ::testing::ValuesIn(kMathCases), RowName());

TEST(MathTrace, NamesOnlyTheFiveTraces) {
    for (const char* bad : {"", "ch1", "ch1*ch2", "ch1+ch2+", "ch3-ch1", "+ch1"})
        EXPECT_FALSE(math_op_named(bad)) << bad;
    for (const MathChoice& c : kMathChoices)
        EXPECT_EQ(math_op_named(c.label), c.op) << c.label;
}

// The same volts as a CH1 sample give the CH1 sample's own row, wherever the rounding falls.
TEST(MathTrace, LiesOnTheRowsOfAChannelOfTheSameVolts) {
    const std::string text =
        frame_of([](int k) { return 65535 - 128 * k; }, [](int) { return 32768; });
    const FrameSamples f = frame_samples(text, 0.01f, 0.1f, 0.0002f);
    const auto rows = math_rows(math_samples(f, MathOp::Ch1PlusCh2), f.Ch1_scale);
    ASSERT_TRUE(rows);
    const FrameRows channel = decode_frame(text);
    for (std::size_t k = 3; k < kFramePairs; ++k)
        EXPECT_NEAR((*rows)[k], channel.ch1[k], 1) << "sample " << k;
}

TEST(MathTrace, HeldOffTheScreenAndNothingWithoutAScale) {
    // 5 V/div channels at their tops, summed at 25 mV/div: far above the screen.
    const std::string top = frame_of([](int) { return 0xFFFF; }, [](int) { return 0xFFFF; });
    FrameSamples f = frame_samples(top, 0.0005f, 0.1f, 0.0002f);
    MathSamples m = math_samples(f, MathOp::Ch1PlusCh2);
    EXPECT_TRUE(m.clipped);
    const auto rows = math_rows(m, f.Ch1_scale);
    ASSERT_TRUE(rows);
    EXPECT_EQ((*rows)[100], kMathHighestRow);
    EXPECT_EQ(math_rows(math_samples(f, MathOp::MinusCh2), f.Ch1_scale)->at(100), kMathLowestRow);
    // Only the channels it is made of make it clipped.
    const std::string ch2_top = frame_of([](int) { return 30000; }, [](int) { return 0xFFFF; });
    EXPECT_FALSE(
        math_samples(frame_samples(ch2_top, 0.02f, 0.02f, 0.0002f), MathOp::MinusCh1).clipped);
    // A file's scales of 0 or beyond every float: no rows at all rather than a line of NaNs.
    for (const float scale :
         {0.0f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
        f = frame_samples(top, scale, 0.02f, 0.0002f);
        EXPECT_FALSE(math_rows(math_samples(f, MathOp::Ch1MinusCh2), scale)) << scale;
    }
    // The largest and the smallest scales a file can hold still give rows, held at the edge.
    f = frame_samples(top, 3e38f, 3e38f, 0.0002f);
    EXPECT_EQ(math_rows(math_samples(f, MathOp::Ch1PlusCh2), 1e-38f)->at(9), kMathHighestRow);
}

TEST(MathTrace, MeasuredAndExportedInVolts) {
    const std::string text = frame_text([](int k) { return sine(k, 64, 8000); },
                                        [](int k) { return sine(k, 64, -8000); });
    const FrameSamples f = frame_samples(text, 0.02f, 0.02f, 0.0002f);
    const MathSamples m = math_samples(f, MathOp::Ch1MinusCh2);
    const Measurements got = measure_volts(m.drawn_volts(), f.Tbase_scale, m.clipped);
    const Measurements ch1 = measure_channel(f.ch1, f.Tbase_scale);
    EXPECT_NEAR(got.peak_to_peak, 2 * ch1.peak_to_peak, 1e-3);
    ASSERT_TRUE(got.period && ch1.period);
    EXPECT_NEAR(*got.period, *ch1.period, 1e-6);
    EXPECT_EQ(measurement_line("MATH", got).substr(0, 9), "MATH vpp=");

    const ExportHeader header{"test", "today", "  1 V", "  1 V", "10 mS"};
    const std::string plain = samples_csv(f, header);
    const std::string with_math = samples_csv(f, header, MathOp::Ch1MinusCh2);
    EXPECT_EQ(plain.find("math"), std::string::npos);
    EXPECT_NE(with_math.find("# math: CH1 - CH2"), std::string::npos);
    EXPECT_NE(with_math.find("index,time_s,ch1_raw,ch2_raw,ch1_v,ch2_v,math_v\r\n"),
              std::string::npos);
    // Each row ends with its math volts: row 3 is the first.
    const std::size_t row3 = with_math.find("\r\n3,") + 2;
    const std::string line = with_math.substr(row3, with_math.find("\r\n", row3) - row3);
    const double last = std::stod(line.substr(line.rfind(',') + 1));
    EXPECT_NEAR(last, m.volts[3], 1e-6);
}

// A whole frame with every sample of each channel at one count.
FrameCounts counts(uint16_t ch1, uint16_t ch2) {
    FrameCounts c{};
    c.whole = true;
    c.ch1.fill(ch1);
    c.ch2.fill(ch2);
    return c;
}

AcquisitionKey key_at(int vdiv_row) {
    AcquisitionKey key;
    key.panel.Ch1_vdiv_cmd = std::string(1, kVdivRows[static_cast<std::size_t>(vdiv_row)].ch1_cmd);
    key.panel.Ch1_scale = kVdivRows[static_cast<std::size_t>(vdiv_row)].scale;
    key.mode = DisplayMode::Alt;
    return key;
}

TEST(FrameAverage, TheMeanOfTheLastFramesSampleBySample) {
    FrameAverager a(3);
    const AcquisitionKey key = key_at(kVdiv1000mv);
    // Until it has three, the mean of those it has.
    EXPECT_EQ(a.add(counts(100, 0), key), counts(100, 0));
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(a.add(counts(200, 65535), key), counts(150, 32768)); // 32767.5 to the even one
    EXPECT_EQ(a.add(counts(600, 65535), key), counts(300, 43690));
    // Then the oldest goes: (200 + 600 + 1) / 3 = 267, (65535 x 2 + 0) / 3 = 43690.
    EXPECT_EQ(a.add(counts(1, 0), key), counts(267, 43690));
    EXPECT_EQ(a.count(), 3);
    // Samples stay apart: one sample's change moves only its own mean.
    FrameCounts one = counts(1, 0);
    one.ch1[7] = 3001;
    const FrameCounts mean = a.add(one, key);
    EXPECT_EQ(mean.ch1[7], 1201); // 3602 / 3
    EXPECT_EQ(mean.ch1[8], 201);
}

TEST(FrameAverage, RoundsHalvesToTheEvenCount) {
    FrameAverager a(4);
    const AcquisitionKey key = key_at(kVdiv1000mv);
    a.add(counts(1, 2), key);
    EXPECT_EQ(a.add(counts(2, 3), key), counts(2, 2)); // 1.5 and 2.5
    a.add(counts(2, 3), key);
    EXPECT_EQ(a.add(counts(2, 3), key), counts(2, 3)); // 1.75 and 2.75
}

TEST(FrameAverage, StartsAgainWhenTheSettingsChange) {
    FrameAverager a(16);
    for (int i = 0; i < 20; ++i)
        a.add(counts(1000, 1000), key_at(kVdiv1000mv));
    // Another volts/div: the old frames would make a mixed picture.
    EXPECT_EQ(a.add(counts(5000, 7), key_at(kVdiv1000mv + 1)), counts(5000, 7));
    EXPECT_EQ(a.count(), 1);
    AcquisitionKey other_mode = key_at(kVdiv1000mv + 1);
    other_mode.mode = DisplayMode::Ch1;
    EXPECT_EQ(a.add(counts(9, 9), other_mode), counts(9, 9));
    a.add(counts(11, 11), other_mode);
    EXPECT_EQ(a.count(), 2);
    a.restart();
    EXPECT_EQ(a.add(counts(3, 3), other_mode), counts(3, 3));
    // The deepest average holds every sum: 256 frames at the top of the range.
    FrameAverager deep(kMostAveraged);
    FrameCounts last;
    for (int i = 0; i < kMostAveraged + 3; ++i)
        last = deep.add(counts(65535, 65535), other_mode);
    EXPECT_EQ(last, counts(65535, 65535));
}

// Frames the trigger moved have samples only in some columns: each column is the mean of the
// frames that have it, the oldest frame's columns leave with it, and a column none has takes its
// nearest neighbour's mean.
TEST(FrameAverage, OfMovedFramesEachColumnOverTheFramesThatHaveIt) {
    FrameAverager a(2);
    const AcquisitionKey key = key_at(kVdiv1000mv);
    const auto at = [](const FrameCounts& c, int x) { return c.ch1[static_cast<size_t>(x)]; };
    FrameCounts mean = a.add(counts(100, 0), key, DrawnColumns{50, 511});
    EXPECT_EQ(a.columns(), (DrawnColumns{50, 511}));
    EXPECT_EQ(at(mean, 49), 100); // from column 50, its nearest
    EXPECT_EQ(at(mean, 3), 100);
    mean = a.add(counts(300, 0), key, DrawnColumns{3, 400});
    EXPECT_EQ(a.columns(), (DrawnColumns{3, 511}));
    EXPECT_EQ(at(mean, 10), 300);  // the second frame's alone
    EXPECT_EQ(at(mean, 200), 200); // both
    EXPECT_EQ(at(mean, 450), 100); // the first frame's alone
    // The first frame goes: its columns with it, and what only it had is filled from the nearest.
    mean = a.add(counts(500, 0), key, DrawnColumns{3, 300});
    EXPECT_EQ(a.columns(), (DrawnColumns{3, 400}));
    EXPECT_EQ(at(mean, 200), 400);
    EXPECT_EQ(at(mean, 350), 300);
    EXPECT_EQ(at(mean, 450), 300); // from column 400
    // Without columns the mean is over every sample, as it always was.
    FrameAverager plain(2);
    plain.add(counts(100, 0), key);
    EXPECT_EQ(plain.add(counts(300, 0), key), counts(200, 0));
    EXPECT_EQ(plain.columns(), DrawnColumns{});
}

TEST(FrameAverage, FrameTextRoundTrips) {
    FrameCounts c{};
    c.whole = true;
    for (std::size_t k = 0; k < kFramePairs; ++k) {
        c.ch1[k] = static_cast<uint16_t>(k * 131);
        c.ch2[k] = static_cast<uint16_t>(65535 - k * 77);
    }
    const std::string text = frame_text(c);
    EXPECT_TRUE(is_whole_frame(text));
    EXPECT_EQ(text.substr(0, 16), "0000FFFF0083FFB2");
    EXPECT_EQ(decode_counts(text), c);
    // Cut short, the missing samples read as 0, as the decoder reads them.
    EXPECT_EQ(decode_counts(text.substr(0, 8)).ch1[1], 0);
}

FrameRows rows_of(int value) {
    FrameRows r;
    r.ch1.fill(value);
    r.ch2.fill(-value);
    return r;
}

TEST(Persistence, KeepsTheLastFramesYoungestFirst) {
    PersistedFrames kept(3);
    PersistenceKey key;
    kept.set_key(key);
    for (int i = 1; i <= 5; ++i)
        kept.add(rows_of(i));
    ASSERT_EQ(kept.size(), 3);
    EXPECT_EQ(kept.at_age(1).ch1[0], 5);
    EXPECT_EQ(kept.at_age(2).ch1[0], 4);
    EXPECT_EQ(kept.at_age(3).ch1[0], 3);
    // The same key keeps them; a trace moved or another setting drops them.
    EXPECT_FALSE(kept.set_key(key));
    EXPECT_EQ(kept.size(), 3);
    key.Vposch2 = 201;
    EXPECT_TRUE(kept.set_key(key));
    EXPECT_EQ(kept.size(), 0);
    kept.add(rows_of(9));
    key.acquisition.panel.Tbase_cmd = "6";
    EXPECT_TRUE(kept.set_key(key));
    EXPECT_EQ(kept.size(), 0);
}

struct DepthCase {
    const char* name;
    const char* text;
    std::optional<PersistenceDepth> persistence;
    std::optional<int> average;
};

const DepthCase kDepthCases[] = {
    {"One", "1", PersistenceDepth{1, false}, std::nullopt},
    {"Two", "2", PersistenceDepth{2, false}, 2},
    {"Most", "256", PersistenceDepth{256, false}, 256},
    {"TooMany", "257", std::nullopt, std::nullopt},
    {"Zero", "0", std::nullopt, std::nullopt},
    {"Negative", "-4", std::nullopt, std::nullopt},
    {"Inf", "inf", PersistenceDepth{0, true}, std::nullopt},
    {"Trailing", "16x", std::nullopt, std::nullopt},
    {"Empty", "", std::nullopt, std::nullopt},
    {"Huge", "99999999999999999999", std::nullopt, std::nullopt},
};

class Depths : public ::testing::TestWithParam<DepthCase> {};

TEST_P(Depths, ReadFromTheCommandLine) {
    const DepthCase& c = GetParam();
    EXPECT_EQ(persistence_depth_named(c.text), c.persistence);
    EXPECT_EQ(average_depth_named(c.text), c.average);
    if (c.persistence) {
        EXPECT_EQ(persistence_depth_name(*c.persistence), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, Depths, ::testing::ValuesIn(kDepthCases), RowName());

TEST(OverlaysText, NamesWhatIsOnOneALine) {
    DisplayChoices c;
    EXPECT_EQ(overlays_text(c, "", 0), "");
    c.reference = "/home/me/good.txt";
    c.math = MathOp::Ch2MinusCh1;
    c.average = 16;
    c.persistence = PersistenceDepth{32, false};
    EXPECT_EQ(overlays_text(c, "good.txt", 5), "Reference: good.txt\nMath: CH2 - CH1\n"
                                               "Averaging: 16 frames (5 so far)\n"
                                               "Persistence: 32 frames");
    c.reference.clear();
    c.math.reset();
    c.persistence = PersistenceDepth{0, true};
    EXPECT_EQ(overlays_text(c, "", 16), "Averaging: 16 frames\nPersistence: every frame");
}

} // namespace
} // namespace orvane::testing
