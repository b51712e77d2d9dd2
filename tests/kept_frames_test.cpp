// The rules of kept frames apart from any window: the stop conditions as written and as met, the
// bounds of the history, and the names of recorded files.

#include "core/analysis/stop_condition.h"
#include "core/files/frame_recording.h"
#include "core/files/waveform_file.h"
#include "core/frame/frame_history.h"
#include "support/files.h"
#include "support/row_name.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <clocale>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;
using Compare = StopCondition::Compare;

struct GoodCondition {
    const char* name;
    const char* text;
    int channel;
    const char* quantity;
    Compare compare;
    double threshold;
};

const GoodCondition kGoodConditions[] = {
    {"Greater", "CH1.vpp>2.5", 1, "vpp", Compare::Greater, 2.5},
    {"Less", "CH2.freq<45", 2, "freq", Compare::Less, 45},
    {"AtLeast", "CH1.max>=1.2", 1, "max", Compare::GreaterOrEqual, 1.2},
    {"AtMost", "CH2.duty<=0.25", 2, "duty", Compare::LessOrEqual, 0.25},
    {"Negative", "CH1.min<-0.5", 1, "min", Compare::Less, -0.5},
    {"Exponent", "CH1.period>2e-3", 1, "period", Compare::Greater, 0.002},
    {"BlanksAndCase", "  ch2 . RMS  >  0.1 ", 2, "rms", Compare::Greater, 0.1},
    {"Clipped", "CH2.clipped=yes", 2, "clipped", Compare::Equal, 1},
    {"NotClipped", "CH1.clipped = No", 1, "clipped", Compare::Equal, 0},
    // With a unit, in the measurement's own.
    {"Millivolts", "CH1.vpp>25mV", 1, "vpp", Compare::Greater, 0.025},
    {"VoltsWithABlank", "CH2.max >= 5 V", 2, "max", Compare::GreaterOrEqual, 5},
    {"Kilohertz", "CH1.freq>1.5kHz", 1, "freq", Compare::Greater, 1500},
    {"Microseconds", "CH2.period<250 us", 2, "period", Compare::Less, 250e-6},
    {"MicroSign", "CH2.period<250 \xc2\xb5s", 2, "period", Compare::Less, 250e-6},
    {"Percent", "CH1.duty>=40%", 1, "duty", Compare::GreaterOrEqual, 0.4},
    // A channel alone: its signal above or below a level, or the measurement of the unit.
    {"ChannelAbove", "CH1>5", 1, "max", Compare::Greater, 5},
    {"ChannelAboveInVolts", "CH1 > 5 V", 1, "max", Compare::Greater, 5},
    {"ChannelBelow", "ch2<=-1.5", 2, "min", Compare::LessOrEqual, -1.5},
    {"ChannelFrequency", "CH2<45 Hz", 2, "freq", Compare::Less, 45},
    {"ChannelPeriod", "CH1>2 ms", 1, "period", Compare::Greater, 0.002},
    {"ChannelDuty", "CH1<25 %", 1, "duty", Compare::Less, 0.25},
    // Capital I, which a Turkish locale does not lower to i.
    {"CapitalI", "CH1.MIN>0", 1, "min", Compare::Greater, 0},
    {"ClippedInCapitals", "CH2.CLIPPED=YES", 2, "clipped", Compare::Equal, 1},
    {"Plus", "CH1.vpp>+2.5", 1, "vpp", Compare::Greater, 2.5},
    {"Subnormal", "CH1.vpp>1e-310", 1, "vpp", Compare::Greater, 1e-310},
};

class GoodStopCondition : public ::testing::TestWithParam<GoodCondition> {};

void expect_read_as_written(const GoodCondition& c) {
    const ParsedStopCondition parsed = parse_stop_condition(c.text);
    ASSERT_TRUE(parsed.condition) << parsed.why;
    EXPECT_EQ(parsed.condition->channel, c.channel);
    EXPECT_EQ(parsed.condition->quantity, c.quantity);
    EXPECT_EQ(parsed.condition->compare, c.compare);
    EXPECT_DOUBLE_EQ(parsed.condition->threshold, c.threshold);
    // Kept as written, for messages and the dialog, without the blanks around it.
    const std::string written = c.text;
    const std::size_t first = written.find_first_not_of(' ');
    EXPECT_EQ(parsed.condition->text,
              written.substr(first, written.find_last_not_of(' ') - first + 1));
}

