#include "simulator.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace orvane::sim {
namespace {

using Seconds = std::chrono::duration<double>;

constexpr double kCharsPerSecond = 115200.0 / 10.0;     // 8N1: 10 bits per character
constexpr std::size_t kChunk = 64;                      // characters written per paced step
constexpr auto kDrainTimeout = std::chrono::seconds(2); // --vanish-after: give up waiting
constexpr auto kDrainQuiet =
    std::chrono::milliseconds(30); // --vanish-after: read means this long empty

} // namespace

void Simulator::verbose(const char* fmt, ...) const {
    if (!opt_.verbose)
        return;
    std::fprintf(stderr, "orvane-sim: %.6f ", Seconds(Clock::now() - start_).count());
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stderr, fmt, ap);
    va_end(ap);
    std::fputc('\n', stderr);
}

void Simulator::on_byte(unsigned char b, TimePoint now) {
    if (log_) {
        const double t = Seconds(now - start_).count();
        if (b > 0x20 && b < 0x7F)
            std::fprintf(log_, "%.6f %02X %c\n", t, b, b);
        else
            std::fprintf(log_, "%.6f %02X\n", t, b);
        std::fflush(log_);
    }
    const CommandKind kind = apply_command(state_, static_cast<char>(b));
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
    if (opt_.garbage) {
        data = make_garbage(n, opt_.seed);
    } else {
        data = make_frame(state_, n, {opt_.lowercase, opt_.seed, opt_.drift_us, opt_.noise});
        if (opt_.glitch)
            insert_glitch(data, state_, *opt_.glitch, n);
        if (opt_.crlf)
            insert_crlf(data);
    }
    if (opt_.short_len && *opt_.short_len < data.size())
        data.resize(*opt_.short_len);
    return data;
}

void Simulator::queue_answer(TimePoint now) {
    if (vanish_queued_) {
        verbose("S after the vanishing frame: ignored");
        return;
    }
    const std::uint64_t index = answers_++;
    const bool paced = !opt_.no_pace;
    if (opt_.vanish_after && index == *opt_.vanish_after) {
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
    if (opt_.flood_bytes && index == 0) {
        Segment s;
        s.paced = false;
        s.queued_at = now;
        s.flood_left = *opt_.flood_bytes;
        queue_.push_back(std::move(s));
        verbose("S #1: flood of %" PRIu64 " bytes", *opt_.flood_bytes);
        return;
    }
    std::string data = build_answer();
    verbose("S #%" PRIu64 ": frame of %zu characters", index + 1, data.size());
    if (opt_.split_ms && data.size() > 1) {
        Segment first;
        first.data = data.substr(0, data.size() / 2);
        first.paced = paced;
        first.queued_at = now;
        Segment second;
        second.data = data.substr(data.size() / 2);
        second.paced = paced;
        second.queued_at = now;
        second.pause_before = std::chrono::milliseconds(*opt_.split_ms);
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
        const ssize_t n = read(pty_.master, buf, sizeof buf);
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
            auto frame = make_frame(state_, s.flood_frame_no++,
                                    {opt_.lowercase, opt_.seed, opt_.drift_us, opt_.noise});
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
            const ssize_t n = write(pty_.master, s.data.data() + s.off, due - s.off);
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
            fail("write to pty master");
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
            if (ioctl(pty_.slave, FIONREAD, &pending) != 0)
                pending = 0;
            if (pending > 0)
                drain_quiet_since_ = now;
            if (now - drain_quiet_since_ >= kDrainQuiet || now >= *drain_deadline_) {
                verbose("vanishing (vanish-after)");
                return;
            }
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
        fds[nfds++] = {signals_, POLLIN, 0};
        const nfds_t master_idx = nfds;
        short master_events = 0;
        if (!master_broken_)
            master_events |= POLLIN;
        if (want_pollout_ && !drain_deadline_)
            master_events |= POLLOUT;
        fds[nfds++] = {master_events ? pty_.master : -1, master_events, 0};
        nfds_t stdin_idx = 0;
        if (opt_.exit_on_stdin_eof && stdin_open_) {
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
            fail("poll");
        }
        now = Clock::now();

        if (fds[0].revents & POLLIN) {
            unsigned char sig = 0;
            while (read(signals_, &sig, 1) == 1) {
                if (sig == SIGUSR1) {
                    verbose("vanishing (SIGUSR1)");
                    return;
                }
                verbose("signal %d: exiting", sig);
                return;
            }
        }
        if (fds[master_idx].revents & (POLLIN | POLLHUP | POLLERR))
            read_commands(now);
        if (stdin_idx && fds[stdin_idx].revents) {
            char buf[256];
            const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
            if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
                verbose("stdin closed: exiting");
                return;
            }
        }
    }
}

} // namespace orvane::sim
