// Limits on measurements as written and as kept or broken, and the summary of many frames as a
// script reads it.

#include "core/analysis/measurement_limits.h"
#include "core/analysis/statistics_table.h"
#include "support/row_name.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

struct GoodLimit {
    const char* name;
    const char* text;
    StatisticsTrace trace;
    const char* quantity;
    std::optional<double> low, high;
    bool low_included, high_included;
};

constexpr auto kNone = std::nullopt;

const GoodLimit kGoodLimits[] = {
    {"Range", "CH1.vpp=3.9..4.1", StatisticsTrace::Ch1, "vpp", 3.9, 4.1, true, true},
    {"AtLeast", "CH2.freq>=45", StatisticsTrace::Ch2, "freq", 45, kNone, true, true},
    {"Above", "CH2.freq>45", StatisticsTrace::Ch2, "freq", 45, kNone, false, true},
    {"AtMost", "CH1.duty<=0.6", StatisticsTrace::Ch1, "duty", kNone, 0.6, true, true},
    {"Below", "CH1.period<2e-3", StatisticsTrace::Ch1, "period", kNone, 0.002, true, false},
    {"NegativeRange", "CH1.min=-1.5..-0.5", StatisticsTrace::Ch1, "min", -1.5, -0.5, true, true},
    {"OnePointRange", "CH1.mean=0..0", StatisticsTrace::Ch1, "mean", 0, 0, true, true},
    {"Math", "math.rms<0.5", StatisticsTrace::Math, "rms", kNone, 0.5, true, false},
    {"BlanksAndCase", "  Ch2 . VPP = 1 .. 2 ", StatisticsTrace::Ch2, "vpp", 1, 2, true, true},
    {"NotClipped", "CH1.clipped=no", StatisticsTrace::Ch1, "clipped", kNone, kNone, true, true},
    {"CapitalI", "CH1.MIN=-1.5..-0.5", StatisticsTrace::Ch1, "min", -1.5, -0.5, true, true},
    {"CapitalNotClipped", "CH1.CLIPPED=NO", StatisticsTrace::Ch1, "clipped", kNone, kNone, true,
     true},
};

class LimitsRead : public ::testing::TestWithParam<GoodLimit> {};

void expect_read_as_written(const GoodLimit& c) {
    const ParsedLimit p = parse_limit(c.text);
    ASSERT_TRUE(p.limit) << p.why;
    EXPECT_EQ(p.limit->trace, c.trace);
    EXPECT_EQ(p.limit->quantity, c.quantity);
    EXPECT_EQ(p.limit->low, c.low);
    EXPECT_EQ(p.limit->high, c.high);
    if (c.low) {
        EXPECT_EQ(p.limit->low_included, c.low_included);
    }
    if (c.high) {
        EXPECT_EQ(p.limit->high_included, c.high_included);
    }
    // Read back from its own text, one a line, as the Limits dialog keeps them.
    const LimitList again = read_limits(limits_text({*p.limit, *p.limit}));
    ASSERT_EQ(again.why, "");
    ASSERT_EQ(again.limits.size(), 2u);
    EXPECT_EQ(again.limits[1], *p.limit);
}

TEST_P(LimitsRead, AsWritten) {
    expect_read_as_written(GetParam());
}

// The program takes the user's locale (Qt sets it from the environment), and the names are read
// the same under every one.
TEST_P(LimitsRead, TheSameUnderATurkishLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/install-deps.sh "
                        "generates it)";
    expect_read_as_written(GetParam());
    std::setlocale(LC_ALL, before.c_str());
}

INSTANTIATE_TEST_SUITE_P(, LimitsRead, ::testing::ValuesIn(kGoodLimits), RowName());

struct BadLimit {
    const char* name;
    const char* text;
    const char* why;
};

