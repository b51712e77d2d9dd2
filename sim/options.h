#pragma once
// The simulator's command line. See README.md for what each option does.

#include "instrument.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace orvane::sim {

struct Options {
    std::string link;
    std::string log;
    bool no_pace = false;
    bool exit_on_stdin_eof = false;
    bool garbage = false;
    bool lowercase = false;
    bool crlf = false;
    bool verbose = false;
    std::optional<std::size_t> short_len;
    std::optional<unsigned> split_ms;
    std::optional<std::uint64_t> vanish_after;
    std::optional<std::uint64_t> flood_bytes;
    std::uint64_t seed = 0;
    std::optional<Glitch> glitch;
    std::uint32_t drift_us = kFrameTimeStepUs;
    std::array<double, 2> noise{}; // volts, CH1 then CH2
};

// Reads the options; prints the usage and exits (0 for --help, 2 for a mistake) when there is
// nothing to run.
Options parse_options(int argc, char** argv);

} // namespace orvane::sim
