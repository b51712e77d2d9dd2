#pragma once
// The control port: lab scripts drive the window over TCP in SCPI-style lines, as they drive
// bench scopes. Settings go through the front panel as clicks, so the instrument receives
// exactly what a click sends and the controls follow; frames are the ones the window shows,
// each with the settings it was made with. Every client is a stranger: each has a bounded input
// and output, and nothing one of them does waits on the network, so neither the acquisition
// nor the other clients ever stand still for it.

#include "core/frame/frame.h"
#include "core/frame/trigger.h"
#include "core/remote/scpi_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

class QTcpSocket;
class QTimer;

namespace orvane {

class Orvane;

class ControlPort : public QObject {
    Q_OBJECT
  public:
    static constexpr std::size_t kMaxClients = 8;
    // A longer line without its end closes the connection: no command needs a tenth of it.
    static constexpr qsizetype kMaxLine = 64 * 1024;
    // A client that stops reading its answers is not read until they have gone out.
    static constexpr qint64 kMaxUnsent = 1024 * 1024;

    // A connection that streams frames (:STREam ON) is dropped once its unsent bytes would pass
    // `stream_bound`, as a reader of --stream is.
    explicit ControlPort(Orvane& window, qint64 stream_bound = kStreamBound,
                         QObject* parent = nullptr);
    ~ControlPort() override;
    static constexpr qint64 kStreamBound = 2 * 1024 * 1024;

    // What the command line chose to record into and log to: :RECord ON and :LOG ON use these
    // and nothing else, so that no client can name a place to write; empty, they are refused.
    QString record_folder;
    QString log_file;

    // Listens on `address`; port 0 takes a free one. Empty on success, else why not.
    std::string listen(const QHostAddress& address, quint16 port);
    QHostAddress address() const { return server_.serverAddress(); }
    quint16 port() const { return server_.serverPort(); }

    std::size_t clients() const { return clients_.size(); }
    // Frames shown since the port was made (empty reads are none).
    uint64_t frames() const { return frames_; }
    // Streaming connections dropped for falling behind.
    uint64_t streams_dropped() const { return streams_dropped_; }

  signals:
    // A client gone or sent away; for tests.
    void client_closed();

  private:
    struct Client;

    void accept();
    void read(Client& c);
    // Works through what the client sent until it waits for a frame, has too much unsent, or
    // has nothing left.
    void serve(Client& c);
    void run(Client& c, const ScpiRequest& r);
    void answer(Client& c, std::string text);
    void end_wait(Client& c, uint64_t count);
    void close(Client& c);
    void frame_shown(const FramePtr& frame);
    void stream(const FramePtr& frame);
    // The frame the queries read, or none yet (then -230).
    const Frame* frame(Client& c);
    void run_trigger(Client& c, const ScpiRequest& r);
    void run_kept(Client& c, const ScpiRequest& r);

    // What the last frame through the trigger was.
    enum class Triggered { None, Off, Yes, No };

    Orvane& window_;
    QTcpServer server_;
    std::vector<std::unique_ptr<Client>> clients_;
    FramePtr frame_;
    uint64_t frames_ = 0;
    qint64 stream_bound_;
    uint64_t streams_dropped_ = 0;
    // The trigger's settings while it is off, which :TRIGger:MODE turns it on with.
    TriggerSettings trigger_draft_;
    Triggered last_trigger_ = Triggered::None;
};

} // namespace orvane
