// Pure logic of the simulated instrument: the settings it keeps, how one command byte changes
// them, and the frames it answers "S" with. No I/O here; sim/main.cpp does the pty and the timing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvane::sim {

enum class Coupling { DC, AC, GND };

// Volts per division, indexed by the command letter: 'B'+i for CH1, 'b'+i for CH2.
inline constexpr std::array<double, 8> kVoltsPerDiv = {0.025, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0};
// Seconds per division: '0' and '1' select index 0 (500 us/div), '2'..'9' select 1..8.
inline constexpr std::array<double, 9> kTimePerDiv = {500e-6, 1e-3,  2e-3,   5e-3,  10e-3,
                                                      20e-3,  50e-3, 100e-3, 200e-3};

struct ChannelState {
    int volts_index = 5; // into kVoltsPerDiv; 5 = 1 V/div
    Coupling coupling = Coupling::DC;
    bool operator==(const ChannelState&) const = default;
};

struct InstrumentState {
    std::array<ChannelState, 2> channels{}; // [0] = CH1, [1] = CH2
    int timebase_index = 4;                 // into kTimePerDiv; 4 = 10 ms/div
    bool operator==(const InstrumentState&) const = default;

    double volts_per_div(int channel) const {
        return kVoltsPerDiv.at(
            static_cast<std::size_t>(channels.at(static_cast<std::size_t>(channel)).volts_index));
    }
    double time_per_div() const { return kTimePerDiv.at(static_cast<std::size_t>(timebase_index)); }
};

// What a received byte meant.
enum class CommandKind {
    Setting,      // a volts/div, coupling or time base command (state may be unchanged if it
                  // selected what was already selected)
    FrameRequest, // "S": the caller should answer with a frame; the state is unchanged
    Ignored,      // any other byte; the state is unchanged
};

// Applies one command byte to the state.
CommandKind apply_command(InstrumentState& state, char byte);

// The frame format.
inline constexpr std::size_t kRecordsPerFrame = 512;
inline constexpr std::size_t kCharsPerRecord = 8; // CH1 as 4 hex digits, then CH2 as 4 hex digits
inline constexpr std::size_t kFrameChars = kRecordsPerFrame * kCharsPerRecord; // 4096
inline constexpr int kSamplesPerDiv = 50;
inline constexpr std::uint16_t kZeroValue = 0x8000; // 0 V
inline constexpr double kCountsPerDiv = 3285.0;     // one division (50 display rows)

// value = 0x8000 + round(volts / volts_per_div * 3285), clipped to 0..65535.
std::uint16_t volts_to_value(double volts, double volts_per_div);

// The simulated input signals (volts at the probe tip).
// CH1: sine, 2 V amplitude, 50 Hz. CH2: square wave, 1.5 V amplitude around +0.5 V, 20 Hz.
// At 1 V/div and 10 ms/div a frame (102.4 ms) shows 5.1 periods of CH1 (+-2 div) and 2.05 of CH2
// (-1..+2 div).
inline constexpr double kCh1Amplitude = 2.0;
inline constexpr double kCh1Frequency = 50.0;
inline constexpr double kCh2Amplitude = 1.5;
inline constexpr double kCh2Offset = 0.5;
inline constexpr double kCh2Frequency = 20.0;
// The capture start moves on by this much signal time from one frame to the next, so that the
// traces drift slowly and the display looks live. Whole microseconds keep every start exact.
inline constexpr std::uint32_t kFrameTimeStepUs = 1300;
inline constexpr double kFrameTimeStep = kFrameTimeStepUs / 1e6;
// A drift of a second or more is the same as one of less (the signals repeat every second).
inline constexpr std::uint32_t kMostFrameTimeStepUs = 999999;

// Start time (seconds of signal time) of frame number frame_no for the given seed, the capture
// start moving on by `step_us` microseconds a frame.
double frame_start_time(std::uint64_t frame_no, std::uint64_t seed = 0,
                        std::uint32_t step_us = kFrameTimeStepUs);
// Input voltage of a channel (0 = CH1, 1 = CH2) at signal time t, before coupling.
double input_volts(int channel, double t);

// What the probe picks up besides the signal: noise spread evenly within +-amplitude volts on each
// channel, and the drift of the capture start from frame to frame.
struct SignalOptions {
    std::uint64_t seed = 0; // shifts the signals' phase, and seeds the noise
    std::uint32_t step_us = kFrameTimeStepUs;
    std::array<double, 2> noise{}; // volts, CH1 then CH2; 0 for none
};
// The most noise a channel takes: beyond it every frame is noise at any volts/div.
inline constexpr double kMostNoiseVolts = 100;

// The noise added to sample k of a channel in frame frame_no: within +-amplitude, the same for
// the same frame, channel, sample and seed.
double noise_volts(double amplitude, int channel, std::uint64_t frame_no, std::size_t k,
                   std::uint64_t seed);

// The 512 samples of one channel for frame frame_no, coupling applied, as 16-bit values.
std::array<std::uint16_t, kRecordsPerFrame> channel_samples(const InstrumentState& state,
                                                            int channel, std::uint64_t frame_no,
                                                            std::uint64_t seed = 0);
std::array<std::uint16_t, kRecordsPerFrame> channel_samples(const InstrumentState& state,
                                                            int channel, std::uint64_t frame_no,
                                                            const SignalOptions& signal);

struct FrameOptions {
    bool lowercase = false; // hex digits a-f in lower case
    std::uint64_t seed = 0; // shifts the signals' phase
    std::uint32_t step_us = kFrameTimeStepUs;
    std::array<double, 2> noise{};
};

// One frame: exactly 4096 ASCII characters, upper-case hex unless options.lowercase.
std::string make_frame(const InstrumentState& state, std::uint64_t frame_no,
                       const FrameOptions& options = {});

// Faults. Each is deterministic.
// 4096 pseudo-random bytes (any value 0..255) for frame frame_no.
std::string make_garbage(std::uint64_t frame_no, std::uint64_t seed = 0);
// Positions at which insert_crlf puts "\r\n" (CR at p, LF at p+1): one in the middle of a
// record, one on a record boundary, one across two records.
inline constexpr std::array<std::size_t, 3> kCrlfPositions = {1030, 2048, 3071};
// Replaces the characters at kCrlfPositions (and the one after each) with CR LF; the length
// stays the same. Positions past the end are skipped.
void insert_crlf(std::string& frame);
// Lower-cases the letters A-F.
void to_lowercase(std::string& frame);

// A glitch: in every `every`-th frame (frame numbers 0, every, 2 every...), `samples` samples in a
// row of one channel (0 CH1, 1 CH2) pushed by `volts`, at a drawn place that the frame number
// chooses. Deterministic, as the other faults.
struct Glitch {
    int channel = 0;
    double volts = 1.0;
    std::size_t samples = 2;
    std::uint64_t every = 1;
};
// The first sample of frame frame_no's glitch (from 3, the first drawn, so that the whole glitch
// is drawn), or kRecordsPerFrame for a frame without one.
std::size_t glitch_start(const Glitch& glitch, std::uint64_t frame_no);
// Adds the glitch to a whole frame made at `state`, in the frame's own letter case, each sample
// held within 0..65535.
void insert_glitch(std::string& frame, const InstrumentState& state, const Glitch& glitch,
                   std::uint64_t frame_no);

} // namespace orvane::sim