TEST_P(GoodStopCondition, ReadsAsWritten) {
    expect_read_as_written(GetParam());
}

// The program takes the user's locale (Qt sets it from the environment), and the names are read
// the same under every one.
TEST_P(GoodStopCondition, ReadsTheSameUnderATurkishLocale) {
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
        GTEST_SKIP() << "the tr_TR.UTF-8 locale is not installed (scripts/install-deps.sh "
                        "generates it)";
    expect_read_as_written(GetParam());
    std::setlocale(LC_ALL, before.c_str());
}

INSTANTIATE_TEST_SUITE_P(Cases, GoodStopCondition, ::testing::ValuesIn(kGoodConditions), RowName());

struct BadCondition {
    const char* name;
    const char* text;
    const char* why; // a part of the reason given
};

const BadCondition kBadConditions[] = {
    {"Empty", "   ", "empty"},
    {"NoComparison", "CH1.vpp", "compares nothing"},
    {"NoSuchChannel", "CH3.vpp>1", "'CH3' is not a channel; use CH1 or CH2"},
    {"NoChannel", "vpp>1", "'vpp' is not a channel"},
    {"UnknownMeasurement", "CH1.volts>1",
     "there is no measurement 'volts'; the names are vpp, max"},
    {"NoNumber", "CH1.vpp>", "a number goes after >, in V"},
    {"NoFrequency", "CH2.freq<", "in Hz"},
    {"NotANumber", "CH1.vpp>abc", "'abc' is not a number"},
    {"UnitOfAnother", "CH1.vpp>45 Hz", "vpp is in V, not in 'Hz'"},
    {"ChannelInAnotherUnit", "CH1.duty>5 V", "duty is in %, not in 'V'"},
    {"UnknownUnit", "CH1.vpp>5 furlongs", "'furlongs' is not a unit here"},
    {"UnitAlone", "CH1.vpp>mV", "'mV' is not a number"},
    {"ChannelEqual", "CH1=5", "never exactly equal"},
    {"Comma", "CH1.vpp>2,5", "not a plain number; write it with a point"},
    {"Infinite", "CH1.vpp>inf", "'inf' is not a number"},
    {"Underflows", "CH1.vpp>=1e-400", "'1e-400' is closer to 0 than a number here can be"},
    {"UnderflowsWithALongMantissa", "CH1.min>-0.0001e-320", "is closer to 0"},
    {"Overflows", "CH1.vpp<1e400", "'1e400' is larger than a number here can be"},
    {"LongMantissaOverflows", "CH1.vpp<100000e308", "is larger than"},
    {"TwoSigns", "CH1.vpp>+-2", "'+-2' is not a number"},
    {"PlusAlone", "CH1.vpp>+", "'+' is not a number"},
    {"EqualOnAValue", "CH1.vpp=2", "never exactly equal"},
    {"ClippedAsNumber", "CH1.clipped>0", "clipped is yes or no"},
    {"ClippedMaybe", "CH1.clipped=maybe", "clipped is yes or no"},
};

class BadStopCondition : public ::testing::TestWithParam<BadCondition> {};

TEST_P(BadStopCondition, IsRefusedWithTheReason) {
    const ParsedStopCondition parsed = parse_stop_condition(GetParam().text);
    EXPECT_FALSE(parsed.condition);
    EXPECT_THAT(parsed.why, HasSubstr(GetParam().why));
}

INSTANTIATE_TEST_SUITE_P(Cases, BadStopCondition, ::testing::ValuesIn(kBadConditions), RowName());

StopCondition condition(const char* text) {
    return *parse_stop_condition(text).condition;
}

