#pragma once
// One thread, one poll() loop: it reads command bytes from the pty master (logging each one),
// applies them to the instrument state, queues the answers to "S" and writes them out at the
// line rate (115200 bit/s 8N1 = 11520 characters/s) by deadline.

#include "instrument.h"
#include "options.h"
#include "pty.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <optional>
#include <string>

namespace orvane::sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;

class Simulator {
  public:
    // `log` (may be null) gets a line per received byte; `signals` is the read end of the pipe
    // the signal handler writes each signal number to; times are reported from `start`.
    Simulator(const Options& options, const Pty& pty, FILE* log, int signals, TimePoint start)
        : opt_(options), pty_(pty), log_(log), signals_(signals), start_(start) {}

    // Serves until it is time to exit with status 0 (a signal, stdin closed, a vanishing);
    // throws Fatal when the pty fails.
    void run();

    // Reports an event on stderr with --verbose.
    void verbose(const char* fmt, ...) const __attribute__((format(printf, 2, 3)));

  private:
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

    void read_commands(TimePoint now);
    void on_byte(unsigned char b, TimePoint now);
    std::string build_answer();
    void queue_answer(TimePoint now);
    // Writes what is due; returns the time of the next deadline (or nullopt if none is
    // pending on time alone) and sets want_pollout_ when the pty is full.
    std::optional<TimePoint> pump(TimePoint now);

    const Options& opt_;
    const Pty& pty_;
    FILE* log_;
    int signals_;
    TimePoint start_;

    InstrumentState state_;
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

} // namespace orvane::sim