const BadLimit kBadLimits[] = {
    {"Empty", "  ", "it is empty"},
    {"NoComparison", "CH1.vpp", "it gives no limit"},
    {"NoSuchTrace", "CH3.vpp<1", "'CH3' is not a trace; use CH1, CH2 or MATH"},
    {"NoMeasurement", "CH1<1", "a measurement goes after CH1, as in CH1.vpp"},
    {"NoSuchMeasurement", "CH1.volts<1", "there is no measurement 'volts'"},
    {"Equal", "CH1.vpp=4", "never exactly equal"},
    {"DoubleEqual", "CH1.vpp==4", "'==' compares nothing"},
    {"Backwards", "CH1.vpp=>4", "'=>' compares nothing"},
    {"EmptyRange", "CH1.vpp=4.1..3.9", "the range 4.1..3.9 is empty"},
    {"HalfRange", "CH1.vpp=3.9..", "'' is not a number"},
    {"NoNumber", "CH2.freq>=", "a number goes after >=, in Hz"},
    {"Unit", "CH1.vpp<25mV", "without a unit"},
    {"NotFinite", "CH1.vpp<inf", "'inf' is not a number"},
    {"ClippedAsNumber", "CH1.clipped<1", "clipped is yes or no: write CH1.clipped=no"},
};

class LimitsRefused : public ::testing::TestWithParam<BadLimit> {};

TEST_P(LimitsRefused, WithTheReason) {
    const ParsedLimit p = parse_limit(GetParam().text);
    EXPECT_FALSE(p.limit);
    EXPECT_THAT(p.why, HasSubstr(GetParam().why));
}

INSTANTIATE_TEST_SUITE_P(, LimitsRefused, ::testing::ValuesIn(kBadLimits), RowName());

TEST(LimitList, NamesTheLineItCannotRead) {
    const LimitList l = read_limits("CH1.vpp=3.9..4.1\r\n\n  CH2.freq>=\n");
    EXPECT_TRUE(l.limits.empty());
    EXPECT_EQ(l.why, "Line 3, CH2.freq>=: a number goes after >=, in Hz");
}

// One frame against limits at and around its values: bounds are kept when they are equal to
// the value unless written strictly, a value that is not there breaks its limit, and the math
// trace's limits wait for a frame drawn with it.
struct Judged {
    const char* name;
    const char* limit;
    bool kept;
};

const Judged kJudged[] = {
    {"InsideRange", "CH1.vpp=3.9..4.1", true},     {"RangeIncludesEnds", "CH1.vpp=4..4", true},
    {"AboveRange", "CH1.vpp=3.5..3.9", false},     {"BelowRange", "CH1.vpp=4.1..5", false},
    {"AtLeastEqual", "CH1.vpp>=4", true},          {"AboveEqualFails", "CH1.vpp>4", false},
    {"AtMostEqual", "CH1.vpp<=4", true},           {"BelowEqualFails", "CH1.vpp<4", false},
    {"OtherChannel", "CH2.vpp>=4", false},         {"FrequencyThere", "CH1.freq=49..51", true},
    {"FrequencyNotThere", "CH2.freq>=0", false},   {"ClippedAsWanted", "CH2.clipped=yes", true},
    {"ClippedNotWanted", "CH2.clipped=no", false}, {"MathOfAFrameWithout", "MATH.vpp<0", true},
};

class LimitsJudge : public ::testing::TestWithParam<Judged> {};

TEST_P(LimitsJudge, AFrame) {
    Measurements ch1, ch2;
    ch1.peak_to_peak = 4;
    ch1.frequency = 50;
    ch2.peak_to_peak = 1;
    ch2.clipped = true;
    const ParsedLimit p = parse_limit(GetParam().limit);
    ASSERT_TRUE(p.limit) << p.why;
    EXPECT_EQ(within_limit(*p.limit, {ch1, ch2}), GetParam().kept);
    const auto broken = broken_limits({*p.limit}, {ch1, ch2});
    EXPECT_EQ(broken.empty(), GetParam().kept);
}

INSTANTIATE_TEST_SUITE_P(, LimitsJudge, ::testing::ValuesIn(kJudged), RowName());

TEST(BrokenLimits, NameWhatEachSaw) {
    Measurements ch1, ch2, math;
    ch1.peak_to_peak = 4.23;
    ch2.clipped = true;
    math.peak_to_peak = 2;
    const LimitList l = read_limits("CH1.vpp=3.9..4.1\nCH2.freq>=45\nCH2.clipped=no\n"
                                    "MATH.vpp<=2\nMATH.vpp<2\nCH1.vpp>1\n");
    ASSERT_EQ(l.why, "");
    const FrameMeasurements m{ch1, ch2, &math};
    EXPECT_EQ(broken_limits_text(broken_limits(l.limits, m), m),
              "CH1.vpp=3.9..4.1 (vpp=4.23), CH2.freq>=45 (freq=-), CH2.clipped=no (clipped=yes), "
              "MATH.vpp<2 (vpp=2)");
}

