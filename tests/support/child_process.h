#pragma once
// Programs a test starts end with the test program, even when it is killed: a run cut short by
// a timeout or by hand leaves no simulator behind to hold a pty and its lock file.

#include <QProcess>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace orvane::testing {

// The kernel sends the child SIGTERM when the test program ends. Runs in the forked child
// before exec, so it may only make async-signal-safe calls.
inline void end_with_this_process(QProcess& process) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // the parent ended before the line above
            ::_exit(1);
    });
}

} // namespace orvane::testing
