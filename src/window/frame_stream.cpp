#include "window/frame_stream.h"

#include "core/remote/stream_line.h"
#include "window/orvane_form.h"

#include <QSocketNotifier>
#include <QTcpSocket>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>

namespace orvane {

FrameStream::FrameStream(Orvane& window, qint64 bound, QObject* parent)
    : FrameStream(bound, parent) {
    connect(&window, &Orvane::frame_shown, this,
            [this](const FramePtr& frame) { frame_shown(frame); });
}

FrameStream::FrameStream(qint64 bound, QObject* parent) : QObject(parent), bound_(bound) {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
}

FrameStream::~FrameStream() {
    for (QTcpSocket* s : clients_) {
        s->disconnect(this);
        delete s;
    }
    if (stdout_flags_ >= 0)
        fcntl(STDOUT_FILENO, F_SETFL, stdout_flags_);
}

std::string FrameStream::listen(const QHostAddress& address, quint16 port) {
    if (!server_.listen(address, port))
        return server_.errorString().toStdString();
    return {};
}

void FrameStream::to_standard_output() {
    to_stdout_ = true;
    // A reader that goes away ends the lines, not the program.
    std::signal(SIGPIPE, SIG_IGN);
    const int flags = fcntl(STDOUT_FILENO, F_GETFL);
    if (flags >= 0 && fcntl(STDOUT_FILENO, F_SETFL, flags | O_NONBLOCK) == 0)
        stdout_flags_ = flags;
    writable_ = std::make_unique<QSocketNotifier>(STDOUT_FILENO, QSocketNotifier::Write);
    writable_->setEnabled(false);
    connect(writable_.get(), &QSocketNotifier::activated, this, [this] { flush_output(); });
}

void FrameStream::accept() {
    while (QTcpSocket* s = server_.nextPendingConnection()) {
        if (clients_.size() >= kMaxClients) {
            s->write("orvane: 8 stream clients are connected already\n");
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromHost();
            continue;
        }
        clients_.push_back(s);
        // Nothing a reader sends means anything; what it sends is thrown away unread.
        s->setReadBufferSize(4096);
        connect(s, &QTcpSocket::readyRead, this, [s] { s->skip(s->bytesAvailable()); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            std::erase(clients_, s);
            s->disconnect(this);
            s->deleteLater();
        });
    }
}

void FrameStream::frame_shown(const FramePtr& frame) {
    if (!frame || frame->reply() == Frame::Reply::Empty)
        return;
    ++frames_;
    if (clients_.empty() && !to_stdout_)
        return;
    const std::string line = stream_line(*frame, frames_);
    for (QTcpSocket* s : std::vector<QTcpSocket*>(clients_)) {
        if (s->bytesToWrite() + static_cast<qint64>(line.size()) > bound_) {
            ++dropped_;
            std::fprintf(stderr, "orvane: stream reader %s port %u dropped, %lld bytes behind\n",
                         qPrintable(s->peerAddress().toString()), unsigned{s->peerPort()},
                         static_cast<long long>(s->bytesToWrite()));
            std::erase(clients_, s);
            s->disconnect(this);
            s->abort();
            s->deleteLater();
            emit client_dropped();
            continue;
        }
        s->write(line.data(), static_cast<qint64>(line.size()));
    }
    if (to_stdout_) {
        if (static_cast<qint64>(unwritten_.size() + line.size()) > bound_) {
            ++left_out_;
            return;
        }
        unwritten_ += line;
        flush_output();
    }
}

void FrameStream::flush_output() {
    while (!unwritten_.empty()) {
        const ssize_t n = ::write(STDOUT_FILENO, unwritten_.data(), unwritten_.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN) {
            writable_->setEnabled(true);
            return;
        }
        if (n <= 0) {
            // The reader is gone: nobody to write for.
            unwritten_.clear();
            to_stdout_ = false;
            break;
        }
        unwritten_.erase(0, static_cast<std::size_t>(n));
    }
    writable_->setEnabled(false);
}

} // namespace orvane
