#pragma once
// The pseudo-terminal the simulator serves, and the link that names it as a port.

#include <stdexcept>
#include <string>

namespace orvane::sim {

// A failure that ends the simulator with status 1; what() is the message after "orvane-sim: ".
struct Fatal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fatal for a failed system call: "<what>: <strerror(errno)>".
[[noreturn]] void fail(const std::string& what);

struct Pty {
    int master = -1; // non-blocking; the simulator reads commands and writes answers here
    int slave = -1;  // held open for the whole run (see open_pty)
    std::string slave_path;
    std::string link; // the --link path; emptied when something that is not ours stands there
};

// Opens the master and the slave in raw mode at 115200 bit/s. Throws Fatal.
void open_pty(Pty& pty);
// Points pty.link at the slave, replacing an older link atomically. Throws Fatal.
void create_link(Pty& pty);
// Closes both ends and removes the link if it still points to our slave.
void close_pty(Pty& pty);

} // namespace orvane::sim
