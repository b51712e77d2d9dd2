#pragma once
// The program run headless in a test's folder, as a computer at a bench runs it: no display, no
// Qt platform chosen, orvane.txt naming port 1 (where the test starts the simulator), and the
// log read back with the sqlite3 command.

#include "support/pty_window_fixture.h"
#include "support/run_program.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace orvane::testing {

class HeadlessFixture : public PtyWindowFixture {
  protected:
    void start(const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
        program.setProcessEnvironment(env);
        program.setWorkingDirectory(dir.path());
        end_with_this_process(program);
        program.start(QStringLiteral(ORVANE_PROGRAM_PATH), QStringList{"--headless"} + arguments);
        ASSERT_TRUE(program.waitForStarted(5000));
    }
    // Its exit status once it has ended by itself (-1 when it had not within `ms`, or crashed).
    int finish(int ms = 20000) {
        const bool ended = run_events(ms, [&] { return program.state() == QProcess::NotRunning; });
        err += program.readAllStandardError().toStdString();
        if (!ended) {
            program.kill();
            program.waitForFinished(2000);
            return -1;
        }
        return program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    }
    // Standard error so far, waiting up to `ms` for `text` in it.
    bool said(const std::string& text, int ms = 10000) {
        return run_events(ms, [&] {
            err += program.readAllStandardError().toStdString();
            return err.find(text) != std::string::npos;
        });
    }
    // The sqlite3 command's answer over the log, as a user asks it.
    std::string ask_log(const QString& sql, const QString& log = QStringLiteral("log.sqlite")) {
        const QString sqlite3 = QStandardPaths::findExecutable("sqlite3");
        if (sqlite3.isEmpty())
            return "sqlite3 is not installed (scripts/install-deps.sh installs it)";
        const Finished r =
            run_program(sqlite3, dir.path(), {log, sql}, QProcessEnvironment::systemEnvironment());
        return r.out + r.err;
    }
    // What a run that has ended left: a log closed whole, with `frames` frames.
    void expect_log_closed_with(long frames) {
        EXPECT_EQ(ask_log("SELECT count(*) FROM frames; PRAGMA integrity_check;"),
                  std::to_string(frames) + "\nok\n");
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("log.sqlite-wal")))
            << "the log was left open: its journal is still there";
    }
    // The simulator's log may trail what the program sent by a moment.
    std::string received(const SimProcess& sim, std::size_t at_least) {
        run_events(2000, [&] { return sim.received_text().size() >= at_least; });
        return sim.received_text();
    }

    QProcess program;
    std::string err;
};

} // namespace orvane::testing
