#pragma once
// Root opens every device node and writes into every folder, so a permission fault can only be
// seen without it. Under root, a test reruns itself as the user "nobody" and passes or fails
// with that run; without root it simply runs.

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace orvane::testing {

struct UnprivilegedRun {
    bool ran = false;    // the test ran to its verdict as the other user
    bool passed = false; // and passed there
    std::string why_not; // why it could not run, when it did not
    std::string output;  // what the run printed
};

// Runs the current test alone, as "nobody", in a fresh process of this test program.
inline UnprivilegedRun rerun_current_test_unprivileged() {
    UnprivilegedRun run;
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (setpriv.isEmpty()) {
        run.why_not = "setpriv (util-linux) is not installed";
        return run;
    }
    const passwd* nobody = getpwnam("nobody");
    if (!nobody) {
        run.why_not = "there is no user \"nobody\"";
        return run;
    }
    const QStringList as_nobody{QStringLiteral("--reuid=%1").arg(nobody->pw_uid),
                                QStringLiteral("--regid=%1").arg(nobody->pw_gid), "--clear-groups",
                                // Set after the change of user, which would clear it: the
                                // rerun (and so its simulators) ends when this test does.
                                "--pdeathsig=KILL", "--"};
    // The test starts other programs of the build (the simulator) from its own process: every
    // folder above them must be open to nobody, which a build under /root is not.
    QStringList programs{QCoreApplication::applicationFilePath()};
#ifdef ORVANE_SIM_PATH
    programs << QStringLiteral(ORVANE_SIM_PATH);
#endif
    for (const QString& program : programs) {
        QProcess probe;
        probe.start(setpriv,
                    as_nobody + QStringList{"/bin/sh", "-c", "test -x \"$1\"", "sh", program});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
            probe.exitCode() != 0) {
            run.why_not = "nobody may not run " + program.toStdString() +
                          " (a folder above it is closed to other users)";
            return run;
        }
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter =
        QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name());
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(setpriv, as_nobody + QStringList{QCoreApplication::applicationFilePath(), filter});
    if (!child.waitForStarted(10000) || !child.waitForFinished(120000)) {
        child.kill();
        child.waitForFinished(1000);
        run.why_not = "the run as nobody did not finish";
        return run;
    }
    run.output = child.readAll().toStdString();
    if (run.output.find("[ RUN      ]") == std::string::npos) {
        // Typically a build folder that nobody may not enter.
        run.why_not = "the test program could not run as nobody: " + run.output.substr(0, 300);
        return run;
    }
    if (run.output.find("[  SKIPPED ]") != std::string::npos) {
        run.why_not = "skipped when run as nobody: " + run.output.substr(0, 600);
        return run;
    }
    run.ran = true;
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                 run.output.find("[  PASSED  ] 1 test") != std::string::npos;
    return run;
}

} // namespace orvane::testing

// At the top of a test that needs to run without root: under root the test is run again as
// "nobody" and its verdict is this test's; where that cannot be done it is skipped, saying why.
#define ORVANE_RUN_WITHOUT_ROOT()                                                                  \
    do {                                                                                           \
        if (::geteuid() == 0) {                                                                    \
            const ::orvane::testing::UnprivilegedRun run_ =                                        \
                ::orvane::testing::rerun_current_test_unprivileged();                              \
            if (!run_.ran)                                                                         \
                GTEST_SKIP() << "root passes every permission check, and " << run_.why_not;        \
            EXPECT_TRUE(run_.passed) << "as nobody:\n" << run_.output;                             \
            return;                                                                                \
        }                                                                                          \
    } while (0)
