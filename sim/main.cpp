// orvane-sim: a simulated two-channel oscilloscope on a pseudo-terminal. See README.md.
//
// One thread, one poll() loop: it reads command bytes from the pty master (logging each one),
// applies them to the instrument state, queues the answers to "S" and writes them out at the
// line rate (115200 bit/s 8N1 = 11520 characters/s) by deadline.

#include "instrument.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <filesystem>
#include <getopt.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Seconds = std::chrono::duration<double>;

constexpr double kCharsPerSecond = 115200.0 / 10.0;     // 8N1: 10 bits per character
constexpr std::size_t kChunk = 64;                      // characters written per paced step
constexpr auto kDrainTimeout = std::chrono::seconds(2); // --vanish-after: give up waiting
constexpr auto kDrainQuiet =
    std::chrono::milliseconds(30); // --vanish-after: read means this long empty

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
};

// One piece of output. A frame is one segment, or two with --split.
struct Segment {
    std::string data;
    std::size_t off = 0;
    bool paced = true;
    TimePoint queued_at{};
    Clock::duration pause_before{};
    bool close_after = false;         // --vanish-after: vanish once this is out
    std::uint64_t flood_left = 0;     // --flood: bytes still to generate after data
    std::uint64_t flood_frame_no = 0; // frame number of the next generated flood block
    // Set when the segment reaches the head of the queue.
    bool active = false;
    TimePoint origin{};
};

// ---- global state (the signal handler and the exit path need some of it) ---------------------

TimePoint g_start;
Options g_opt;
int g_master = -1;
int g_slave = -1;
std::string g_slave_path;
FILE* g_log = nullptr;
int g_sig_pipe[2] = {-1, -1};

void on_signal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(g_sig_pipe[1], &b, 1);
    errno = saved;
}

void verbose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* fmt, ...) {
    if (!g_opt.verbose)
        return;
    std::fprintf(stderr, "orvane-sim: %.6f ", Seconds(Clock::now() - g_start).count());
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

// Removes the link only if it still points to our slave (a newer simulator may own it now).
void remove_link() {
    if (g_opt.link.empty())
        return;
    char buf[PATH_MAX];
    const ssize_t n = readlink(g_opt.link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (g_slave_path == buf)
        unlink(g_opt.link.c_str());
}

[[noreturn]] void finish(int code) {
    if (g_master >= 0)
        close(g_master);
    if (g_slave >= 0)
        close(g_slave);
    g_master = g_slave = -1;
    remove_link();
    if (g_log)
        std::fclose(g_log);
    std::fflush(stdout);
    std::exit(code);
}

[[noreturn]] void die(const char* what) {
    std::fprintf(stderr, "orvane-sim: %s: %s\n", what, std::strerror(errno));
    finish(1);
}

void create_link() {
    namespace fs = std::filesystem;
    const fs::path link(g_opt.link);
    std::error_code ec;
    if (link.has_parent_path()) {
        fs::create_directories(link.parent_path(), ec);
        if (ec) {
            std::fprintf(stderr, "orvane-sim: cannot create %s: %s\n", link.parent_path().c_str(),
                         ec.message().c_str());
            finish(1);
        }
    }
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "orvane-sim: %s exists and is not a symbolic link; not replacing it\n",
                     link.c_str());
        g_opt.link.clear(); // not ours: leave it alone on exit
        finish(1);
    }
    // Make the new link beside it and rename it over the old one: atomic replacement.
    const std::string tmp = g_opt.link + ".orvane-sim-" + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(g_slave_path.c_str(), tmp.c_str()) != 0)
        die(("symlink " + tmp).c_str());
    if (rename(tmp.c_str(), link.c_str()) != 0) {
        const int e = errno;
        unlink(tmp.c_str());
        errno = e;
        die(("rename to " + g_opt.link).c_str());
    }
}