TEST(StopCondition, IsMetOnlyByItsChannelAndOnlyByAValueThatIsThere) {
    Measurements ch1, ch2;
    ch1.peak_to_peak = 2.6;
    ch1.frequency = 50;
    ch2.peak_to_peak = 1.0;
    ch2.clipped = true; // no frequency: a flat or too short trace

    struct Row {
        const char* text;
        bool met;
    };
    for (const Row& r :
         {Row{"CH1.vpp>2.5", true}, Row{"CH2.vpp>2.5", false}, Row{"CH1.vpp<2.6", false},
          Row{"CH1.vpp<=2.6", true}, Row{"CH1.freq<45", false}, Row{"CH1.freq>=50", true},
          Row{"CH2.freq<45", false}, Row{"CH2.freq>45", false}, Row{"CH2.clipped=yes", true},
          Row{"CH1.clipped=yes", false}, Row{"CH1.clipped=no", true}})
        EXPECT_EQ(condition_met(condition(r.text), ch1, ch2), r.met) << r.text;

    const std::vector<StopCondition> any{condition("CH2.freq<45"), condition("CH1.vpp>2.5"),
                                         condition("CH2.clipped=yes")};
    const StopCondition* first = first_condition_met(any, ch1, ch2);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text, "CH1.vpp>2.5");
    EXPECT_EQ(first_condition_met({condition("CH2.vpp>2")}, ch1, ch2), nullptr);
}

HistoryEntry entry_with(std::size_t text_bytes, int64_t ms = 0) {
    HistoryEntry e;
    e.arrival_ms = ms;
    WaveformSnapshot s;
    s.Rx_data.assign(text_bytes, 'A');
    e.set_snapshot(std::move(s));
    return e;
}

TEST(FrameHistory, KeepsTheNewestFramesUpToItsCount) {
    FrameHistory history(3);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(history.add(entry_with(4096, i)), i < 3 ? 0u : 1u);
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history.newest(0).arrival_ms, 4);
    EXPECT_EQ(history.newest(2).arrival_ms, 2);
    // Numbers count every frame, gone ones too.
    EXPECT_EQ(history.newest(0).number, 4u);
    EXPECT_EQ(history.text_bytes(), 3u * 4096);
}

TEST(FrameHistory, OfNoFramesKeepsNothing) {
    FrameHistory history(0);
    history.add(entry_with(4096));
    EXPECT_TRUE(history.empty());
    EXPECT_EQ(history.text_bytes(), 0u);
}

TEST(FrameHistory, LetsOldFramesGoToStayWithinItsBytes) {
    FrameHistory history(100, 10000);
    history.add(entry_with(4096, 1));
    history.add(entry_with(4096, 2));
    EXPECT_EQ(history.size(), 2u);
    // A flood's read: the two before it go, the newest stays though it alone is over the bound.
    EXPECT_EQ(history.add(entry_with(50000, 3)), 2u);
    ASSERT_EQ(history.size(), 1u);
    EXPECT_EQ(history.newest(0).arrival_ms, 3);
    EXPECT_EQ(history.add(entry_with(10, 4)), 1u);
    EXPECT_EQ(history.text_bytes(), 10u);
}

// A whole frame of hex digits, sample k of CH1 at `a` + 97 k and of CH2 at `b` - 13 k.
std::string hex_frame(uint16_t a, uint16_t b, bool lower = false) {
    std::string text;
    for (int k = 0; k < kFramePairs; ++k) {
        char group[9];
        std::snprintf(group, sizeof group, lower ? "%04x%04x" : "%04X%04X",
                      static_cast<uint16_t>(a + 97 * k), static_cast<uint16_t>(b - 13 * k));
        text += group;
    }
    return text;
}