// Two frames with known statistics: CH1 vpp 1 and 3 (mean 2, deviation 1), a frequency in one
// of them only; CH2 flat at 0.5.
FrameStatistics two_frames(bool math) {
    FrameStatistics stats;
    Measurements a, b, flat;
    a.peak_to_peak = 1;
    a.frequency = 50;
    b.peak_to_peak = 3;
    flat.mean = flat.maximum = flat.minimum = 0.5;
    stats.add(a, flat, math ? &a : nullptr);
    stats.add(b, flat, math ? &b : nullptr);
    return stats;
}

TEST(StatisticsTable, TextHasABlockOfLinesPerTraceAndStatistic) {
    const std::string text = statistics_text(two_frames(true), true, 1);
    EXPECT_EQ(text.substr(0, text.find("summary: CH2")),
              "summary: 2 files, 1 outside its limits\n"
              "summary: CH1 count vpp=2 max=2 min=2 mean=2 rms=2 freq=1 period=0 duty=0\n"
              "summary: CH1 mean vpp=2 max=0 min=0 mean=0 rms=0 freq=50 period=- duty=-\n"
              "summary: CH1 min vpp=1 max=0 min=0 mean=0 rms=0 freq=50 period=- duty=-\n"
              "summary: CH1 max vpp=3 max=0 min=0 mean=0 rms=0 freq=50 period=- duty=-\n"
              "summary: CH1 sd vpp=1 max=0 min=0 mean=0 rms=0 freq=0 period=- duty=-\n");
    EXPECT_THAT(text, HasSubstr("summary: CH2 mean vpp=0 max=0.5 min=0.5 mean=0.5 rms=0 freq=-"));
    EXPECT_THAT(text, HasSubstr("\nsummary: MATH sd vpp=1 "));
    EXPECT_EQ(statistics_text(FrameStatistics(), false, std::nullopt).substr(0, 18),
              "summary: 0 files\ns");
}

TEST(StatisticsTable, CsvRowsFillTheMeasurementColumns) {
    const std::string rows = statistics_csv_rows(two_frames(false), false);
    EXPECT_EQ(rows.substr(0, rows.find('\n')), "summary count,2,2,2,2,2,1,0,0,2,2,2,2,2,0,0,0,-,-");
    EXPECT_THAT(rows, HasSubstr("\nsummary mean,2,0,0,0,0,50,-,-,0,0.5,0.5,0.5,0,-,-,-,-,-\n"));
    EXPECT_THAT(rows, HasSubstr("\nsummary sd,1,"));
    const std::string with_math = statistics_csv_rows(two_frames(true), true);
    EXPECT_THAT(with_math, HasSubstr("\nsummary max,3,0,0,0,0,50,-,-,0,0.5,0.5,0.5,0,-,-,-,-,-,"
                                     "3,0,0,0,0,50,-,-,-\n"));
}

TEST(StatisticsTable, JsonIsOneObjectOfEveryColumnsStatistics) {
    const std::string line = statistics_json_line(two_frames(false), false, std::nullopt);
    const std::string start = "{\"summary\":{\"files\":2,\"ch1_vpp\":{\"count\":2,\"mean\":2,"
                              "\"min\":1,\"max\":3,\"sd\":1},\"ch1_max\":{\"count\":2,";
    EXPECT_EQ(line.substr(0, start.size()), start);
    EXPECT_THAT(line, HasSubstr("\"ch2_freq\":{\"count\":0,\"mean\":null,\"min\":null,\"max\":null,"
                                "\"sd\":null}"));
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
    EXPECT_THAT(statistics_json_line(two_frames(true), true, 0),
                HasSubstr("{\"summary\":{\"files\":2,\"failed\":0,"));
}

} // namespace
} // namespace orvane::testing
