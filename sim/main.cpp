// orvane-sim: a simulated two-channel oscilloscope on a pseudo-terminal. See README.md.
//
// The options (options.cpp), the pty and its link (pty.cpp) and the poll loop (simulator.cpp)
// are put together here, with the signals and the one exit path that closes and unlinks.

#include "options.h"
#include "pty.h"
#include "simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_sig_pipe[2] = {-1, -1};

void on_signal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = write(g_sig_pipe[1], &b, 1);
    errno = saved;
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvane::sim;
    const TimePoint start = Clock::now();
    const Options opt = parse_options(argc, argv);
    Pty pty;
    pty.link = opt.link;
    FILE* log = nullptr;
    int status = 0;
    try {
        if (pipe(g_sig_pipe) != 0)
            fail("pipe");
        for (int fd : g_sig_pipe) {
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
        }
        struct sigaction sa {};
        sa.sa_handler = on_signal;
        sigemptyset(&sa.sa_mask);
        for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1})
            sigaction(sig, &sa, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        if (!opt.log.empty()) {
            log = std::fopen(opt.log.c_str(), "w");
            if (!log)
                fail("open log " + opt.log);
        }
        open_pty(pty);
        if (!pty.link.empty())
            create_link(pty);

        Simulator sim(opt, pty, log, g_sig_pipe[0], start);
        // Ready: the pty is set up, the link exists, the log is open.
        std::printf("%s\n", pty.slave_path.c_str());
        std::fflush(stdout);
        sim.verbose("ready on %s%s%s", pty.slave_path.c_str(), opt.link.empty() ? "" : " via ",
                    opt.link.c_str());
        sim.run();
    } catch (const Fatal& e) {
        std::fprintf(stderr, "orvane-sim: %s\n", e.what());
        status = 1;
    }
    close_pty(pty);
    if (log)
        std::fclose(log);
    std::fflush(stdout);
    return status;
}
