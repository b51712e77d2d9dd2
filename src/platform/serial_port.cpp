#include "platform/serial_port.h"

#include "platform/adapter_texts.h"
#include "platform/port_names.h"

#include <QFileInfo>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <sys/sysmacros.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace orvane {

namespace {

// What one read takes at most, more than two whole frames; beyond it the rest waits in the kernel
// for the next read, so a flooding peer cannot grow our memory.
constexpr qint64 kReceiveQueueBytes = 64 * 1024;
#ifndef Q_OS_WIN
// The reply's room before its first read: a frame and its line end, twice over.
constexpr size_t kFirstReadBytes = 8 * 1024;
// Qt's reading takes at most this much from the kernel: once it is there Qt stops reading, so
// the event loop no longer wakes for the characters on the line (about 70 bursts a frame). Each
// read takes the rest straight from the kernel, which holds it in order meanwhile: a
// pseudo-terminal makes the sender wait, a serial line's driver buffers 64 KiB.
constexpr qint64 kBetweenReadsBytes = 1;
// A port that reads nothing between reads would not see its device go away either. Where the
// kernel cannot be asked to say so (no epoll), a look at the descriptor this often does, at a few
// wake-ups a second.
constexpr int kHangUpCheckMs = 250;
#else
// Without that look at the descriptor the port keeps reading as the characters come.
constexpr qint64 kBetweenReadsBytes = kReceiveQueueBytes;
#endif

#ifndef Q_OS_WIN
// Who may open the device, for a reason that says how to get access.
DeviceAccess device_access(const std::string& device) {
    DeviceAccess a;
    a.device = device;
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0)
        return a;
    a.group_may_open = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    if (const group* g = ::getgrgid(st.st_gid))
        a.group = g->gr_name;
    const passwd* me = ::getpwuid(::getuid());
    a.user = me ? me->pw_name : std::to_string(::getuid());
    if (me) {
        int count = 64;
        std::vector<gid_t> groups(static_cast<size_t>(count));
        if (::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count) < 0) {
            groups.resize(static_cast<size_t>(count));
            ::getgrouplist(me->pw_name, me->pw_gid, groups.data(), &count);
        }
        groups.resize(static_cast<size_t>(std::max(count, 0)));
        a.in_group = std::find(groups.begin(), groups.end(), st.st_gid) != groups.end();
    }
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> session(static_cast<size_t>(std::max(n, 0)));
    if (n > 0 && ::getgroups(n, session.data()) == n)
        a.in_session = std::find(session.begin(), session.end(), st.st_gid) != session.end();
    a.in_session = a.in_session || ::getegid() == st.st_gid;
    return a;
}
#endif

// Qt's reason, and what to do about it where that is not obvious.
std::string open_failure_reason(const QSerialPort& port, const std::string& device) {
    std::string why = port.errorString().toStdString();
#ifndef Q_OS_WIN
    if (port.error() != QSerialPort::PermissionError)
        return why;
    if (why.find("locking") != std::string::npos) {
        std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
        std::replace(name.begin(), name.end(), '/', '_');
        return why + " (another program has it open, or one that was killed left its lock " +
               "file LCK.." + name + " in /run/lock; remove that file if no program uses the " +
               "device)";
    }
    if (::access(device.c_str(), R_OK | W_OK) != 0 && errno == EACCES)
        return why + ": " + access_advice(device_access(device));
#else
    (void)device;
#endif
    return why;
}

#ifndef Q_OS_WIN
// QIODevice tells the device that its buffer ran dry with a read of no bytes, and QSerialPort
// takes that as the moment to read the line again: the event loop would then wake at the first
// byte of every reply, only to take that one byte. Input reads the kernel itself, so Qt's reading
// may stay as the full buffer left it, off, from the first byte after opening on.
class QuietSerialPort final : public QSerialPort {
  protected:
    qint64 readData(char* data, qint64 max_size) override {
        return max_size == 0 ? 0 : QSerialPort::readData(data, max_size);
    }
};
#else
using QuietSerialPort = QSerialPort;
#endif

