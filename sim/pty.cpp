#include "pty.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace orvane::sim {

void fail(const std::string& what) {
    throw Fatal(what + ": " + std::strerror(errno));
}

namespace {

// Removes the link only if it still points to our slave (a newer simulator may own it now).
void remove_link(const Pty& pty) {
    if (pty.link.empty())
        return;
    char buf[PATH_MAX];
    const ssize_t n = readlink(pty.link.c_str(), buf, sizeof buf - 1);
    if (n < 0)
        return;
    buf[n] = '\0';
    if (pty.slave_path == buf)
        unlink(pty.link.c_str());
}

} // namespace

void create_link(Pty& pty) {
    namespace fs = std::filesystem;
    const fs::path link(pty.link);
    std::error_code ec;
    if (link.has_parent_path()) {
        fs::create_directories(link.parent_path(), ec);
        if (ec)
            throw Fatal("cannot create " + link.parent_path().string() + ": " + ec.message());
    }
    struct stat st {};
    if (lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        pty.link.clear(); // not ours: leave it alone on exit
        throw Fatal(link.string() + " exists and is not a symbolic link; not replacing it");
    }
    // Make the new link beside it and rename it over the old one: atomic replacement.
    const std::string tmp = pty.link + ".orvane-sim-" + std::to_string(getpid());
    unlink(tmp.c_str());
    if (symlink(pty.slave_path.c_str(), tmp.c_str()) != 0)
        fail("symlink " + tmp);
    if (rename(tmp.c_str(), link.c_str()) != 0) {
        const int e = errno;
        unlink(tmp.c_str());
        errno = e;
        fail("rename to " + pty.link);
    }
}

void open_pty(Pty& pty) {
    pty.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (pty.master < 0)
        fail("posix_openpt");
    if (grantpt(pty.master) != 0)
        fail("grantpt");
    if (unlockpt(pty.master) != 0)
        fail("unlockpt");
    const char* name = ptsname(pty.master);
    if (!name)
        fail("ptsname");
    pty.slave_path = name;
    // Hold one fd of the slave for the whole run so that the master never sees a hang-up (EIO)
    // while the program has the port closed.
    pty.slave = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (pty.slave < 0)
        fail("open " + pty.slave_path);
    termios t{};
    if (tcgetattr(pty.slave, &t) != 0)
        fail("tcgetattr");
    cfmakeraw(&t);
    cfsetispeed(&t, B115200);
    cfsetospeed(&t, B115200);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(pty.slave, TCSANOW, &t) != 0)
        fail("tcsetattr");
    const int fl = fcntl(pty.master, F_GETFL);
    if (fl < 0 || fcntl(pty.master, F_SETFL, fl | O_NONBLOCK) != 0)
        fail("fcntl master");
}

void close_pty(Pty& pty) {
    if (pty.master >= 0)
        close(pty.master);
    if (pty.slave >= 0)
        close(pty.slave);
    pty.master = pty.slave = -1;
    remove_link(pty);
}

} // namespace orvane::sim
