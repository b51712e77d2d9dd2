// Unit tests of the simulated instrument's pure logic (sim/instrument.h): commands, the
// volts-to-value mapping and the frames.
#include "instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <functional>
#include <numeric>
#include <set>
#include <string>
#include <vector>

using namespace orvane::sim;

namespace {

struct Decoded {
    std::vector<std::uint16_t> ch1, ch2;
};

// Decodes a well-formed frame (upper- or lower-case hex).
Decoded decode(const std::string& frame) {
    Decoded d;
    for (std::size_t k = 0; k + kCharsPerRecord <= frame.size(); k += kCharsPerRecord) {
        d.ch1.push_back(static_cast<std::uint16_t>(std::stoul(frame.substr(k, 4), nullptr, 16)));
        d.ch2.push_back(
            static_cast<std::uint16_t>(std::stoul(frame.substr(k + 4, 4), nullptr, 16)));
    }
    return d;
}

double mean_volts(const std::vector<std::uint16_t>& values, double volts_per_div) {
    double sum = 0;
    for (auto v : values)
        sum += (static_cast<double>(v) - kZeroValue) / kCountsPerDiv * volts_per_div;
    return sum / static_cast<double>(values.size());
}

// Upward crossings of the midpoint between the samples' min and max.
int rising_crossings(const std::vector<std::uint16_t>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    const double mid = (static_cast<double>(*lo) + *hi) / 2.0;
    int n = 0;
    for (std::size_t i = 1; i < values.size(); ++i)
        if (values[i - 1] < mid && values[i] >= mid)
            ++n;
    return n;
}

InstrumentState with_commands(const std::string& commands) {
    InstrumentState s;
    for (char c : commands)
        apply_command(s, c);
    return s;
}

} // namespace

// ---- commands ------------------------------------------------------------------------------

TEST(SimCommands, StartState) {
    const InstrumentState s;
    EXPECT_DOUBLE_EQ(s.volts_per_div(0), 1.0);
    EXPECT_DOUBLE_EQ(s.volts_per_div(1), 1.0);
    EXPECT_EQ(s.channels[0].coupling, Coupling::DC);
    EXPECT_EQ(s.channels[1].coupling, Coupling::DC);
    EXPECT_DOUBLE_EQ(s.time_per_div(), 10e-3);
}

struct CommandCase {
    char byte;
    std::function<void(InstrumentState&)> expect; // applies the expected change to a copy
    const char* what;
};

TEST(SimCommands, EachCommandChangesExactlyItsSetting) {
    auto ch1_volts = [](int i) {
        return [i](InstrumentState& s) { s.channels[0].volts_index = i; };
    };
    auto ch2_volts = [](int i) {
        return [i](InstrumentState& s) { s.channels[1].volts_index = i; };
    };
    auto coupling = [](int ch, Coupling c) {
        return
            [ch, c](InstrumentState& s) { s.channels[static_cast<std::size_t>(ch)].coupling = c; };
    };
    auto timebase = [](int i) { return [i](InstrumentState& s) { s.timebase_index = i; }; };
    const std::vector<CommandCase> cases = {
        {'B', ch1_volts(0), "CH1 25 mV"},
        {'C', ch1_volts(1), "CH1 50 mV"},
        {'D', ch1_volts(2), "CH1 100 mV"},
        {'E', ch1_volts(3), "CH1 200 mV"},
        {'F', ch1_volts(4), "CH1 500 mV"},
        {'G', ch1_volts(5), "CH1 1 V"},
        {'H', ch1_volts(6), "CH1 2 V"},
        {'I', ch1_volts(7), "CH1 5 V"},
        {'b', ch2_volts(0), "CH2 25 mV"},
        {'c', ch2_volts(1), "CH2 50 mV"},
        {'d', ch2_volts(2), "CH2 100 mV"},
        {'e', ch2_volts(3), "CH2 200 mV"},
        {'f', ch2_volts(4), "CH2 500 mV"},
        {'g', ch2_volts(5), "CH2 1 V"},
        {'h', ch2_volts(6), "CH2 2 V"},
        {'i', ch2_volts(7), "CH2 5 V"},
        {'U', coupling(0, Coupling::DC), "CH1 DC"},
        {'V', coupling(0, Coupling::AC), "CH1 AC"},
        {'W', coupling(0, Coupling::GND), "CH1 GND"},
        {'u', coupling(1, Coupling::DC), "CH2 DC"},
        {'v', coupling(1, Coupling::AC), "CH2 AC"},
        {'w', coupling(1, Coupling::GND), "CH2 GND"},
        {'0', timebase(0), "500 us (CH1)"},
        {'1', timebase(0), "500 us (CH2)"},
        {'2', timebase(1), "1 ms"},
        {'3', timebase(2), "2 ms"},
        {'4', timebase(3), "5 ms"},
        {'5', timebase(4), "10 ms"},
        {'6', timebase(5), "20 ms"},
        {'7', timebase(6), "50 ms"},
        {'8', timebase(7), "100 ms"},
        {'9', timebase(8), "200 ms"},
    };
    // Start from a state unlike the default so that re-selecting a default is visible too.
    const InstrumentState start = with_commands("DdVw7");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("command '") + c.byte + "' " + c.what);
        InstrumentState got = start;
        EXPECT_EQ(apply_command(got, c.byte), CommandKind::Setting);
        InstrumentState want = start;
        c.expect(want);
        EXPECT_EQ(got, want);
    }
}