class SerialMSComm final : public MSComm {
  public:
    SerialMSComm() {
#ifndef Q_OS_WIN
        hang_up_check_.setInterval(kHangUpCheckMs);
        QObject::connect(&hang_up_check_, &QTimer::timeout, [this] { check_hang_up(); });
#endif
#ifdef Q_OS_LINUX
        hang_up_set_ = ::epoll_create1(EPOLL_CLOEXEC);
        if (hang_up_set_ >= 0) {
            hang_up_news_ = std::make_unique<QSocketNotifier>(hang_up_set_, QSocketNotifier::Read);
            QObject::connect(hang_up_news_.get(), &QSocketNotifier::activated,
                             [this] { hang_up_reported(); });
        }
#endif
        // Qt 6.4 emits ReadError in a tight loop once the device is gone, with the port still
        // "open"; closing inside the handler is the only thing that stops it.
        QObject::connect(&port_, &QSerialPort::errorOccurred,
                         [this](QSerialPort::SerialPortError e) {
                             if (e == QSerialPort::ReadError || e == QSerialPort::WriteError ||
                                 e == QSerialPort::ResourceError)
                                 lose("the device went away");
                         });
    }

#ifdef Q_OS_LINUX
    ~SerialMSComm() override {
        watch_hang_up(false);
        hang_up_news_.reset();
        if (hang_up_set_ >= 0)
            ::close(hang_up_set_);
    }
#endif

    PortStatus setCommPort(int n) override {
        if (!is_port_number(n))
            return PortStatus::failure("port number " + std::to_string(n) + " is not between " +
                                       std::to_string(kFirstPortNumber) + " and " +
                                       std::to_string(kLastPortNumber));
        comm_port_ = n;
        device_in_use_.clear();
        return {};
    }
    int CommPort() const override {
        return comm_port_;
    }

    PortStatus setPortOpen(bool open) override {
        if (!open) {
            // Closing is the program's own choice: an error Qt reports while it restores the
            // line's settings of a device that just hung up is no loss to tell anyone about.
            lost_ = true;
            watch_hang_up(false);
            if (port_.isOpen())
                port_.close();
            return {};
        }
        if (port_.isOpen())
            return {};
        const std::string device = device_for_port(comm_port_);
        // Messages name the device tried last, also when it would not open.
        device_in_use_ = device;
        through_link_ = is_linked();
        port_.setPortName(QString::fromStdString(device));
        port_.setReadBufferSize(kBetweenReadsBytes);
        if (!port_.open(QIODevice::ReadWrite))
            return PortStatus::failure(open_failure_reason(port_, device));
        port_.setBaudRate(QSerialPort::Baud115200);
        port_.setDataBits(QSerialPort::Data8);
        port_.setParity(QSerialPort::NoParity);
        port_.setStopBits(QSerialPort::OneStop);
        port_.setFlowControl(QSerialPort::NoFlowControl);
        // Pseudo-terminals refuse the modem lines; that must not stop them from working.
        port_.setDataTerminalReady(true);
        port_.setRequestToSend(true);
        port_.clearError();
        // Bytes that waited in the kernel before we opened belong to nobody's request.
        port_.clear(QSerialPort::Input);
        opened_pty_ = is_pty(static_cast<int>(port_.handle()));
        opened_link_ = link_stamp();
        lost_ = false;
        watch_hang_up(true);
        return {};
    }

