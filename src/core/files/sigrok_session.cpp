#include "core/files/sigrok_session.h"

#include "platform/number_text.h"

#include <bit>
#include <cmath>
#include <string>

namespace orvane {

namespace {

// Far beyond any instrument on a serial line; keeps the rate a plain integer in libsigrok.
constexpr double kHighestRate = 1e12;

// libsigrok reads the channel data as host floats written by a little-endian machine.
std::string float32_le(std::span<const double> volts) {
    std::string out;
    out.reserve(volts.size() * 4);
    for (const double v : volts) {
        const auto bits = std::bit_cast<std::uint32_t>(static_cast<float>(v));
        for (int shift = 0; shift < 32; shift += 8)
            out += static_cast<char>((bits >> shift) & 0xffu);
    }
    return out;
}

} // namespace

std::optional<std::uint64_t> session_samplerate(float Tbase_scale) {
    if (!std::isfinite(Tbase_scale) || Tbase_scale <= 0)
        return std::nullopt;
    const double rate = std::round(1.0 / static_cast<double>(Tbase_scale));
    if (!(rate >= 1 && rate <= kHighestRate))
        return std::nullopt;
    return static_cast<std::uint64_t>(rate);
}

std::optional<std::vector<ZipMember>> sigrok_session_members(const FrameSamples& f) {
    const std::optional<std::uint64_t> rate = session_samplerate(f.Tbase_scale);
    if (!rate)
        return std::nullopt;
    // Without "total analog" libsigrok refuses the file; its channels count from 1 when there
    // are no logic channels.
    std::string metadata = "[global]\n"
                           "sigrok version=0.5.2\n"
                           "\n"
                           "[device 1]\n"
                           "samplerate=" +
                           std::to_string(*rate) +
                           "\n"
                           "total analog=2\n"
                           "analog1=CH1\n"
                           "analog2=CH2\n";
    // One chunk per channel: sigrok-cli's CSV output scrambles the values of several.
    return std::vector<ZipMember>{{"version", "2"},
                                  {"metadata", std::move(metadata)},
                                  {"analog-1-1-1", float32_le(f.ch1.drawn_volts())},
                                  {"analog-1-2-1", float32_le(f.ch2.drawn_volts())}};
}

ZipBytes sigrok_session(const FrameSamples& f, std::time_t written) {
    const std::optional<std::vector<ZipMember>> members = sigrok_session_members(f);
    if (!members)
        return {{},
                "the time base (" + decimal_text(f.Tbase_scale, 7) +
                    " s per sample) gives no sample rate a sigrok session can hold"};
    return zip_archive(*members, written);
}

} // namespace orvane