void open_pty() {
    g_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (g_master < 0)
        die("posix_openpt");
    if (grantpt(g_master) != 0)
        die("grantpt");
    if (unlockpt(g_master) != 0)
        die("unlockpt");
    const char* name = ptsname(g_master);
    if (!name)
        die("ptsname");
    g_slave_path = name;
    // Hold one fd of the slave for the whole run so that the master never sees a hang-up (EIO)
    // while the program has the port closed.
    g_slave = open(g_slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (g_slave < 0)
        die(("open " + g_slave_path).c_str());
    termios t{};
    if (tcgetattr(g_slave, &t) != 0)
        die("tcgetattr");
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(g_slave, TCSANOW, &t) != 0)
        die("tcsetattr");
    const int fl = fcntl(g_master, F_GETFL);
    if (fl < 0 || fcntl(g_master, F_SETFL, fl | O_NONBLOCK) != 0)
        die("fcntl master");
}

// ---- options -------------------------------------------------------------------------------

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

// ---- the simulator -------------------------------------------------------------------------

class Simulator {
  public:
    void run();

  private:
    void read_commands(TimePoint now);
    void on_byte(unsigned char b, TimePoint now);
    std::string build_answer();
    void queue_answer(TimePoint now);
    // Writes what is due; returns the time of the next deadline (or nullopt if none is
    // pending on time alone) and sets want_pollout_ when the pty is full.
    std::optional<TimePoint> pump(TimePoint now);
    [[noreturn]] void vanish(const char* why);

    orvane::sim::InstrumentState state_;
    std::deque<Segment> queue_;
    std::uint64_t frame_no_ = 0; // frames generated so far
    std::uint64_t answers_ = 0;  // "S" requests answered so far
    bool vanish_queued_ = false; // --vanish-after: the last answer is queued
    // --vanish-after: the half frame is written; wait (up to kDrainTimeout) until the program
    // has read it, because the hang-up discards what the slave has not read yet.
    std::optional<TimePoint> drain_deadline_;
    TimePoint drain_quiet_since_{}; // since when the slave's input queue has been seen empty
    TimePoint line_free_at_{};      // end of the last character sent
    bool want_pollout_ = false;
    bool stdin_open_ = true;
    bool master_broken_ = false; // read gave EIO (should not happen; we hold the slave)
    TimePoint master_retry_at_{};
};

void Simulator::on_byte(unsigned char b, TimePoint now) {
    if (g_log) {
        const double t = Seconds(now - g_start).count();
        if (b > 0x20 && b < 0x7F)
            std::fprintf(g_log, "%.6f %02X %c\n", t, b, b);
        else
            std::fprintf(g_log, "%.6f %02X\n", t, b);
        std::fflush(g_log);
    }
    using orvane::sim::CommandKind;
    const CommandKind kind = orvane::sim::apply_command(state_, static_cast<char>(b));
    switch (kind) {
    case CommandKind::Setting:
        verbose("command '%c': CH1 %g V/div coupling %d, CH2 %g V/div coupling %d, %g s/div", b,
                state_.volts_per_div(0), static_cast<int>(state_.channels[0].coupling),
                state_.volts_per_div(1), static_cast<int>(state_.channels[1].coupling),
                state_.time_per_div());
        break;
    case CommandKind::FrameRequest:
        queue_answer(now);
        break;
    case CommandKind::Ignored:
        verbose("ignored byte 0x%02X", b);
        break;
    }
}

std::string Simulator::build_answer() {
    const std::uint64_t n = frame_no_++;
    std::string data;
    if (g_opt.garbage) {
        data = orvane::sim::make_garbage(n, g_opt.seed);
    } else {
        data = orvane::sim::make_frame(state_, n, {g_opt.lowercase, g_opt.seed});
        if (g_opt.crlf)
            orvane::sim::insert_crlf(data);
    }
    if (g_opt.short_len && *g_opt.short_len < data.size())
        data.resize(*g_opt.short_len);
    return data;
}

