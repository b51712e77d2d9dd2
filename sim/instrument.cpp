#include "instrument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <numeric>

namespace orvane::sim {

namespace {

std::uint64_t splitmix64(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Fractional part in [0, 1).
double frac(double x) {
    return x - std::floor(x);
}

constexpr char kUpperHex[] = "0123456789ABCDEF";
constexpr char kLowerHex[] = "0123456789abcdef";

void put_hex4(char* out, std::uint16_t v, const char* digits) {
    out[0] = digits[(v >> 12) & 0xF];
    out[1] = digits[(v >> 8) & 0xF];
    out[2] = digits[(v >> 4) & 0xF];
    out[3] = digits[v & 0xF];
}

} // namespace

CommandKind apply_command(InstrumentState& state, char byte) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c >= 'B' && c <= 'I') {
        state.channels[0].volts_index = c - 'B';
        return CommandKind::Setting;
    }
    if (c >= 'b' && c <= 'i') {
        state.channels[1].volts_index = c - 'b';
        return CommandKind::Setting;
    }
    if (c >= 'U' && c <= 'W') {
        state.channels[0].coupling = static_cast<Coupling>(c - 'U');
        return CommandKind::Setting;
    }
    if (c >= 'u' && c <= 'w') {
        state.channels[1].coupling = static_cast<Coupling>(c - 'u');
        return CommandKind::Setting;
    }
    if (c == '0' || c == '1') {
        state.timebase_index = 0;
        return CommandKind::Setting;
    }
    if (c >= '2' && c <= '9') {
        state.timebase_index = c - '1';
        return CommandKind::Setting;
    }
    if (c == 'S')
        return CommandKind::FrameRequest;
    return CommandKind::Ignored;
}

std::uint16_t volts_to_value(double volts, double volts_per_div) {
    const double v = kZeroValue + std::round(volts / volts_per_div * kCountsPerDiv);
    if (!(v > 0.0)) // also catches NaN
        return 0;
    if (v >= 65535.0)
        return 65535;
    return static_cast<std::uint16_t>(v);
}

double frame_start_time(std::uint64_t frame_no, std::uint64_t seed, std::uint32_t step_us) {
    double offset = 0.0;
    if (seed != 0) {
        std::uint64_t s = seed;
        offset = static_cast<double>(splitmix64(s) % 1000000) * 1e-6; // 0..1 s
    }
    // Keep the argument small so that the phase stays exact for very long runs: the start time
    // only matters modulo 1 s (a common period of 50 Hz and 20 Hz), and 1e7 steps of whole
    // microseconds are whole seconds.
    const double steps = static_cast<double>(frame_no % 10000000ULL); // 1.3e-3 * 1e7 = 13000 s
    return offset + steps * (step_us / 1e6);
}

double noise_volts(double amplitude, int channel, std::uint64_t frame_no, std::size_t k,
                   std::uint64_t seed) {
    if (!(amplitude > 0))
        return 0;
    std::uint64_t x = (seed * 0x9E3779B97F4A7C15ULL) ^ (frame_no * 0xD1B54A32D192ED03ULL) ^
                      (static_cast<std::uint64_t>(channel) << 62) ^ k;
    // 53 random bits to [-1, 1).
    const double unit = static_cast<double>(splitmix64(x) >> 11) / 9007199254740992.0;
    return amplitude * (2 * unit - 1);
}

double input_volts(int channel, double t) {
    if (channel == 0)
        return kCh1Amplitude * std::sin(2.0 * std::numbers::pi * frac(kCh1Frequency * t));
    return kCh2Offset + (frac(kCh2Frequency * t) < 0.5 ? kCh2Amplitude : -kCh2Amplitude);
}

std::array<std::uint16_t, kRecordsPerFrame> channel_samples(const InstrumentState& state,
                                                            int channel, std::uint64_t frame_no,
                                                            std::uint64_t seed) {
    return channel_samples(state, channel, frame_no, SignalOptions{seed, kFrameTimeStepUs, {}});
}

