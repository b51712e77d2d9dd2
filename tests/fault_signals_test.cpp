// The program ended by a signal (kill's SIGTERM, Ctrl+C's SIGINT, SIGHUP at logout) must end as
// closing its window does: the event loop quits, the port is closed and its lock file in
// /run/lock goes, and the exit status is 0. A lock left behind by a root-run program keeps every
// other user off that port until the next boot. The real program runs here, on the simulator's
// pseudo-terminal.

#include "support/files.h"
#include "support/row_name.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <signal.h>

#include <string>

namespace orvane::testing {
namespace {

// Qt Serial Port's lock for a device: its path below /dev with '/' as '_'.
QString lock_file_for(const QString& device) {
    QString name = device;
    name.remove(0, QStringLiteral("/dev/").size());
    name.replace('/', '_');
    return QStringLiteral("/run/lock/LCK..") + name;
}

struct SignalCase {
    const char* name;
    int signal;
    bool port_named; // false: no settings file, so the port dialog is up when the signal comes
};

class EndedBySignal : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndedBySignal, ClosesThePortRemovesTheLockAndExitsWithZero) {
    const SignalCase& c = GetParam();
    if (!QFileInfo(QStringLiteral("/run/lock")).isWritable())
        GTEST_SKIP() << "/run/lock is not writable here, so the port takes no lock";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SimProcess sim(7, {}, dir.filePath("sim.log"));
    ASSERT_TRUE(sim.ready());
    if (c.port_named)
        put_file(dir.filePath("orvane.txt"), " 7 \r\n");
    const QString lock = lock_file_for(sim.pty());

    QProcess program;
    program.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(ORVANE_PROGRAM_PATH), {});
    ASSERT_TRUE(program.waitForStarted(5000));
    if (c.port_named) {
        // Running: the port is open and locked, and the first frame was asked for.
        ASSERT_TRUE(run_events(
            10000,
            [&] { return QFileInfo::exists(lock) && sim.received_text().starts_with("GgUu5S"); }))
            << "received: " << sim.received_text();
    } else {
        // The port dialog has its own event loop; give it time to come up.
        run_events(1500);
        ASSERT_EQ(program.state(), QProcess::Running);
    }

    ASSERT_EQ(::kill(static_cast<pid_t>(program.processId()), c.signal), 0);
    const bool finished = program.waitForFinished(10000);
    if (!finished) {
        program.kill();
        program.waitForFinished(2000);
    }
    ASSERT_TRUE(finished) << "still running 10 s after the signal";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << "ended by the signal itself";
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(lock)) << lock.toStdString() << " was left behind";
    if (program.exitStatus() != QProcess::NormalExit)
        QFile::remove(lock); // ours, of a program that is gone
    EXPECT_TRUE(sim.running());
}

INSTANTIATE_TEST_SUITE_P(
    Signals, EndedBySignal,
    ::testing::Values(SignalCase{"Term", SIGTERM, true}, SignalCase{"Int", SIGINT, true},
                      SignalCase{"Hup", SIGHUP, true},
                      SignalCase{"TermDuringTheStartUpPortDialog", SIGTERM, false}),
    RowName());

} // namespace
} // namespace orvane::testing