void Simulator::queue_answer(TimePoint now) {
    if (vanish_queued_) {
        verbose("S after the vanishing frame: ignored");
        return;
    }
    const std::uint64_t index = answers_++;
    const bool paced = !g_opt.no_pace;
    if (g_opt.vanish_after && index == *g_opt.vanish_after) {
        Segment s;
        s.data = build_answer();
        s.data.resize(s.data.size() / 2);
        s.paced = paced;
        s.queued_at = now;
        s.close_after = true;
        queue_.push_back(std::move(s));
        vanish_queued_ = true;
        verbose("S #%" PRIu64 ": half a frame, then vanish", index + 1);
        return;
    }
    if (g_opt.flood_bytes && index == 0) {
        Segment s;
        s.paced = false;
        s.queued_at = now;
        s.flood_left = *g_opt.flood_bytes;
        queue_.push_back(std::move(s));
        verbose("S #1: flood of %" PRIu64 " bytes", *g_opt.flood_bytes);
        return;
    }
    std::string data = build_answer();
    verbose("S #%" PRIu64 ": frame of %zu characters", index + 1, data.size());
    if (g_opt.split_ms && data.size() > 1) {
        Segment first;
        first.data = data.substr(0, data.size() / 2);
        first.paced = paced;
        first.queued_at = now;
        Segment second;
        second.data = data.substr(data.size() / 2);
        second.paced = paced;
        second.queued_at = now;
        second.pause_before = std::chrono::milliseconds(*g_opt.split_ms);
        queue_.push_back(std::move(first));
        queue_.push_back(std::move(second));
    } else {
        Segment s;
        s.data = std::move(data);
        s.paced = paced;
        s.queued_at = now;
        queue_.push_back(std::move(s));
    }
}