std::array<std::uint16_t, kRecordsPerFrame> channel_samples(const InstrumentState& state,
                                                            int channel, std::uint64_t frame_no,
                                                            const SignalOptions& signal) {
    std::array<std::uint16_t, kRecordsPerFrame> out{};
    const ChannelState& ch = state.channels.at(static_cast<std::size_t>(channel));
    if (ch.coupling == Coupling::GND) {
        out.fill(kZeroValue);
        return out;
    }
    const double t0 = frame_start_time(frame_no, signal.seed, signal.step_us);
    const double dt = state.time_per_div() / kSamplesPerDiv;
    const double noise = signal.noise.at(static_cast<std::size_t>(channel));
    std::array<double, kRecordsPerFrame> volts{};
    for (std::size_t k = 0; k < kRecordsPerFrame; ++k)
        volts[k] = input_volts(channel, t0 + static_cast<double>(k) * dt) +
                   noise_volts(noise, channel, frame_no, k, signal.seed);
    if (ch.coupling == Coupling::AC) {
        const double mean = std::accumulate(volts.begin(), volts.end(), 0.0) / volts.size();
        for (double& v : volts)
            v -= mean;
    }
    const double vpd = kVoltsPerDiv.at(static_cast<std::size_t>(ch.volts_index));
    for (std::size_t k = 0; k < kRecordsPerFrame; ++k)
        out[k] = volts_to_value(volts[k], vpd);
    return out;
}

std::string make_frame(const InstrumentState& state, std::uint64_t frame_no,
                       const FrameOptions& options) {
    const SignalOptions signal{options.seed, options.step_us, options.noise};
    const auto ch1 = channel_samples(state, 0, frame_no, signal);
    const auto ch2 = channel_samples(state, 1, frame_no, signal);
    const char* digits = options.lowercase ? kLowerHex : kUpperHex;
    std::string frame(kFrameChars, '0');
    for (std::size_t k = 0; k < kRecordsPerFrame; ++k) {
        put_hex4(&frame[k * kCharsPerRecord], ch1[k], digits);
        put_hex4(&frame[k * kCharsPerRecord + 4], ch2[k], digits);
    }
    return frame;
}

std::string make_garbage(std::uint64_t frame_no, std::uint64_t seed) {
    std::uint64_t x = seed * 0x2545F4914F6CDD1DULL ^ (frame_no + 0x5EED);
    std::string out(kFrameChars, '\0');
    for (std::size_t i = 0; i < out.size(); i += 8) {
        const std::uint64_t r = splitmix64(x);
        for (std::size_t j = 0; j < 8 && i + j < out.size(); ++j)
            out[i + j] = static_cast<char>((r >> (8 * j)) & 0xFF);
    }
    return out;
}

void insert_crlf(std::string& frame) {
    for (std::size_t p : kCrlfPositions) {
        if (p + 1 < frame.size()) {
            frame[p] = '\r';
            frame[p + 1] = '\n';
        }
    }
}

std::size_t glitch_start(const Glitch& g, std::uint64_t frame_no) {
    constexpr std::size_t kFirstDrawn = 3;
    if (g.every == 0 || frame_no % g.every != 0 || g.samples == 0 ||
        g.samples > kRecordsPerFrame - kFirstDrawn)
        return kRecordsPerFrame;
    // A multiplicative hash spreads the places of successive frames over the whole frame.
    const std::uint64_t places = kRecordsPerFrame - kFirstDrawn - g.samples + 1;
    return kFirstDrawn + static_cast<std::size_t>(
                             ((frame_no / g.every + 1) * 0x9E3779B97F4A7C15ull >> 32) % places);
}

void insert_glitch(std::string& frame, const InstrumentState& state, const Glitch& g,
                   std::uint64_t frame_no) {
    const std::size_t start = glitch_start(g, frame_no);
    if (start == kRecordsPerFrame || frame.size() < kFrameChars || g.channel < 0 || g.channel > 1)
        return;
    const auto push = std::lround(g.volts / state.volts_per_div(g.channel) * kCountsPerDiv);
    const bool lower =
        std::any_of(frame.begin(), frame.end(), [](char c) { return c >= 'a' && c <= 'f'; });
    for (std::size_t k = start; k < start + g.samples; ++k) {
        char* at = frame.data() + k * kCharsPerRecord + static_cast<std::size_t>(g.channel) * 4;
        const long value = std::strtol(std::string(at, 4).c_str(), nullptr, 16);
        const long pushed = std::clamp(value + push, 0L, 65535L);
        char hex[5];
        std::snprintf(hex, sizeof hex, lower ? "%04lx" : "%04lX", pushed);
        std::copy(hex, hex + 4, at);
    }
}

void to_lowercase(std::string& frame) {
    std::transform(frame.begin(), frame.end(), frame.begin(), [](char c) {
        return (c >= 'A' && c <= 'F') ? static_cast<char>(c - 'A' + 'a') : c;
    });
}

} // namespace orvane::sim
