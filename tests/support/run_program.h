#pragma once
// Programs run to their end as a script runs them: orvane itself, and the outside tools that
// read what it writes.

#include "support/child_process.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <string>

namespace orvane::testing {

struct Finished {
    int exit_code = -1; // -1 when it crashed or was still running
    std::string out, err;
};

// `program` in `dir`, given 20 s.
inline Finished run_program(const QString& program, const QString& dir,
                            const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(dir);
    end_with_this_process(process);
    process.start(program, arguments);
    Finished r;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
        r.err = process.error() == QProcess::FailedToStart
                    ? program.toStdString() + " did not start"
                    : "still running";
        return r;
    }
    r.exit_code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    r.err = process.readAllStandardError().toStdString();
    return r;
}

// orvane in `dir`, with no display and no Qt platform chosen.
inline Finished run_orvane(const QString& dir, const QStringList& arguments) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    return run_program(QStringLiteral(ORVANE_PROGRAM_PATH), dir, arguments, env);
}

} // namespace orvane::testing
