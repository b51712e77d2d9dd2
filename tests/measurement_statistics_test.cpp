// Statistics over frames, held to numpy's two-pass computation over the very same values, and
// their bookkeeping: frames without a value, the window's turnover, reset.

#include "core/analysis/measurement_statistics.h"
#include "support/files.h"
#include "support/row_name.h"
#include "support/run_program.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

using Values = std::vector<std::optional<double>>;

// The shortest text that reads back as the same double, so numpy sees exactly our values.
std::string exact_text(double v) {
    char buffer[32];
    return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, v).ptr);
}

struct NumpyCase {
    const char* name;
    std::size_t window;
    std::function<Values()> values;
};

Values normal(std::size_t n, double mean, double sd, unsigned seed) {
    std::mt19937_64 random(seed);
    std::normal_distribution<double> noise(mean, sd);
    Values v;
    for (std::size_t i = 0; i < n; ++i)
        v.push_back(noise(random));
    return v;
}

const NumpyCase kNumpyCases[] = {
    {"Noise", 0, [] { return normal(20000, 0.5, 0.1, 1); }},
    // 1000.000 V with a spread of 1 mV: a sum of squares about zero would keep no digit of it.
    {"LargeOffset", 0, [] { return normal(100000, 1000.0, 1e-3, 2); }},
    {"LargeOffsetWindow", 1000, [] { return normal(30000, 1000.0, 1e-3, 3); }},
    {"LargeOffsetLargestWindow", kMostStatisticsFrames,
     [] { return normal(250000, -1000.0, 1e-3, 4); }},
    // A slow ramp of 10 V under 1 mV of noise: the window's mean moves far from where it began.
    {"DriftWindow", 5000,
     [] {
         Values v = normal(60000, 0, 1e-3, 5);
         for (std::size_t i = 0; i < v.size(); ++i)
             *v[i] += 1 + 10.0 * static_cast<double>(i) / static_cast<double>(v.size());
         return v;
     }},
    // A spread of a kilovolt leaves the window and one of a millivolt stays: taking the wide
    // values out by updates alone would leave their rounding larger than what is left.
    {"WideThenNarrowWindow", 1000,
     [] {
         Values v = normal(3500, 5, 1000, 6);
         for (const auto& x : normal(5000, 5, 1e-3, 7))
             v.push_back(x);
         return v;
     }},
    {"SmallestWindow", kFewestStatisticsFrames, [] { return normal(5000, 3, 1, 8); }},
    // Frames without the value (a frequency of a flat trace) among those with it.
    {"GapsEverySeventh", 0,
     [] {
         Values v = normal(20000, 50, 0.01, 9);
         for (std::size_t i = 0; i < v.size(); i += 7)
             v[i].reset();
         return v;
     }},
    {"GapsInWindow", 777,
     [] {
         Values v = normal(20000, 50, 0.01, 10);
         for (std::size_t i = 0; i < v.size(); ++i)
             if (i % 7 == 0 || (i >= 5000 && i < 6000))
                 v[i].reset();
         return v;
     }},
};

// What we got after some frames, beside the frames numpy is to look at.
struct Checkpoint {
    std::size_t frames;
    StatisticsSummary ours;
};

// Python's numpy from Debian (python3-numpy), over the values that ended each checkpoint's
// window: count, mean, min, max and the two-pass standard deviation, one line each.
TEST(Statistics, EqualNumpysTwoPassOverTheSameValues) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::vector<std::vector<Checkpoint>> checkpoints;
    std::string list;
    for (const NumpyCase& c : kNumpyCases) {
        const Values values = c.values();
        RunningStatistics stats(c.window);
        std::vector<Checkpoint> points;
        std::string text;
        for (std::size_t i = 0; i < values.size(); ++i) {
            stats.add(values[i]);
            text += values[i] ? exact_text(*values[i]) : std::string("nan");
            text += '\n';
            // Often early on, where the window is filling, then every few hundred frames.
            const std::size_t n = i + 1;
            if (n < 20 || n % 397 == 0 || n == values.size())
                points.push_back({n, stats.summary()});
        }
        put_file(dir.filePath(QString::fromLatin1(c.name)), text);
        list += std::string(c.name) + ' ' + std::to_string(c.window);
        for (const Checkpoint& p : points)
            list += ' ' + std::to_string(p.frames);
        list += '\n';
        checkpoints.push_back(std::move(points));
    }
    put_file(dir.filePath("cases"), list);

    const QString python3 = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    ASSERT_FALSE(python3.isEmpty()) << "python3-numpy is installed by scripts/install-deps.sh";
    const Finished r =
        run_program(python3, dir.path(),
                    {"-c", "import numpy as np\n"
                           "for line in open('cases'):\n"
                           "    name, window, *ends = line.split()\n"
                           "    window = int(window)\n"
                           "    x = np.loadtxt(name)\n"
                           "    for end in map(int, ends):\n"
                           "        w = x[max(0, end - window) if window else 0:end]\n"
                           "        w = w[~np.isnan(w)]\n"
                           "        m = np.mean(w) if w.size else 0.0\n"
                           "        sd = np.sqrt(np.mean((w - m) ** 2)) if w.size else 0.0\n"
                           "        lo, hi = (w.min(), w.max()) if w.size else (0.0, 0.0)\n"
                           "        print(name, end, w.size, repr(float(m)), repr(float(sd)),\n"
                           "              repr(float(lo)), repr(float(hi)))\n"},
                    QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(r.exit_code, 0) << r.err;

    std::istringstream lines(r.out);
    for (std::size_t k = 0; k < std::size(kNumpyCases); ++k) {
        for (const Checkpoint& p : checkpoints[k]) {
            std::string name;
            std::size_t frames = 0, count = 0;
            double mean = 0, sd = 0, lo = 0, hi = 0;
            ASSERT_TRUE(lines >> name >> frames >> count >> mean >> sd >> lo >> hi)
                << kNumpyCases[k].name << " " << p.frames;
            ASSERT_EQ(name, kNumpyCases[k].name);
            ASSERT_EQ(frames, p.frames);
            SCOPED_TRACE(name + " after " + std::to_string(frames) + " frames");
            EXPECT_EQ(p.ours.count, count);
            EXPECT_EQ(p.ours.minimum, lo);
            EXPECT_EQ(p.ours.maximum, hi);
            EXPECT_LE(std::fabs(p.ours.mean - mean), 1e-12 * std::fabs(mean));
            EXPECT_LE(std::fabs(p.ours.deviation - sd), 1e-9 * sd);
        }
    }
}