TEST(SimCommands, TablesMatchTheCommandSet) {
    const std::vector<std::pair<char, double>> volts = {{'B', 0.025}, {'C', 0.05}, {'D', 0.1},
                                                        {'E', 0.2},   {'F', 0.5},  {'G', 1.0},
                                                        {'H', 2.0},   {'I', 5.0}};
    for (auto [cmd, v] : volts) {
        EXPECT_DOUBLE_EQ(with_commands(std::string(1, cmd)).volts_per_div(0), v) << cmd;
        const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(cmd)));
        EXPECT_DOUBLE_EQ(with_commands(std::string(1, lower)).volts_per_div(1), v) << lower;
    }
    const std::vector<std::pair<char, double>> times = {
        {'0', 500e-6}, {'1', 500e-6}, {'2', 1e-3},  {'3', 2e-3},   {'4', 5e-3},
        {'5', 10e-3},  {'6', 20e-3},  {'7', 50e-3}, {'8', 100e-3}, {'9', 200e-3}};
    for (auto [cmd, t] : times)
        EXPECT_DOUBLE_EQ(with_commands(std::string(1, cmd)).time_per_div(), t) << cmd;
}

TEST(SimCommands, FrameRequestAndUnknownBytesLeaveTheStateAlone) {
    const InstrumentState start = with_commands("EhWv3");
    std::string ignored;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool known = (c >= 'B' && c <= 'I') || (c >= 'b' && c <= 'i') ||
                           (c >= 'U' && c <= 'W') || (c >= 'u' && c <= 'w') ||
                           (c >= '0' && c <= '9') || c == 'S';
        if (!known)
            ignored += c;
    }
    ASSERT_EQ(ignored.size(), 256u - 8 - 8 - 3 - 3 - 10 - 1);
    for (char c : ignored) {
        InstrumentState s = start;
        EXPECT_EQ(apply_command(s, c), CommandKind::Ignored) << static_cast<int>(c & 0xFF);
        EXPECT_EQ(s, start) << static_cast<int>(c & 0xFF);
    }
    InstrumentState s = start;
    EXPECT_EQ(apply_command(s, 'S'), CommandKind::FrameRequest);
    EXPECT_EQ(s, start);
}

// ---- volts_to_value ------------------------------------------------------------------------

