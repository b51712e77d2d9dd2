#include "options.h"

#include "instrument.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <getopt.h>

namespace orvane::sim {
namespace {

void usage(FILE* to) {
    std::fputs(
        "usage: orvane-sim [options]\n"
        "Simulated two-channel oscilloscope on a pseudo-terminal. Prints the slave path\n"
        "(e.g. /dev/pts/7) as the first line on stdout once it is ready.\n"
        "\n"
        "  --link PATH           symlink PATH -> slave (parents created, old link replaced,\n"
        "                        removed on exit)\n"
        "  --log FILE            one line per received byte: '<seconds> <hex> [<char>]'\n"
        "  --no-pace             write each frame at once instead of at 11520 chars/s\n"
        "  --seed N              shift the signals' phase (default 0)\n"
        "  --drift US            move the capture start on by US microseconds a frame\n"
        "                        (default 1300; 0 stands still)\n"
        "  --ch1-noise V         add noise within +-V volts to CH1 (default 0)\n"
        "  --ch2-noise V         the same for CH2\n"
        "  --exit-on-stdin-eof   exit when standard input is closed\n"
        "  --verbose             report events on stderr\n"
        "faults:\n"
        "  --garbage             answer S with 4096 random bytes\n"
        "  --lowercase           hex digits in lower case\n"
        "  --short N             truncate frames to N characters\n"
        "  --split MS            send half a frame, pause MS ms, send the rest\n"
        "  --crlf                CR LF inside frames at offsets 1030, 2048, 3071 (length kept)\n"
        "  --vanish-after N      after N answers, send half the next frame and vanish\n"
        "  --flood BYTES         answer the first S with BYTES bytes of hex, unpaced\n"
        "  --glitch CH,V,N[,E]   in every E-th frame (default every one) push N samples of\n"
        "                        channel CH (1 or 2) by V volts, at a place the frame chooses\n"
        "  SIGUSR1               vanish now; SIGTERM/SIGINT: clean exit\n",
        to);
}

std::uint64_t parse_number(const char* opt, const char* s) {
    errno = 0;
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s, &end, 10);
    if (errno != 0 || end == s || *end != '\0' || s[0] == '-') {
        std::fprintf(stderr, "orvane-sim: %s needs a non-negative integer, got '%s'\n", opt, s);
        std::exit(2);
    }
    return v;
}

// "1,1.5,3" or "2,-0.8,2,10".
Glitch parse_glitch(const char* s) {
    Glitch g;
    unsigned channel = 0;
    unsigned long long samples = 0, every = 1;
    double volts = 0;
    char rest = 0;
    const int n = std::sscanf(s, "%u,%lf,%llu,%llu%c", &channel, &volts, &samples, &every, &rest);
    if ((n != 3 && n != 4) || channel < 1 || channel > 2 || samples < 1 || samples > 500 ||
        every < 1 || !(std::fabs(volts) <= 1000)) {
        std::fprintf(stderr,
                     "orvane-sim: --glitch needs CH,VOLTS,SAMPLES[,EVERY]: channel 1 or 2, "
                     "1 to 500 samples, every 1 or more frames; got '%s'\n",
                     s);
        std::exit(2);
    }
    g.channel = static_cast<int>(channel) - 1;
    g.volts = volts;
    g.samples = static_cast<std::size_t>(samples);
    g.every = every;
    return g;
}

double parse_volts(const char* opt, const char* s) {
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    if (errno != 0 || end == s || *end != '\0' || !(v >= 0) || v > kMostNoiseVolts) {
        std::fprintf(stderr, "orvane-sim: %s needs volts from 0 to %g, got '%s'\n", opt,
                     kMostNoiseVolts, s);
        std::exit(2);
    }
    return v;
}

} // namespace

Options parse_options(int argc, char** argv) {
    enum {
        kLink = 256,
        kLog,
        kNoPace,
        kSeed,
        kStdinEof,
        kVerbose,
        kGarbage,
        kLower,
        kShort,
        kSplit,
        kCrlf,
        kVanish,
        kFlood,
        kGlitch,
        kDrift,
        kCh1Noise,
        kCh2Noise,
        kHelp
    };
    static const option longopts[] = {
        {"link", required_argument, nullptr, kLink},
        {"log", required_argument, nullptr, kLog},
        {"no-pace", no_argument, nullptr, kNoPace},
        {"seed", required_argument, nullptr, kSeed},
        {"exit-on-stdin-eof", no_argument, nullptr, kStdinEof},
        {"verbose", no_argument, nullptr, kVerbose},
        {"garbage", no_argument, nullptr, kGarbage},
        {"lowercase", no_argument, nullptr, kLower},
        {"short", required_argument, nullptr, kShort},
        {"split", required_argument, nullptr, kSplit},
        {"crlf", no_argument, nullptr, kCrlf},
        {"vanish-after", required_argument, nullptr, kVanish},
        {"flood", required_argument, nullptr, kFlood},
        {"glitch", required_argument, nullptr, kGlitch},
        {"drift", required_argument, nullptr, kDrift},
        {"ch1-noise", required_argument, nullptr, kCh1Noise},
        {"ch2-noise", required_argument, nullptr, kCh2Noise},
        {"help", no_argument, nullptr, kHelp},
        {nullptr, 0, nullptr, 0},
    };
    Options o;
    int c;
    while ((c = getopt_long(argc, argv, "h", longopts, nullptr)) != -1) {
        switch (c) {
        case kLink:
            o.link = optarg;
            break;
        case kLog:
            o.log = optarg;
            break;
        case kNoPace:
            o.no_pace = true;
            break;
        case kSeed:
            o.seed = parse_number("--seed", optarg);
            break;
        case kStdinEof:
            o.exit_on_stdin_eof = true;
            break;
        case kVerbose:
            o.verbose = true;
            break;
        case kGarbage:
            o.garbage = true;
            break;
        case kLower:
            o.lowercase = true;
            break;
        case kShort:
            o.short_len = parse_number("--short", optarg);
            break;
        case kSplit: {
            const std::uint64_t ms = parse_number("--split", optarg);
            if (ms > 3600000) {
                std::fprintf(stderr, "orvane-sim: --split at most 3600000 ms\n");
                std::exit(2);
            }
            o.split_ms = static_cast<unsigned>(ms);
            break;
        }
        case kCrlf:
            o.crlf = true;
            break;
        case kVanish:
            o.vanish_after = parse_number("--vanish-after", optarg);
            break;
        case kFlood:
            o.flood_bytes = parse_number("--flood", optarg);
            break;
        case kGlitch:
            o.glitch = parse_glitch(optarg);
            break;
        case kDrift: {
            const std::uint64_t us = parse_number("--drift", optarg);
            if (us > kMostFrameTimeStepUs) {
                std::fprintf(stderr, "orvane-sim: --drift at most %u us\n", kMostFrameTimeStepUs);
                std::exit(2);
            }
            o.drift_us = static_cast<std::uint32_t>(us);
            break;
        }
        case kCh1Noise:
            o.noise[0] = parse_volts("--ch1-noise", optarg);
            break;
        case kCh2Noise:
            o.noise[1] = parse_volts("--ch2-noise", optarg);
            break;
        case 'h':
        case kHelp:
            usage(stdout);
            std::exit(0);
        default:
            usage(stderr);
            std::exit(2);
        }
    }
    if (optind < argc) {
        std::fprintf(stderr, "orvane-sim: unexpected argument '%s'\n", argv[optind]);
        usage(stderr);
        std::exit(2);
    }
    return o;
}

} // namespace orvane::sim
