#pragma once
// Debian's mosquitto started for one test on a free loopback port, and its mosquitto_sub as the
// subscriber a lab would run.

#include "support/child_process.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QThread>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace orvane::testing {

// A port no one listens on now: the kernel's choice for a socket bound and let go.
inline sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

inline int free_loopback_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = loopback(0);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

inline bool port_answers(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in a = loopback(port);
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return answered;
}

// mosquitto on 127.0.0.1 only, keeping its sessions across a restart so that a subscriber's
// messages queued while it was away are still there.
class Broker {
  public:
    explicit Broker(const QString& dir) : dir_(dir), port_(free_loopback_port()) {
        QFile conf(dir + "/mosquitto.conf");
        if (conf.open(QIODevice::WriteOnly))
            // As this user: started by root, mosquitto would become its own user, who may not
            // write its sessions into our folder.
            conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous true\n"
                                      "persistence true\npersistence_location %2/\n"
                                      "max_queued_messages 100000\nuser %3\n")
                           .arg(port_)
                           .arg(dir)
                           .arg(QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name))
                           .toUtf8());
    }
    ~Broker() { stop(); }

    bool start() {
        const QString program =
            QStandardPaths::findExecutable("mosquitto", {"/usr/sbin", "/usr/bin"});
        if (program.isEmpty())
            return false;
        process_ = std::make_unique<QProcess>();
        end_with_this_process(*process_);
        process_->setProcessChannelMode(QProcess::MergedChannels);
        process_->start(program, {"-c", dir_ + "/mosquitto.conf"});
        if (!process_->waitForStarted(5000))
            return false;
        for (int i = 0; i < 100 && !port_answers(port_); ++i)
            QThread::msleep(50);
        return port_answers(port_);
    }
    void stop() {
        if (!process_)
            return;
        process_->terminate();
        if (!process_->waitForFinished(5000))
            process_->kill();
        process_->waitForFinished(1000);
        process_.reset();
    }
    int port() const { return port_; }

  private:
    QString dir_;
    int port_;
    std::unique_ptr<QProcess> process_;
};

// mosquitto_sub with a session of its own at QoS 1, each message a line.
class Subscriber {
  public:
    bool start(int port, const QString& topic) {
        const QString program = QStandardPaths::findExecutable("mosquitto_sub");
        if (program.isEmpty())
            return false;
        process_.setProgram(program);
        process_.setArguments({"-h", "127.0.0.1", "-p", QString::number(port), "-t", topic, "-q",
                               "1", "-c", "-i", "orvane-test-sub"});
        end_with_this_process(process_);
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        // Subscribed once a message published now comes back.
        return true;
    }
    ~Subscriber() {
        process_.terminate();
        process_.waitForFinished(2000);
    }
    // The lines read so far, waiting up to `wait` for at least `count`.
    const std::vector<std::string>& lines(std::size_t count, std::chrono::milliseconds wait) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (lines_.size() < count && std::chrono::steady_clock::now() < until) {
            process_.waitForReadyRead(100);
            buffer_ += process_.readAllStandardOutput().toStdString();
            for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
                lines_.push_back(buffer_.substr(0, end));
                buffer_.erase(0, end + 1);
            }
        }
        return lines_;
    }

  private:
    QProcess process_;
    std::string buffer_;
    std::vector<std::string> lines_;
};

} // namespace orvane::testing
