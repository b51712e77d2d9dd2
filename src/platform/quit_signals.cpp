#include "platform/quit_signals.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#endif

namespace orvane {

#ifdef Q_OS_UNIX
namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Set before the handlers are installed and cleared after they are removed.
volatile std::sig_atomic_t g_write_fd = -1;

extern "C" void write_signal_byte(int signo) {
    const int saved = errno;
    const char byte = static_cast<char>(signo);
    // Nothing else is safe here; a full socket already holds a byte that will be seen.
    (void)!::write(g_write_fd, &byte, 1);
    errno = saved;
}

void set_action(void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kQuitSignals)
        ::sigaction(s, &action, nullptr);
}

void default_action() {
    set_action(SIG_DFL);
}

volatile std::sig_atomic_t g_quit_signal = 0;

extern "C" void note_signal(int signo) {
    if (g_quit_signal == 0)
        g_quit_signal = signo;
    // sigaction is safe in a handler; the next signal then ends the program.
    default_action();
}

} // namespace

QuitSignals::QuitSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
    int fds[2];
    // Without the socket the signals keep their default action: the program still ends.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0)
        return;
    read_fd_ = fds[0];
    write_fd_ = fds[1];
    notifier_ = std::make_unique<QSocketNotifier>(read_fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { on_readable(); });
    g_write_fd = write_fd_;
    set_action(write_signal_byte);
}

QuitSignals::~QuitSignals() {
    if (write_fd_ < 0)
        return;
    default_action();
    g_write_fd = -1;
    notifier_.reset();
    ::close(read_fd_);
    ::close(write_fd_);
}

void QuitSignals::on_readable() {
    char bytes[16];
    while (::read(read_fd_, bytes, sizeof bytes) > 0) {
    }
    // A second signal, should ending hang, ends the program the hard way.
    default_action();
    if (on_signal_)
        on_signal_();
}

QuitFlag::QuitFlag() {
    g_quit_signal = 0;
    set_action(note_signal);
}

QuitFlag::~QuitFlag() {
    default_action();
}

int QuitFlag::signal() const {
    return g_quit_signal;
}

#else

QuitSignals::QuitSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {}
QuitSignals::~QuitSignals() = default;
void QuitSignals::on_readable() {}
QuitFlag::QuitFlag() = default;
QuitFlag::~QuitFlag() = default;
int QuitFlag::signal() const {
    return 0;
}

#endif

} // namespace orvane