// Every kind of reply comes back as it came, whether it is kept two digits to a byte or as its
// text, and reads as the same counts either way.
TEST(PackedReply, GivesBackEveryReplyByteForByte) {
    std::string mixed = hex_frame(0x1A2B, 0xC3D4);
    mixed[4] = static_cast<char>(std::tolower(static_cast<unsigned char>(mixed[4])));
    std::string line_ends = hex_frame(0x8000, 0x8000);
    line_ends.replace(1030, 2, "\r\n");
    std::string binary(4096, '\0');
    for (size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>(i * 131 + 7);
    std::string digits(4096, '0');
    for (size_t i = 0; i < digits.size(); ++i)
        digits[i] = static_cast<char>('0' + i % 10);
    struct Case {
        const char* name;
        std::string text;
        bool packed;
    };
    const Case cases[] = {
        {"empty", "", false},
        {"whole, upper case", hex_frame(0x1A2B, 0xC3D4), true},
        {"whole, lower case", hex_frame(0x1A2B, 0xC3D4, true), true},
        {"whole, digits only", digits, true},
        {"whole, every count at its ends", hex_frame(0xFFFF, 0x0000), true},
        {"mixed case", mixed, false},
        {"cut short, an odd length", hex_frame(0x1A2B, 0xC3D4).substr(0, 1001), true},
        {"one character short", hex_frame(0x1A2B, 0xC3D4).substr(0, 4095), true},
        {"a frame and the start of the next", hex_frame(1, 2) + hex_frame(3, 4).substr(0, 9), true},
        {"a frame in lower case after one in upper", hex_frame(1, 2) + hex_frame(3, 4, true),
         false},
        {"line ends inside", line_ends, false},
        {"garbage", binary, false},
    };
    for (const Case& c : cases) {
        // From the text alone, and as the cycle keeps a frame: with the counts it decoded.
        for (const bool decoded : {false, true}) {
            const PackedReply r =
                decoded ? PackedReply(c.text, decode_counts(c.text)) : PackedReply(c.text);
            const std::string name = std::string(c.name) + (decoded ? ", decoded" : "");
            EXPECT_EQ(r.text(), c.text) << name;
            EXPECT_EQ(r.size(), c.text.size()) << name;
            EXPECT_EQ(r.counts(), decode_counts(c.text)) << name;
            EXPECT_EQ(r.packed(), c.packed) << name;
            if (c.packed) {
                EXPECT_LT(r.heap_bytes(), c.text.size() * 6 / 10) << name;
            }
        }
    }
}

// What a kept entry gives back is the waveform file saved at its arrival, byte for byte, though
// entries with the same settings share one copy of them.
TEST(FrameHistory, GivesBackEachFileAsSavedAndSharesSettingsOnlyWhileTheyAreTheSame) {
    const auto snapshot = [](const std::string& text, const char* tbase, int16_t position) {
        WaveformSnapshot s;
        s.panel.Tbase_cmd = "5";
        s.panel.Tbase_str = tbase;
        s.panel.Ch1_vdiv_str = "1 V";
        s.panel.Ch1_scale = 0.02f;
        s.panel.Tbase_scale = 0.0002f;
        s.Vposch1 = position;
        s.options[3] = true;
        s.Info_on = true;
        s.Rx_data = text;
        return s;
    };
    const std::vector<WaveformSnapshot> saved{
        snapshot(hex_frame(1, 2), "10mS", 200), snapshot(hex_frame(3, 4, true), "10mS", 200),
        snapshot(hex_frame(5, 6).substr(0, 77), "10mS", 200),
        snapshot(hex_frame(7, 8), "20mS", 200), snapshot(hex_frame(9, 10), "20mS", 201)};
    FrameHistory history(4);
    for (const WaveformSnapshot& s : saved) {
        HistoryEntry e;
        e.set_snapshot(s);
        history.add(std::move(e));
    }
    // The first went with the count; its settings stay with the second, which shared them.
    ASSERT_EQ(history.size(), 4u);
    for (std::size_t age = 0; age < 4; ++age) {
        const WaveformSnapshot& s = saved[saved.size() - 1 - age];
        EXPECT_EQ(waveform_file_text(history.newest(age).snapshot()), waveform_file_text(s))
            << "age " << age;
        const FrameSamples f = history.newest(age).samples();
        EXPECT_EQ(f.ch1.raw, decode_counts(s.Rx_data).ch1) << "age " << age;
        EXPECT_EQ(f.Ch1_scale, 0.02f);
    }
    EXPECT_EQ(&history.newest(3).settings(), &history.newest(2).settings());
    EXPECT_NE(&history.newest(2).settings(), &history.newest(1).settings());
    EXPECT_NE(&history.newest(1).settings(), &history.newest(0).settings());
}

// The byte bound holds whatever comes, floods and changing settings among whole frames, and
// what the history says it holds is what its entries hold, through every drop.
TEST(FrameHistory, StaysWithinItsBytesAndCountsThemRight) {
    FrameHistory history(1000, 20000);
    std::size_t largest_alone = 0;
    for (int i = 0; i < 200; ++i) {
        WaveformSnapshot s;
        s.panel.Tbase_str = i % 7 < 3 ? "10mS" : "20mS";
        s.Rx_data = i % 13 == 0  ? std::string(static_cast<size_t>(9000 + 100 * i), 'Z')
                    : i % 5 == 0 ? hex_frame(1, 2).substr(0, 50)
                                 : hex_frame(static_cast<uint16_t>(i), 7, i % 2 == 0);
        HistoryEntry e;
        e.arrival_ms = i;
        e.set_snapshot(std::move(s));
        history.add(std::move(e));
        std::size_t sum = 0;
        for (std::size_t age = 0; age < history.size(); ++age)
            sum += history.newest(age).bytes();
        ASSERT_EQ(history.bytes(), sum) << "after frame " << i;
        if (history.size() == 1)
            largest_alone = std::max(largest_alone, history.bytes());
        else
            ASSERT_LE(history.bytes(), history.byte_bound()) << "after frame " << i;
        EXPECT_EQ(history.newest(0).arrival_ms, i);
    }
    EXPECT_GT(largest_alone, history.byte_bound());
    // A whole frame from the port holds not much more than its samples (2 kB).
    HistoryEntry whole;
    WaveformSnapshot s;
    s.Rx_data = hex_frame(1, 2);
    whole.set_snapshot(s);
    EXPECT_LT(whole.bytes(), 2 * 4096u * 4 / 5);
    FrameHistory thousand(1000);
    for (int i = 0; i < 1000; ++i) {
        HistoryEntry e;
        e.set_snapshot(s);
        thousand.add(std::move(e));
    }
    EXPECT_EQ(thousand.size(), 1000u);
    EXPECT_LT(thousand.bytes(), 1000u * 2600);
}

TEST(RecordingFileName, IsTheArrivalInUtcToTheMillisecond) {
    // 2026-12-24 19:39:00.123 UTC
    constexpr int64_t kMs = 1798141140123;
    EXPECT_EQ(recording_file_name(kMs), "20261224-193900.123.txt");
    EXPECT_EQ(recording_file_name(kMs, 1), "20261224-193900.123_001.txt");
    EXPECT_EQ(recording_file_name(0), "19700101-000000.000.txt");

    // A plain sort of the names is the order of arrival, same-millisecond frames included.
    const std::vector<std::string> arrived{
        recording_file_name(kMs - 1),    recording_file_name(kMs),
        recording_file_name(kMs, 1),     recording_file_name(kMs, 2),
        recording_file_name(kMs, 10),    recording_file_name(kMs + 1),
        recording_file_name(kMs + 1000), recording_file_name(kMs + 86400000)};
    std::vector<std::string> sorted = arrived;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, arrived);
}

