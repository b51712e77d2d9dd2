#pragma once
// The project's simulated instrument on a real pseudo-terminal, started for one test.

#include "support/child_process.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace orvane::testing {

// Runs the event loop for `ms` milliseconds, or until `done` holds (checked every 10 ms). The
// loop sleeps between events, so the program's own CPU use can be measured meanwhile.
inline bool run_events(int ms, const std::function<bool()>& done = nullptr) {
    if (done && done())
        return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done && done())
            loop.quit();
    });
    poll.start(10);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return done ? done() : true;
}

class SimProcess {
  public:
    struct Byte {
        double seconds;
        char value;
    };

    // Starts the simulator linked as port `port` (in $XDG_CONFIG_HOME/orvane/ports) with the
    // extra options given; waits until it has printed its pty.
    SimProcess(int port, const QStringList& options, const QString& log_path)
        : log_path_(log_path) {
        const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
        QDir().mkpath(ports);
        QStringList args{"--link", ports + "/com" + QString::number(port), "--log", log_path};
        args << options;
        process_.setProgram(QStringLiteral(ORVANE_SIM_PATH));
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        end_with_this_process(process_);
        process_.start();
        if (process_.waitForStarted(5000) && process_.waitForReadyRead(5000))
            pty_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~SimProcess() {
        if (process_.state() != QProcess::NotRunning) {
            process_.terminate();
            if (!process_.waitForFinished(3000))
                process_.kill();
            process_.waitForFinished(1000);
        }
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool ready() const { return !pty_.isEmpty(); }
    const QString& pty() const { return pty_; }
    bool running() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

    // What the simulator has received so far, with its time stamps.
    std::vector<Byte> received() const {
        std::vector<Byte> out;
        QFile f(log_path_);
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() < 2)
                continue;
            bool ok = false;
            const int value = fields[1].toInt(&ok, 16);
            if (ok)
                out.push_back({fields[0].toDouble(), static_cast<char>(value)});
        }
        return out;
    }
    std::string received_text() const {
        std::string s;
        for (const Byte& b : received())
            s.push_back(b.value);
        return s;
    }

  private:
    QProcess process_;
    QString log_path_;
    QString pty_;
};

} // namespace orvane::testing