    // A port reached through its link is back only when the link is: once the link has gone
    // with its device, the number's other device (/dev/ttyS<n-1>) is not this port returning,
    // and may be a console.
    PortStatus reopen() override {
        if (port_.isOpen())
            return {};
        if (through_link_ && !is_linked())
            return PortStatus::failure({});
        // A pseudo-terminal never comes back: the kernel hands its number to the next terminal
        // opened on the machine, so a node of the same name is a stranger's. Only a link made
        // anew (re-created or pointed elsewhere, as a restarted instrument makes it) is ours.
        // An adapter's device node does come back, and is opened again as it appears.
        if (opened_pty_ && link_stamp() == opened_link_)
            return PortStatus::failure({});
#ifndef Q_OS_WIN
        if (!QFileInfo::exists(QString::fromStdString(device_for_port(comm_port_))))
            return PortStatus::failure({});
#endif
        return setPortOpen(true);
    }
    bool PortOpen() const override {
        return port_.isOpen();
    }

    void setInputLen(int n) override {
        input_len_ = n;
    }

    void Output(std::string_view s) override {
        if (!port_.isOpen())
            return;
#ifndef Q_OS_WIN
        // Straight to the descriptor while nothing waits in Qt's queue: the same bytes at the same
        // moment, without Qt switching its watch for a writable line on and off around them, which
        // costs the event loop a turn. What the kernel does not take at once is queued as before.
        if (port_.bytesToWrite() == 0) {
            const ssize_t n = ::write(static_cast<int>(port_.handle()), s.data(), s.size());
            if (n == static_cast<ssize_t>(s.size()))
                return;
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                lose("the device went away");
                return;
            }
            if (n > 0)
                s.remove_prefix(static_cast<size_t>(n));
        }
#endif
        port_.write(s.data(), static_cast<qint64>(s.size()));
        // write() only queues; the instrument must have the byte before the handler goes on.
        if (port_.isOpen())
            port_.flush();
    }

    std::string Input() override {
        if (!port_.isOpen())
            return {};
#ifndef Q_OS_WIN
        const auto limit = static_cast<size_t>(
            input_len_ > 0 ? std::min<qint64>(input_len_, kReceiveQueueBytes) : kReceiveQueueBytes);
        // The kernel's bytes go straight into the reply, which becomes the frame's text: no
        // buffer in between to copy out of. Room for a whole frame and more at first, grown
        // only for a flood.
        std::string reply;
        size_t got = 0;
        // What Qt took before it stopped reading came first. Taking exactly what it holds serves
        // the read from its buffer alone, so Qt does not go to the line again.
        if (const qint64 held = std::min(port_.bytesAvailable(), static_cast<qint64>(limit));
            held > 0) {
            reply.resize(static_cast<size_t>(held));
            got = static_cast<size_t>(std::max<qint64>(port_.read(reply.data(), held), 0));
        }
        const int fd = static_cast<int>(port_.handle());
        while (got < limit) {
            if (got == reply.size())
                reply.resize(std::min(limit, std::max(2 * got, kFirstReadBytes)));
            const ssize_t n = ::read(fd, reply.data() + got, reply.size() - got);
            if (n > 0) {
                got += static_cast<size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            // Nothing more for now (no byte waits: 0, or EAGAIN); what is beyond the limit stays
            // in the kernel, in order, for the next read.
            if (n == 0 || errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            lose("the device went away");
            return {};
        }
        reply.resize(got);
        return reply;
#else
        // readAll() sees only what the event loop has already moved out of the kernel, and one
        // zero-timeout wait moves at most what one read of the tty gives (4095 bytes on a pty).
        port_.setReadBufferSize(kReceiveQueueBytes);
        while (port_.isOpen() && port_.bytesAvailable() < kReceiveQueueBytes &&
               port_.waitForReadyRead(0)) {
        }
        if (!port_.isOpen())
            return {};
        const QByteArray data = input_len_ > 0 ? port_.read(input_len_) : port_.readAll();
        port_.setReadBufferSize(kBetweenReadsBytes);
        return std::string(data.constData(), static_cast<size_t>(data.size()));
#endif
    }

    // The device opened last, until another number is chosen: a vanished device takes its link
    // with it, and the user must still be told which device went away.
    std::string DeviceName() const override {
        return device_in_use_.empty() ? device_for_port(comm_port_) : device_in_use_;
    }

  private:
    void lose(const std::string& reason) {
        if (lost_ || !port_.isOpen())
            return;
        lost_ = true;
        watch_hang_up(false);
        port_.close();
        if (on_lost)
            on_lost(reason);
    }

    void watch_hang_up(bool on) {
#ifdef Q_OS_LINUX
        if (watched_fd_ >= 0) {
            ::epoll_ctl(hang_up_set_, EPOLL_CTL_DEL, watched_fd_, nullptr);
            watched_fd_ = -1;
        }
        if (on && hang_up_news_) {
            // No event asked for: the hang-up and the error the kernel always reports are all
            // that wake the set, so the characters arriving between reads wake nobody. Edge
            // triggered, so that one hang-up is told once.
            epoll_event watch{};
            watch.events = EPOLLET;
            const int fd = static_cast<int>(port_.handle());
            if (::epoll_ctl(hang_up_set_, EPOLL_CTL_ADD, fd, &watch) == 0) {
                watched_fd_ = fd;
                return;
            }
        }
#endif
#ifndef Q_OS_WIN
        if (on)
            hang_up_check_.start();
        else
            hang_up_check_.stop();
#else
        (void)on;
#endif
    }

#ifdef Q_OS_LINUX
    void hang_up_reported() {
        epoll_event news{};
        if (::epoll_wait(hang_up_set_, &news, 1, 0) == 1 && watched_fd_ >= 0 &&
            (news.events & (EPOLLHUP | EPOLLERR)) != 0)
            lose("the device went away");
    }
    int hang_up_set_ = -1;
    int watched_fd_ = -1;
    std::unique_ptr<QSocketNotifier> hang_up_news_;
#endif

#ifndef Q_OS_WIN
    // Asks for no event, so it takes nothing from the line: a hung-up or failed descriptor
    // reports itself anyway.
    void check_hang_up() {
        if (!port_.isOpen())
            return;
        pollfd p{static_cast<int>(port_.handle()), 0, 0};
        if (::poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0)
            lose("the device went away");
    }
    QTimer hang_up_check_;
#endif
    QuietSerialPort port_;
    int comm_port_ = kFirstPortNumber;
    int input_len_ = 0;
    bool is_linked() const {
        return QFileInfo(QString::fromStdString(port_link_path(comm_port_))).isSymLink();
    }

    // The link com<n> itself, not what it names: a link made anew differs in its inode or its
    // change time, one pointed elsewhere in its target.
    struct LinkStamp {
        bool exists = false;
        dev_t dev = 0;
        ino_t ino = 0;
        long ctime_s = 0;
        long ctime_ns = 0;
        std::string target;
        bool operator==(const LinkStamp&) const = default;
    };
    LinkStamp link_stamp() const {
        LinkStamp stamp;
#ifndef Q_OS_WIN
        const std::string path = port_link_path(comm_port_);
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return stamp;
        stamp = {true,
                 st.st_dev,
                 st.st_ino,
                 static_cast<long>(st.st_ctim.tv_sec),
                 st.st_ctim.tv_nsec,
                 QFileInfo(QString::fromStdString(path)).symLinkTarget().toStdString()};
#endif
        return stamp;
    }
    static bool is_pty(int fd) {
#ifdef Q_OS_LINUX
        // Unix 98 pty slaves have the majors 136 to 143.
        struct stat st {};
        return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
               major(st.st_rdev) >= 136 && major(st.st_rdev) <= 143;
#else
        (void)fd;
        return false;
#endif
    }
    bool opened_pty_ = false;
    LinkStamp opened_link_;

    bool lost_ = false;
    bool through_link_ = false;
    std::string device_in_use_;
};

} // namespace

std::unique_ptr<MSComm> make_serial_port() {
    return std::make_unique<SerialMSComm>();
}

} // namespace orvane