// A recorder's names, one for each frame in the order the frames came, sort in that order
// whatever the clock did; a name that is taken is never written over.
struct ClockRun {
    const char* name;
    std::vector<const char*> left; // files in the folder before the recording
    int frames;
    int64_t (*clock)(int frame);
    std::vector<std::pair<int, const char*>> names; // frame -> the name it got
};

void PrintTo(const ClockRun& c, std::ostream* os) {
    *os << c.name;
}

constexpr int64_t kArrival = 1798141140123; // 2026-12-24 19:39:00.123 UTC

const ClockRun kClockRuns[] = {
    {"ClockGoingOn",
     {},
     3,
     [](int f) { return kArrival + 1000 * f; },
     {{0, "20261224-193900.123.txt"},
      {1, "20261224-193901.123.txt"},
      {2, "20261224-193902.123.txt"}}},
    {"ClockSetBack",
     {},
     5,
     [](int f) {
         return kArrival + std::array<int64_t, 5>{0, 5, -1000, 3, 6}[static_cast<std::size_t>(f)];
     },
     {{0, "20261224-193900.123.txt"},
      {1, "20261224-193900.128.txt"},
      {2, "20261224-193900.128_001.txt"},
      {3, "20261224-193900.128_002.txt"},
      {4, "20261224-193900.129.txt"}}},
    {"ClockStandingStill",
     {},
     1002,
     [](int) { return kArrival; },
     {{0, "20261224-193900.123.txt"},
      {1, "20261224-193900.123_001.txt"},
      {999, "20261224-193900.123_999.txt"},
      {1000, "20261224-193900.124.txt"},
      {1001, "20261224-193900.124_001.txt"}}},
    {"NamesLeftByAnEarlierRun",
     {"20261224-193900.123.txt", "20261224-193900.123_001.txt"},
     2,
     [](int f) { return kArrival + f; },
     {{0, "20261224-193900.123_002.txt"}, {1, "20261224-193900.124.txt"}}},
};

