#pragma once
// SIGTERM, SIGINT and SIGHUP (kill, Ctrl+C, the end of a login session) turned into a call from
// the event loop. The handler itself only writes one byte into a socket pair, as a handler may;
// a notifier on the other end runs `on_signal` between events, where anything may be done.

#include <functional>
#include <memory>

class QSocketNotifier;

namespace orvane {

class QuitSignals {
  public:
    // One at a time: the handlers write to this object's socket.
    explicit QuitSignals(std::function<void()> on_signal);
    // Gives the signals their default action back.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

  private:
    void on_readable();

    std::function<void()> on_signal_;
    int read_fd_ = -1;
    int write_fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// The same signals for a run without an event loop (orvane --render): the handler only notes
// the signal, and the work looks at `signal()` between its steps. A second signal ends the
// program the hard way, should the step in hand hang.
class QuitFlag {
  public:
    QuitFlag();
    // Gives the signals their default action back.
    ~QuitFlag();
    QuitFlag(const QuitFlag&) = delete;
    QuitFlag& operator=(const QuitFlag&) = delete;

    // The signal that came first, or 0.
    int signal() const;
};

} // namespace orvane