TEST(SimValue, MapsVoltsToCountsAndClips) {
    struct Case {
        double volts, volts_per_div;
        int value;
    };
    const std::vector<Case> cases = {
        {0.0, 1.0, 0x8000},
        {1.0, 1.0, 0x8000 + 3285},
        {-1.0, 1.0, 0x8000 - 3285},
        {2.0, 0.5, 0x8000 + 4 * 3285},
        {0.025, 0.025, 0x8000 + 3285},
        {0.5, 1.0, 0x8000 + 1643}, // 1642.5 rounds away from zero
        {-0.5, 1.0, 0x8000 - 1643},
        {9.97, 1.0, 65519}, // 32768 + 32751 still fits
        {9.98, 1.0, 65535}, // 32768 + 32784 does not
        {1000.0, 1.0, 65535},
        {-1000.0, 1.0, 0},
        {2.0, 0.025, 65535}, // 80 divisions
        {-2.0, 0.025, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(volts_to_value(c.volts, c.volts_per_div), c.value)
            << c.volts << " V at " << c.volts_per_div << " V/div";
    }
}

// ---- frames --------------------------------------------------------------------------------

TEST(SimFrame, IsExactly4096HexDigitsForEverySetting) {
    const std::vector<std::string> settings = {"",    "BbUu0", "IiVv9", "WwG5", "DeVu2",
                                               "Hh1", "Ff7",   "Cc8",   "Ei3"};
    for (bool lower : {false, true}) {
        for (const auto& cmds : settings) {
            for (std::uint64_t n : {0ULL, 1ULL, 12345ULL, ~0ULL}) {
                const std::string f = make_frame(with_commands(cmds), n, {lower, 7});
                SCOPED_TRACE("commands '" + cmds + "' frame " + std::to_string(n));
                ASSERT_EQ(f.size(), 4096u);
                for (char c : f) {
                    const bool ok = (c >= '0' && c <= '9') ||
                                    (lower ? (c >= 'a' && c <= 'f') : (c >= 'A' && c <= 'F'));
                    ASSERT_TRUE(ok) << "character " << static_cast<int>(c);
                }
            }
        }
    }
}

TEST(SimFrame, RecordsAreCh1ThenCh2) {
    // CH1 at GND, CH2 at 5 V/div: the first four digits of every record are 8000.
    const std::string f = make_frame(with_commands("Wi"), 3);
    const Decoded d = decode(f);
    ASSERT_EQ(d.ch1.size(), 512u);
    for (std::size_t k = 0; k < 512; ++k) {
        EXPECT_EQ(f.substr(k * 8, 4), "8000");
        EXPECT_EQ(d.ch2[k], channel_samples(with_commands("Wi"), 1, 3)[k]);
    }
}

TEST(SimFrame, DcSamplesFollowTheSignalsAtTheTimeBase) {
    const InstrumentState s = with_commands("6"); // 20 ms/div: a sample every 0.4 ms
    const Decoded d = decode(make_frame(s, 5));
    const double t0 = frame_start_time(5);
    for (std::size_t k = 0; k < 512; k += 37) {
        const double t = t0 + static_cast<double>(k) * 0.4e-3;
        EXPECT_EQ(d.ch1[k], volts_to_value(input_volts(0, t), 1.0)) << k;
        EXPECT_EQ(d.ch2[k], volts_to_value(input_volts(1, t), 1.0)) << k;
    }
}

TEST(SimFrame, DefaultViewShowsSeveralPeriodsWithinFourDivisions) {
    const Decoded d = decode(make_frame(InstrumentState{}, 0));
    const int four_div = 4 * static_cast<int>(kCountsPerDiv);
    for (const auto* ch : {&d.ch1, &d.ch2}) {
        const auto [lo, hi] = std::minmax_element(ch->begin(), ch->end());
        EXPECT_GT(*lo, 0x8000 - four_div);
        EXPECT_LT(*hi, 0x8000 + four_div);
    }
    // 102.4 ms on screen: 5.12 periods of 50 Hz, 2.05 of 20 Hz.
    EXPECT_NEAR(rising_crossings(d.ch1), 5, 1);
    EXPECT_NEAR(rising_crossings(d.ch2), 2, 1);
    EXPECT_NEAR(mean_volts(d.ch2, 1.0), 0.5, 0.2); // the square wave's offset
}

TEST(SimFrame, TimeBaseScalesThePeriodsOnScreen) {
    struct Case {
        const char* cmd;
        int ch1_periods; // 50 Hz over 10.24 divisions
    };
    const std::vector<Case> cases = {{"4", 3}, {"5", 5}, {"6", 10}, {"7", 26}};
    for (const auto& c : cases) {
        const Decoded d = decode(make_frame(with_commands(c.cmd), 0));
        EXPECT_NEAR(rising_crossings(d.ch1), c.ch1_periods, 1) << c.cmd;
    }
}

TEST(SimFrame, GndIsFlatAtZero) {
    for (const char* cmds : {"Ww", "WwB", "WwIi9", "Ww0bB"}) {
        const Decoded d = decode(make_frame(with_commands(cmds), 42));
        for (std::size_t k = 0; k < 512; ++k) {
            ASSERT_EQ(d.ch1[k], 0x8000) << cmds << " sample " << k;
            ASSERT_EQ(d.ch2[k], 0x8000) << cmds << " sample " << k;
        }
    }
}

TEST(SimFrame, AcRemovesTheMean) {
    // CH2's square wave has a +0.5 V offset and the frame holds a non-integer number of periods,
    // so its DC mean is far from 0; AC brings it to ~0 (within quantisation).
    for (const char* timebase : {"3", "5", "6", "9"}) {
        for (std::uint64_t n : {0ULL, 7ULL, 99ULL}) {
            const Decoded dc = decode(make_frame(with_commands(timebase), n));
            const Decoded ac = decode(make_frame(with_commands(std::string("Vv") + timebase), n));
            SCOPED_TRACE(std::string("time base ") + timebase + " frame " + std::to_string(n));
            EXPECT_GT(std::abs(mean_volts(dc.ch2, 1.0)), 0.1);
            EXPECT_NEAR(mean_volts(ac.ch1, 1.0), 0.0, 1.0 / kCountsPerDiv);
            EXPECT_NEAR(mean_volts(ac.ch2, 1.0), 0.0, 1.0 / kCountsPerDiv);
        }
    }
}

TEST(SimFrame, ClipsAtSmallVoltsPerDivButNotAtLarge) {
    const Decoded fine = decode(make_frame(with_commands("Bb"), 0));   // 25 mV/div
    const Decoded coarse = decode(make_frame(with_commands("Ii"), 0)); // 5 V/div
    for (const auto* ch : {&fine.ch1, &fine.ch2}) {
        EXPECT_EQ(*std::min_element(ch->begin(), ch->end()), 0);
        EXPECT_EQ(*std::max_element(ch->begin(), ch->end()), 65535);
    }
    // 5 V/div: CH1 within +-0.4 div, CH2 within -0.2..+0.4 div.
    const auto [lo1, hi1] = std::minmax_element(coarse.ch1.begin(), coarse.ch1.end());
    EXPECT_GE(*lo1, 0x8000 - 1314);
    EXPECT_LE(*hi1, 0x8000 + 1314);
    EXPECT_LT(*lo1, 0x8000 - 1000); // and it still swings
    EXPECT_GT(*hi1, 0x8000 + 1000);
    const auto [lo2, hi2] = std::minmax_element(coarse.ch2.begin(), coarse.ch2.end());
    EXPECT_EQ(*lo2, volts_to_value(-1.0, 5.0));
    EXPECT_EQ(*hi2, volts_to_value(2.0, 5.0));
}

TEST(SimFrame, DeterministicButLive) {
    const InstrumentState s;
    EXPECT_EQ(make_frame(s, 10), make_frame(s, 10));
    EXPECT_NE(make_frame(s, 10), make_frame(s, 11));
    EXPECT_NE(make_frame(s, 10, {false, 0}), make_frame(s, 10, {false, 1}));
    EXPECT_EQ(make_frame(s, 10, {false, 3}), make_frame(s, 10, {false, 3}));
}

// The drift is the capture start's step from frame to frame: none stands the traces still, any
// other moves frame n's start on by n steps, and the default is the drift the display always had.
TEST(SimFrame, DriftMovesTheStartByItsStepAFrame) {
    const InstrumentState s;
    EXPECT_EQ(frame_start_time(7), frame_start_time(7, 0, kFrameTimeStepUs));
    EXPECT_EQ(frame_start_time(7), 7 * 1.3e-3);
    EXPECT_EQ(make_frame(s, 7), make_frame(s, 7, {false, 0, kFrameTimeStepUs, {}}));
    const FrameOptions still{false, 0, 0, {}};
    EXPECT_EQ(make_frame(s, 1, still), make_frame(s, 2, still));
    EXPECT_EQ(make_frame(s, 1, still), make_frame(s, 12345678, still));
    // 200 us is one sample at 10 ms/div: frame n is frame 0 moved n samples left.
    const SignalOptions one_sample{0, 200, {}};
    const auto first = channel_samples(s, 0, 0, one_sample);
    const auto fifth = channel_samples(s, 0, 5, one_sample);
    for (std::size_t k = 0; k + 5 < first.size(); ++k)
        ASSERT_NEAR(fifth[k], first[k + 5], 1) << k;
    // Very long runs stay exact: the start repeats every second of signal time.
    EXPECT_EQ(channel_samples(s, 0, 5, one_sample),
              channel_samples(s, 0, 5 + 10000000ULL, one_sample));
}

// Noise stays within its amplitude on the channel it is asked for, changes from sample to sample
// and frame to frame, and is the same for the same frame and seed; the other channel is untouched.
TEST(SimFrame, NoiseOnOneChannelWithinItsAmplitude) {
    const InstrumentState s; // 1 V/div: 0.25 V is 821 counts
    const SignalOptions clean{0, 0, {}};
    const SignalOptions noisy{0, 0, {0.25, 0}};
    const auto plain = channel_samples(s, 0, 3, clean);
    const auto with = channel_samples(s, 0, 3, noisy);
    int lo = 0, hi = 0;
    std::set<int> seen;
    for (std::size_t k = 0; k < plain.size(); ++k) {
        const int d = int{with[k]} - int{plain[k]};
        lo = std::min(lo, d);
        hi = std::max(hi, d);
        seen.insert(d);
    }
    EXPECT_GE(lo, -822);
    EXPECT_LE(hi, 822);
    // Spread over its whole width, not a few values.
    EXPECT_LT(lo, -700);
    EXPECT_GT(hi, 700);
    EXPECT_GT(seen.size(), 300u);
    EXPECT_EQ(channel_samples(s, 1, 3, noisy), channel_samples(s, 1, 3, clean));
    EXPECT_EQ(channel_samples(s, 0, 3, noisy), with);
    EXPECT_NE(channel_samples(s, 0, 4, noisy), with); // the same signal, other noise
    EXPECT_NE(channel_samples(s, 0, 3, SignalOptions{1, 0, {0.25, 0}}),
              channel_samples(s, 0, 3, SignalOptions{1, 0, {}}));
    // The same noise source on CH2 is no copy of CH1's.
    const SignalOptions both{0, 0, {0.25, 0.25}};
    const auto n1 = channel_samples(s, 0, 3, both);
    const auto n2 = channel_samples(s, 1, 3, both);
    const auto c2 = channel_samples(s, 1, 3, clean);
    int same = 0;
    for (std::size_t k = 0; k < n1.size(); ++k)
        same += int{n1[k]} - int{plain[k]} == int{n2[k]} - int{c2[k]};
    EXPECT_LT(same, 20);
    // GND is flat whatever the probe picks up.
    const InstrumentState grounded = with_commands("W");
    const auto flat = channel_samples(grounded, 0, 3, noisy);
    EXPECT_TRUE(std::all_of(flat.begin(), flat.end(), [](uint16_t v) { return v == 0x8000; }));
    EXPECT_EQ(noise_volts(0, 0, 3, 5, 0), 0);
}

TEST(SimFrame, LowercaseIsTheSameFrameInLowerCase) {
    const InstrumentState s = with_commands("Cf");
    std::string upper = make_frame(s, 2);
    const std::string lower = make_frame(s, 2, {true, 0});
    EXPECT_NE(upper, lower);
    to_lowercase(upper);
    EXPECT_EQ(upper, lower);
}

// ---- faults --------------------------------------------------------------------------------

TEST(SimFaults, CrlfReplacesCharactersAndKeepsTheLength) {
    const std::string clean = make_frame(InstrumentState{}, 0);
    std::string f = clean;
    insert_crlf(f);
    ASSERT_EQ(f.size(), 4096u);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < f.size(); ++i)
        differing += f[i] != clean[i];
    EXPECT_GE(differing, 3u);
    EXPECT_LE(differing, 6u);
    for (std::size_t p : kCrlfPositions) {
        EXPECT_EQ(f.substr(p, 2), "\r\n") << p;
    }
    EXPECT_EQ(std::count(f.begin(), f.end(), '\r'), 3);
    EXPECT_EQ(std::count(f.begin(), f.end(), '\n'), 3);

    std::string shortened = clean.substr(0, 2049); // CR fits at 2048 but its LF does not
    insert_crlf(shortened);
    EXPECT_EQ(shortened.size(), 2049u);
    EXPECT_EQ(std::count(shortened.begin(), shortened.end(), '\r'), 1);
}

TEST(SimFaults, GarbageIs4096BytesOfAnyValue) {
    const std::string g = make_garbage(0);
    ASSERT_EQ(g.size(), 4096u);
    EXPECT_EQ(g, make_garbage(0));
    EXPECT_NE(g, make_garbage(1));
    EXPECT_NE(g, make_garbage(0, 5));
    std::vector<int> seen(256, 0);
    for (char c : g)
        ++seen[static_cast<unsigned char>(c)];
    const auto distinct = std::count_if(seen.begin(), seen.end(), [](int n) { return n > 0; });
    EXPECT_GT(distinct, 240); // 4096 draws of 256 values: practically all of them
    EXPECT_GT(std::count_if(g.begin(), g.end(),
                            [](char c) { return !std::isxdigit(static_cast<unsigned char>(c)); }),
              3000);
}