class RecordingNames : public ::testing::TestWithParam<ClockRun> {};

TEST_P(RecordingNames, SortAsTheFramesCame) {
    const ClockRun& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const char* name : c.left)
        put_file(dir.filePath(name), "left");
    FrameRecorder recorder(dir.path());
    ASSERT_EQ(recorder.start(), "");
    WaveformSnapshot s;
    std::vector<std::string> names;
    for (int f = 0; f < c.frames; ++f) {
        s.Rx_data = std::to_string(f);
        const FrameRecorder::Written w = recorder.record(s, c.clock(f));
        ASSERT_EQ(w.why, "") << f;
        names.push_back(QFileInfo(w.path).fileName().toStdString());
    }
    for (const auto& [frame, name] : c.names)
        EXPECT_EQ(names.at(static_cast<std::size_t>(frame)), name) << frame;
    const auto out_of_order = std::is_sorted_until(names.begin(), names.end());
    EXPECT_EQ(out_of_order, names.end()) << *out_of_order << " after " << *(out_of_order - 1);
    for (const char* name : c.left)
        EXPECT_EQ(file_bytes(dir.filePath(name)), "left") << name;
    EXPECT_EQ(entries(dir.path()).size(), c.left.size() + names.size());
}

INSTANTIATE_TEST_SUITE_P(Cases, RecordingNames, ::testing::ValuesIn(kClockRuns), RowName());

// Two windows recording into one folder, their clocks alike to the millisecond: neither ever
// writes over a frame of the other.
TEST(FrameRecorder, BesideAnotherInTheSameFolderLosesNoFrame) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr int kFrames = 400;
    std::vector<std::string> whys[2];
    const auto record = [&](int writer) {
        FrameRecorder recorder(dir.path());
        WaveformSnapshot s;
        for (int f = 0; f < kFrames; ++f) {
            s.Rx_data = std::to_string(writer) + "/" + std::to_string(f);
            // Every tenth frame a millisecond on, so that both often want the same name.
            whys[writer].push_back(recorder.record(s, kArrival + f / 10).why);
        }
    };
    std::thread other(record, 1);
    record(0);
    other.join();
    for (const auto& w : whys)
        EXPECT_EQ(std::count(w.begin(), w.end(), std::string()), kFrames);

    std::set<std::string> frames;
    for (const QString& name : entries(dir.path())) {
        const WaveformRead read = read_waveform_file(dir.filePath(name));
        ASSERT_TRUE(read.snapshot) << name.toStdString() << ": " << read.why;
        frames.insert(read.snapshot->Rx_data);
    }
    EXPECT_EQ(frames.size(), 2u * kFrames);
    EXPECT_EQ(entries(dir.path()).size(), 2 * kFrames) << "nothing but the frames";
}

} // namespace
} // namespace orvane::testing
