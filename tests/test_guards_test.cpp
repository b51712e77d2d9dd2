// The guards that keep a test run from hanging or leaving programs behind.

#include "support/modal_guard.h"
#include "support/sim_process.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace orvane::testing {
namespace {

TEST(ModalGuard, FailsTheTestWithTheWindowsTextAndClosesIt) {
    EXPECT_NONFATAL_FAILURE(
        {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Orvane"),
                            QStringLiteral("Permission error while locking the device"));
            box.exec();
        },
        "\"Orvane\" | Permission error while locking the device");
}

// Run only as the child of the test below: starts a simulator, says its pid and link, and
// waits to be killed.
TEST(ChildProcess, HoldsASimulatorUntilKilled) {
    if (qEnvironmentVariable("ORVANE_TEST_HOLD_SIMULATOR").isEmpty())
        GTEST_SKIP() << "runs only when started by KilledTestLeavesNoSimulator";
    SimProcess sim(1, {}, qEnvironmentVariable("ORVANE_TEST_HOLD_SIMULATOR") + "/sim.log");
    ASSERT_TRUE(sim.ready());
    // The test program gave this run its own config folder, which holds the link.
    std::printf("config %s\nsimulator %lld\n", qPrintable(qEnvironmentVariable("XDG_CONFIG_HOME")),
                static_cast<long long>(sim.pid()));
    std::fflush(stdout);
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

TEST(ChildProcess, KilledTestLeavesNoSimulator) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("ORVANE_TEST_HOLD_SIMULATOR", dir.path());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=ChildProcess.HoldsASimulatorUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(5000));
    qint64 sim = 0;
    QByteArray seen;
    for (int i = 0; i < 100 && sim == 0; ++i) {
        child.waitForReadyRead(100);
        seen += child.readAllStandardOutput();
        const qsizetype at = seen.indexOf("simulator ");
        if (at >= 0 && seen.indexOf('\n', at) > at)
            sim = seen.mid(at + 10, seen.indexOf('\n', at) - at - 10).toLongLong();
    }
    ASSERT_GT(sim, 0) << seen.toStdString();
    const qsizetype config_at = seen.indexOf("config ") + 7;
    const QString config =
        QString::fromLocal8Bit(seen.mid(config_at, seen.indexOf('\n', config_at) - config_at));
    const QString link = config + "/orvane/ports/com1";
    EXPECT_TRUE(QFileInfo(link).isSymLink());

    ASSERT_EQ(::kill(static_cast<pid_t>(child.processId()), SIGKILL), 0);
    ASSERT_TRUE(child.waitForFinished(3000));
    EXPECT_TRUE(run_events(3000, [&] { return ::kill(static_cast<pid_t>(sim), 0) != 0; }))
        << "the simulator " << sim << " outlived the killed test program";
    EXPECT_FALSE(QFileInfo(link).isSymLink()) << "it ended in order and took its link along";
    // Killed, the child could not remove its own temporary folders.
    if (config.endsWith("/config"))
        QDir(QFileInfo(config).path()).removeRecursively();
}

} // namespace
} // namespace orvane::testing