// Small fixtures whose answers are known by hand: what a window holds as it turns over, what a
// frame without the value counts for, and what a reset leaves.
struct BookCase {
    const char* name;
    std::size_t window;
    Values values;
    StatisticsSummary expected;
};

const BookCase kBookCases[] = {
    {"NothingYet", 0, {}, {0, 0, 0, 0, 0}},
    {"OneValue", 0, {2.5}, {1, 2.5, 2.5, 2.5, 0}},
    {"OnlyFramesWithoutTheValue", 3, {std::nullopt, std::nullopt}, {0, 0, 0, 0, 0}},
    {"AllSinceReset", 0, {1, 3, std::nullopt, 5}, {3, 3, 1, 5, std::sqrt(8.0 / 3)}},
    // The window is of frames: the frame without a value pushes 1 out all the same.
    {"WindowOfFrames", 3, {1, 3, std::nullopt, 5}, {2, 4, 3, 5, 1}},
    // The extremes leave with their frames, the newest first and the oldest first.
    {"MaximumLeaves", 2, {9, 1, 2}, {2, 1.5, 1, 2, 0.5}},
    {"MinimumLeaves", 2, {-9, 4, 3}, {2, 3.5, 3, 4, 0.5}},
    {"ValuesLeaveTheWindowEmpty", 2, {7, 8, std::nullopt, std::nullopt}, {0, 0, 0, 0, 0}},
    {"SameValueRepeated", 4, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, {4, 0.1, 0.1, 0.1, 0}},
    {"NotFiniteIsNoValue", 0, {INFINITY, NAN, 4.0}, {1, 4, 4, 4, 0}},
};

class StatisticsBook : public ::testing::TestWithParam<BookCase> {};

TEST_P(StatisticsBook, HoldsWhatTheFramesGave) {
    const BookCase& c = GetParam();
    RunningStatistics stats(c.window);
    for (const auto& v : c.values)
        stats.add(v);
    const StatisticsSummary s = stats.summary();
    EXPECT_EQ(s.count, c.expected.count);
    EXPECT_DOUBLE_EQ(s.mean, c.expected.mean);
    EXPECT_EQ(s.minimum, c.expected.minimum);
    EXPECT_EQ(s.maximum, c.expected.maximum);
    EXPECT_NEAR(s.deviation, c.expected.deviation, 1e-15);

    // A reset forgets everything, and what comes after counts from nothing.
    stats.reset();
    EXPECT_EQ(stats.summary().count, 0u);
    stats.add(6.0);
    stats.add(8.0);
    const StatisticsSummary after = stats.summary();
    EXPECT_EQ(after.count, 2u);
    EXPECT_DOUBLE_EQ(after.mean, 7);
    EXPECT_DOUBLE_EQ(after.deviation, 1);
}

INSTANTIATE_TEST_SUITE_P(, StatisticsBook, ::testing::ValuesIn(kBookCases), RowName());

// A frame's measurements go to their own trace and name; the math trace counts only in frames
// drawn with it; the frame count is the window's once it is full.
TEST(FrameStatistics, KeepsEachTraceAndNameApart) {
    FrameStatistics stats(3);
    Measurements a, b, math;
    a.peak_to_peak = 2;
    a.frequency = 50;
    b.peak_to_peak = 4;
    math.peak_to_peak = 6;
    stats.add(a, b, &math);
    a.peak_to_peak = 3;
    a.frequency.reset();
    stats.add(a, b);
    EXPECT_EQ(stats.frames(), 2u);
    const auto vpp = [&](StatisticsTrace t) { return stats.of(t, 0).summary(); };
    EXPECT_EQ(vpp(StatisticsTrace::Ch1).count, 2u);
    EXPECT_DOUBLE_EQ(vpp(StatisticsTrace::Ch1).mean, 2.5);
    EXPECT_DOUBLE_EQ(vpp(StatisticsTrace::Ch2).mean, 4);
    EXPECT_EQ(vpp(StatisticsTrace::Math).count, 1u);
    EXPECT_DOUBLE_EQ(vpp(StatisticsTrace::Math).mean, 6);
    const StatisticsSummary freq = stats.of(StatisticsTrace::Ch1, 5).summary();
    EXPECT_EQ(freq.count, 1u);
    EXPECT_DOUBLE_EQ(freq.mean, 50);

    stats.add(a, b);
    stats.add(a, b);
    EXPECT_EQ(stats.frames(), 3u);
    EXPECT_EQ(vpp(StatisticsTrace::Math).count, 0u) << "the math frame has left the window";
    EXPECT_EQ(stats.of(StatisticsTrace::Ch1, 5).summary().count, 0u);

    stats.reset();
    EXPECT_EQ(stats.frames(), 0u);
    EXPECT_EQ(vpp(StatisticsTrace::Ch2).count, 0u);
    EXPECT_EQ(stats.window(), 3u);
}

} // namespace
} // namespace orvane::testing
