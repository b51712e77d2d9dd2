// orvane_startup_watch: how long a program takes to put its first window on the X display and
// what it holds in memory at that moment, seen from outside as a user's desktop sees it. It
// watches the root window for the first top-level window mapped, starts the program, and waits
// for it to end (bench/measure.sh runs the program so that it ends by itself after its first
// paint).
//
//   orvane_startup_watch PROGRAM [ARGUMENTS...]
//
// Prints "map_us=M exit_us=E rss_at_map_kb=R peak_kb=P status=S": microseconds from the start
// to the map and to the end, the resident memory when the window was mapped and its peak over
// the whole run. Needs DISPLAY; ends the program after 30 s.

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

long long now_us() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000 + t.tv_nsec / 1000;
}

long resident_kb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
        return 2;
    }
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x) != 0) {
        std::fprintf(stderr, "orvane_startup_watch: cannot open the display\n");
        return 2;
    }
    const int fd = xcb_get_file_descriptor(x);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(x)).data->root;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, root, XCB_CW_EVENT_MASK, &mask);
    // A round trip, so that the server watches before the program starts.
    std::free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));

    const long long start = now_us();
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        std::perror(argv[1]);
        _exit(127);
    }
    long long map_us = -1, exit_us = -1;
    long rss_at_map = -1;
    int status = 0;
    rusage usage{};
    // Readable once the program has ended, so that the end is seen as it happens.
    const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    while (exit_us < 0) {
        pollfd p[2] = {{fd, POLLIN, 0}, {ended, POLLIN, 0}};
        poll(p, ended >= 0 ? 2 : 1, ended >= 0 ? 100 : 1);
        while (xcb_generic_event_t* e = xcb_poll_for_event(x)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(e, std::free);
            if ((e->response_type & 0x7f) != XCB_MAP_NOTIFY || map_us >= 0)
                continue;
            const auto* m = reinterpret_cast<const xcb_map_notify_event_t*>(e);
            // Menus and tooltips map themselves over everything; the window is what counts.
            if (m->override_redirect != 0)
                continue;
            map_us = now_us() - start;
            rss_at_map = resident_kb(pid);
        }
        if (xcb_connection_has_error(x) != 0)
            break;
        if (wait4(pid, &status, WNOHANG, &usage) == pid)
            exit_us = now_us() - start;
        else if (now_us() - start > 30000000) {
            kill(pid, SIGKILL);
            wait4(pid, &status, 0, &usage);
            exit_us = now_us() - start;
            std::fprintf(stderr, "orvane_startup_watch: %s did not end within 30 s\n", argv[1]);
        }
    }
    xcb_disconnect(x);
    std::printf("map_us=%lld exit_us=%lld rss_at_map_kb=%ld peak_kb=%ld status=%d\n", map_us,
                exit_us, rss_at_map, usage.ru_maxrss,
                WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return 0;
}