void Simulator::read_commands(TimePoint now) {
    unsigned char buf[512];
    for (;;) {
        const ssize_t n = read(g_master, buf, sizeof buf);
        if (n > 0) {
            for (ssize_t i = 0; i < n; ++i)
                on_byte(buf[i], now);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        // EIO (or EOF): nobody holds the slave. Cannot happen while we hold it; back off.
        master_broken_ = true;
        master_retry_at_ = now + std::chrono::milliseconds(50);
        return;
    }
}

std::optional<TimePoint> Simulator::pump(TimePoint now) {
    want_pollout_ = false;
    while (!queue_.empty()) {
        Segment& s = queue_.front();
        if (!s.active) {
            s.active = true;
            s.origin = std::max(line_free_at_, s.queued_at) + s.pause_before;
        }
        if (now < s.origin)
            return s.origin;
        // Refill a flood segment block by block so that a large flood needs little memory.
        if (s.off == s.data.size() && s.flood_left > 0) {
            auto frame =
                orvane::sim::make_frame(state_, s.flood_frame_no++, {g_opt.lowercase, g_opt.seed});
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(s.flood_left, frame.size()));
            frame.resize(take);
            s.data = std::move(frame);
            s.off = 0;
            s.flood_left -= take;
        }
        std::size_t due = s.data.size();
        std::optional<TimePoint> next_deadline;
        if (s.paced) {
            // Chunk j is due once its characters would have been clocked out on a real line:
            // at origin + (j + 1) * 64 / 11520 s; the last one at origin + size / 11520 s.
            const double elapsed_chars = Seconds(now - s.origin).count() * kCharsPerSecond;
            const std::size_t chunks = static_cast<std::size_t>(elapsed_chars / kChunk);
            if (elapsed_chars < static_cast<double>(s.data.size()))
                due = std::min(s.data.size(), chunks * kChunk);
            if (due < s.data.size()) {
                const std::size_t next_end = std::min(s.data.size(), (chunks + 1) * kChunk);
                next_deadline = s.origin + std::chrono::duration_cast<Clock::duration>(Seconds(
                                               static_cast<double>(next_end) / kCharsPerSecond));
            }
        }
        while (s.off < due) {
            const ssize_t n = write(g_master, s.data.data() + s.off, due - s.off);
            if (n > 0) {
                s.off += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                want_pollout_ = true;
                return next_deadline; // poll for POLLOUT (and the next chunk's time)
            }
            die("write to pty master");
        }
        if (s.off < s.data.size())
            return next_deadline; // paced: wait for the next chunk
        if (s.flood_left > 0)
            continue; // next flood block
        // Segment done.
        if (s.paced)
            line_free_at_ = s.origin + std::chrono::duration_cast<Clock::duration>(Seconds(
                                           static_cast<double>(s.data.size()) / kCharsPerSecond));
        else
            line_free_at_ = now;
        const bool close_after = s.close_after;
        queue_.pop_front();
        if (close_after) {
            queue_.clear();
            drain_deadline_ = now + kDrainTimeout;
            drain_quiet_since_ = now;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void Simulator::vanish(const char* why) {
    verbose("vanishing (%s)", why);
    finish(0);
}

void Simulator::run() {
    for (;;) {
        TimePoint now = Clock::now();
        if (master_broken_ && now >= master_retry_at_)
            master_broken_ = false;

        std::optional<TimePoint> wake;
        if (drain_deadline_) {
            // The written bytes pass through the kernel's flip buffer before FIONREAD counts
            // them, so the queue must stay empty for a while, not just at one look.
            int pending = 0;
            if (ioctl(g_slave, FIONREAD, &pending) != 0)
                pending = 0;
            if (pending > 0)
                drain_quiet_since_ = now;
            if (now - drain_quiet_since_ >= kDrainQuiet || now >= *drain_deadline_)
                vanish("vanish-after");
            wake = std::min(*drain_deadline_, now + std::chrono::milliseconds(5));
        } else {
            wake = pump(now);
            if (drain_deadline_)
                continue; // check the drain at once
        }
        if (master_broken_)
            wake = wake ? std::min(*wake, master_retry_at_) : master_retry_at_;

        pollfd fds[3];
        nfds_t nfds = 0;
        fds[nfds++] = {g_sig_pipe[0], POLLIN, 0};
        const nfds_t master_idx = nfds;
        short master_events = 0;
        if (!master_broken_)
            master_events |= POLLIN;
        if (want_pollout_ && !drain_deadline_)
            master_events |= POLLOUT;
        fds[nfds++] = {master_events ? g_master : -1, master_events, 0};
        nfds_t stdin_idx = 0;
        if (g_opt.exit_on_stdin_eof && stdin_open_) {
            stdin_idx = nfds;
            fds[nfds++] = {STDIN_FILENO, POLLIN, 0};
        }

        int timeout_ms = -1;
        if (wake) {
            const auto d = *wake - now;
            timeout_ms =
                d <= Clock::duration::zero()
                    ? 0
                    : static_cast<int>(std::min<long long>(
                          INT_MAX, std::chrono::ceil<std::chrono::milliseconds>(d).count()));
        }
        const int r = poll(fds, nfds, timeout_ms);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            die("poll");
        }
        now = Clock::now();

        if (fds[0].revents & POLLIN) {
            unsigned char sig = 0;
            while (read(g_sig_pipe[0], &sig, 1) == 1) {
                if (sig == SIGUSR1)
                    vanish("SIGUSR1");
                verbose("signal %d: exiting", sig);
                finish(0);
            }
        }
        if (fds[master_idx].revents & (POLLIN | POLLHUP | POLLERR))
            read_commands(now);
        if (stdin_idx && fds[stdin_idx].revents) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                verbose("stdin closed: exiting");
                finish(0);
            }
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    g_start = Clock::now();
    g_opt = parse_options(argc, argv);

    if (pipe(g_sig_pipe) != 0)
        die("pipe");
    for (int fd : g_sig_pipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    struct sigaction sa {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
        sigaction(sig, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    if (!g_opt.log.empty()) {
        g_log = std::fopen(g_opt.log.c_str(), "w");
        if (!g_log)
            die(("open log " + g_opt.log).c_str());
    }
    open_pty();
    if (!g_opt.link.empty())
        create_link();

    // Ready: the pty is set up, the link exists, the log is open.
    std::printf("%s\n", g_slave_path.c_str());
    std::fflush(stdout);
    verbose("ready on %s%s%s", g_slave_path.c_str(), g_opt.link.empty() ? "" : " via ",
            g_opt.link.c_str());

    Simulator sim;
    sim.run();
}
