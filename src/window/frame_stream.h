#pragma once
// Every frame shown, as one JSON line, pushed to each program that follows: TCP clients, or
// standard output. A reader that falls behind by more than a bound is dropped (counted and
// told on standard error) rather than waited for: nothing here ever blocks, so neither the
// acquisition nor the other readers feel a slow one.

#include "core/frame/frame.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QSocketNotifier;
class QTcpSocket;

namespace orvane {

class Orvane;

class FrameStream : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kMaxClients = 8;
    // About a hundred frames: seconds of frames at the fastest time base.
    static constexpr qint64 kDefaultBound = 2 * 1024 * 1024;

    // Each frame the window shows.
    explicit FrameStream(Orvane& window, qint64 bound = kDefaultBound, QObject* parent = nullptr);
    // Each frame handed to frame_shown(): a run without a window.
    explicit FrameStream(qint64 bound = kDefaultBound, QObject* parent = nullptr);
    ~FrameStream() override;

    // One line for the frame to every reader; an empty read is no frame.
    void frame_shown(const FramePtr& frame);

    // Empty on success, else why not.
    std::string listen(const QHostAddress& address, quint16 port);
    quint16 port() const { return server_.serverPort(); }
    // The lines go to standard output too, which is made non-blocking until the stream ends;
    // lines that would put it more than the bound behind are left out and counted.
    void to_standard_output();

    std::size_t clients() const { return clients_.size(); }
    // Readers dropped, and lines left out on standard output.
    uint64_t dropped() const { return dropped_; }
    uint64_t lines_left_out() const { return left_out_; }

  signals:
    void client_dropped();

  private:
    void accept();
    void flush_output();

    qint64 bound_;
    QTcpServer server_;
    std::vector<QTcpSocket*> clients_;
    uint64_t frames_ = 0;
    uint64_t dropped_ = 0;
    uint64_t left_out_ = 0;
    bool to_stdout_ = false;
    std::string unwritten_;
    std::unique_ptr<QSocketNotifier> writable_;
    // Standard output's flags before: they belong to whatever it is shared with (the shell's
    // terminal, the pipe of the program reading), which must not stay non-blocking after us.
    int stdout_flags_ = -1;
};

} // namespace orvane
