// The real serial port seam over a pseudo-terminal, without the simulator: what goes out, what
// comes in, and what happens when the other side goes away.

#include "platform/port_names.h"
#include "platform/serial_port.h"
#include "support/sim_process.h"
#include "support/unprivileged.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace orvane {
namespace {

QString port_link(int n) {
    const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    QDir().mkpath(ports);
    return ports + "/com" + QString::number(n);
}

// Makes `link` name `target` anew, as ln -sf does.
void relink(const QString& target, const QString& link) {
    QFile::remove(link);
    ASSERT_TRUE(QFile::link(target, link)) << link.toStdString();
}

// The master side of a pty whose slave is linked as port `n`, or else named by `via`, a link
// of the test's own that com<n> may point to.
class PtyPeer {
  public:
    explicit PtyPeer(int n, const QString& via = {}) {
        master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
            return;
        slave_path_ = ptsname(master_);
        link_ = via.isEmpty() ? port_link(n) : via;
        relink(QString::fromStdString(slave_path_), link_);
    }
    ~PtyPeer() {
        close_master();
        QFile::remove(link_);
    }
    bool ok() const { return master_ >= 0; }
    const std::string& slave_path() const { return slave_path_; }
    void write_all(const std::string& s) {
        size_t done = 0;
        while (done < s.size()) {
            const ssize_t n = ::write(master_, s.data() + done, s.size() - done);
            if (n > 0)
                done += static_cast<size_t>(n);
            else
                poll_for(POLLOUT, 100);
        }
    }
    // Everything the program has sent so far, waiting at most `ms` for the first byte.
    std::string read_some(int ms) {
        std::string out;
        if (!poll_for(POLLIN, ms))
            return out;
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        return out;
    }
    void close_master() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
    }

  private:
    bool poll_for(short events, int ms) {
        pollfd p{master_, events, 0};
        return ::poll(&p, 1, ms) > 0;
    }
    int master_ = -1;
    std::string slave_path_;
    QString link_;
};

// The real port on number `n`, opened, each loss it reports counted in `lost`; null if it would
// not open.
std::unique_ptr<MSComm> opened_counting_losses(int n, int& lost) {
    auto port = make_serial_port();
    port->on_lost = [&lost](const std::string&) { ++lost; };
    if (!port->setCommPort(n) || !port->setPortOpen(true))
        return nullptr;
    return port;
}

TEST(SerialPort, PortNumbersMapToLinksThenToSerialDevices) {
    QTemporaryDir links;
    ASSERT_TRUE(QFile::link("/dev/ttyUSB0", links.filePath("com3")));
    ASSERT_TRUE(QFile::link(links.filePath("gone"), links.filePath("com4")));
    const std::string folder = links.path().toStdString();
    EXPECT_EQ(device_for_port(3, folder), "/dev/ttyUSB0");
    EXPECT_EQ(device_for_port(4, folder), folder + "/gone"); // a dangling link names its target
    EXPECT_EQ(device_for_port(1, folder), "/dev/ttyS0");
    EXPECT_EQ(device_for_port(255, folder), "/dev/ttyS254");
}

TEST(SerialPort, NumbersOutsideOneTo255AreRefusedAndTheOldNumberStays) {
    auto port = make_serial_port();
    ASSERT_TRUE(port->setCommPort(7));
    for (int n : {0, -1, 256, 32767}) {
        const PortStatus s = port->setCommPort(n);
        EXPECT_FALSE(s) << n;
        EXPECT_FALSE(s.reason.empty());
        EXPECT_EQ(port->CommPort(), 7);
    }
}

TEST(SerialPort, OutputLeavesAtOnceAndInputTakesWhatTheKernelHolds) {
    PtyPeer peer(11);
    ASSERT_TRUE(peer.ok());
    auto port = make_serial_port();
    ASSERT_TRUE(port->setCommPort(11));
    ASSERT_TRUE(port->setPortOpen(true)) << "opening " << peer.slave_path();
    port->setInputLen(0);

    // No event loop runs in this test: the byte must be on the line when Output returns.
    port->Output("S");
    EXPECT_EQ(peer.read_some(500), "S");

    EXPECT_EQ(port->Input(), "");
    const std::string frame(4096, 'A');
    peer.write_all(frame);
    ::usleep(50 * 1000);
    const std::string got = port->Input();
    EXPECT_EQ(got.size(), frame.size());
    EXPECT_TRUE(got == frame);
    EXPECT_EQ(port->Input().size(), 0u);
}

TEST(SerialPort, AFloodIsTakenInBoundedBites) {
    PtyPeer peer(12);
    ASSERT_TRUE(peer.ok());
    auto port = make_serial_port();
    ASSERT_TRUE(port->setCommPort(12));
    ASSERT_TRUE(port->setPortOpen(true));
    size_t total = 0;
    const std::string chunk(4096, '7');
    for (int round = 0; round < 100; ++round) {
        peer.write_all(chunk);
        const std::string got = port->Input();
        EXPECT_LE(got.size(), 64u * 1024u);
        total += got.size();
    }
    // The rest is still in the kernel's buffers; a loaded machine may take a while to pass it on.
    for (int i = 0; i < 1000 && total < 100u * chunk.size(); ++i) {
        ::usleep(10 * 1000);
        const std::string got = port->Input();
        EXPECT_LE(got.size(), 64u * 1024u);
        total += got.size();
    }
    EXPECT_EQ(total, 100u * chunk.size());
}

TEST(SerialPort, AVanishedPeerIsReportedOnceAndLeavesAQuietClosedPort) {
    for (const bool write_first : {false, true}) {
        SCOPED_TRACE(write_first ? "written to first" : "read first");
        PtyPeer peer(13);
        ASSERT_TRUE(peer.ok());
        int lost = 0;
        const auto port = opened_counting_losses(13, lost);
        ASSERT_TRUE(port);
        peer.close_master();
        for (int i = 0; i < 5; ++i) {
            if (write_first)
                port->Output("S");
            EXPECT_EQ(port->Input(), "");
            port->Output("S");
        }
        EXPECT_EQ(lost, 1);
        EXPECT_FALSE(port->PortOpen());
    }
}

// Counts the socket notifiers' wake-ups of the whole program: the event loop coming round for a
// descriptor that has something to read.
class WakeUpCount : public QObject {
  public:
    WakeUpCount() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        count += e->type() == QEvent::SockAct;
        return QObject::eventFilter(watched, e);
    }
};

// Qt takes the first byte of a reply after opening by itself, the port the rest from the kernel:
// the reply comes out whole and in order, in bites of the input length. Once read, the line is
// the port's alone: the next reply waits in the kernel and wakes no one until it is read.
TEST(SerialPort, RepliesComeInOrderAndWakeTheEventLoopNoMoreOnceRead) {
    PtyPeer peer(16);
    ASSERT_TRUE(peer.ok());
    int lost = 0;
    const auto port = opened_counting_losses(16, lost);
    ASSERT_TRUE(port);
    WakeUpCount wakes;
    const auto reply = [](char first) {
        std::string r;
        for (int i = 0; i < 600; ++i)
            r += static_cast<char>(first + i % 26);
        return r;
    };
    const auto read_whole = [&](size_t size, size_t bite) {
        std::string got;
        for (int i = 0; i < 500 && got.size() < size; ++i) {
            const std::string part = port->Input();
            EXPECT_LE(part.size(), bite);
            got += part;
            if (part.empty())
                ::usleep(2000);
        }
        return got;
    };

    const std::string first = reply('a');
    peer.write_all(first);
    ASSERT_TRUE(testing::run_events(2000, [&] { return wakes.count > 0; }));
    port->setInputLen(7);
    EXPECT_TRUE(read_whole(first.size(), 7) == first);
    const int wakes_after_read = wakes.count;

    const std::string second = reply('A');
    peer.write_all(second);
    ::usleep(50 * 1000);
    testing::run_events(50);
    EXPECT_EQ(wakes.count, wakes_after_read);
    port->setInputLen(0);
    EXPECT_TRUE(read_whole(second.size(), 64u * 1024u) == second);
    EXPECT_EQ(lost, 0);
}

// Between reads the port takes nothing from the line, yet a device that goes away then is noticed
// by the event loop at once: no read, no write, no wait for a look on a timer. Both ways a
// device goes: the other end closing, and the tty hung up (what pulling a USB adapter does).
TEST(SerialPort, ADeviceGoneBetweenReadsIsNoticedByTheEventLoopAtOnce) {
    bool hang_up_refused = false;
    for (const bool hang_up : {false, true}) {
        SCOPED_TRACE(hang_up ? "the tty hung up" : "the other end closed");
        PtyPeer peer(15);
        ASSERT_TRUE(peer.ok());
        int lost = 0;
        const auto port = opened_counting_losses(15, lost);
        ASSERT_TRUE(port);
        // A reply under way, which the port leaves in the kernel until the next read.
        peer.write_all(std::string(1500, '5'));
        testing::run_events(20);
        ASSERT_EQ(lost, 0);
        if (hang_up) {
            const int tty = ::open(peer.slave_path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
            ASSERT_GE(tty, 0);
            const bool refused = ::ioctl(tty, TIOCVHANGUP) != 0; // needs CAP_SYS_ADMIN
            ::close(tty);
            if (refused) {
                hang_up_refused = true;
                continue;
            }
        } else {
            peer.close_master();
        }
        for (int pass = 0; pass < 5 && lost == 0; ++pass)
            QCoreApplication::processEvents();
        EXPECT_EQ(lost, 1);
        EXPECT_FALSE(port->PortOpen());
        EXPECT_EQ(port->Input(), "");
    }
    if (hang_up_refused)
        GTEST_SKIP() << "hanging up a tty needs CAP_SYS_ADMIN";
}

// Closing a port whose device hung up a moment ago, before the hang-up was noticed, is the
// user's change of port, not a loss: no report, so no search opens a port behind their back.
TEST(SerialPort, ADeliberateCloseIsNeverReportedAsALoss) {
    PtyPeer peer(12);
    ASSERT_TRUE(peer.ok());
    auto port = make_serial_port();
    int lost = 0;
    port->on_lost = [&](const std::string&) { ++lost; };
    ASSERT_TRUE(port->setCommPort(12));
    ASSERT_TRUE(port->setPortOpen(true));
    peer.close_master();
    EXPECT_TRUE(port->setPortOpen(false));
    EXPECT_FALSE(port->PortOpen());
    EXPECT_EQ(lost, 0);
}

// A pty never comes back: the kernel gives its number to the next terminal at once. Behind an
// unchanged link, a node of the same name is another program's terminal and is not opened; a
// link made anew (a restarted instrument's) is.
TEST(SerialPort, APtyIsReopenedOnlyThroughALinkMadeAnew) {
    QTemporaryDir tmp;
    const QString node = tmp.filePath("pts"); // stands for the reused /dev/pts/N
    const QString com11 = port_link(11);
    relink(node, com11);
    auto first = std::make_unique<PtyPeer>(0, node);
    ASSERT_TRUE(first->ok());
    auto port = make_serial_port();
    int lost = 0;
    port->on_lost = [&](const std::string&) { ++lost; };
    ASSERT_TRUE(port->setCommPort(11));
    ASSERT_TRUE(port->setPortOpen(true));
    first.reset();
    port->Output("S");
    ASSERT_EQ(lost, 1);

    PtyPeer stranger(0, node);
    ASSERT_TRUE(stranger.ok());
    for (int i = 0; i < 3; ++i) {
        const PortStatus s = port->reopen();
        EXPECT_FALSE(s);
        EXPECT_EQ(s.reason, "") << "not back: nothing to tell";
        EXPECT_FALSE(port->PortOpen());
    }
    port->Output("GgUu5");
    EXPECT_EQ(stranger.read_some(50), "");

    relink(node, com11);
    ASSERT_TRUE(port->reopen());
    port->Output("S");
    EXPECT_EQ(stranger.read_some(1000), "S");
    EXPECT_EQ(lost, 1);
    QFile::remove(com11);
}

// Back behind a new link but closed to us: refused with the reason, as often as it is tried,
// and opened once it is allowed, with no loss reported on the way.
TEST(SerialPort, APtyBackWithoutPermissionIsRefusedUntilAllowed) {
    ORVANE_RUN_WITHOUT_ROOT();
    auto first = std::make_unique<PtyPeer>(10);
    ASSERT_TRUE(first->ok());
    auto port = make_serial_port();
    int lost = 0;
    port->on_lost = [&](const std::string&) { ++lost; };
    ASSERT_TRUE(port->setCommPort(10));
    ASSERT_TRUE(port->setPortOpen(true));
    first.reset();
    port->Output("S");
    ASSERT_EQ(lost, 1);

    QTemporaryDir tmp;
    PtyPeer second(0, tmp.filePath("pts"));
    ASSERT_TRUE(second.ok());
    ASSERT_EQ(::chmod(second.slave_path().c_str(), 0), 0);
    relink(QString::fromStdString(second.slave_path()), port_link(10));
    for (int i = 0; i < 3; ++i) {
        const PortStatus s = port->reopen();
        EXPECT_FALSE(s);
        EXPECT_NE(s.reason.find("Permission denied"), std::string::npos) << s.reason;
        EXPECT_FALSE(port->PortOpen());
    }
    ASSERT_EQ(::chmod(second.slave_path().c_str(), 0600), 0);
    ASSERT_TRUE(port->reopen());
    port->Output("S");
    EXPECT_EQ(second.read_some(1000), "S");
    EXPECT_EQ(lost, 1);
    QFile::remove(port_link(10));
}

TEST(SerialPort, OpeningAMissingDeviceSaysWhy) {
    QTemporaryDir tmp;
    const QString ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    QDir().mkpath(ports);
    QFile::remove(ports + "/com14");
    ASSERT_TRUE(QFile::link(tmp.filePath("nothing-here"), ports + "/com14"));
    auto port = make_serial_port();
    ASSERT_TRUE(port->setCommPort(14));
    const PortStatus s = port->setPortOpen(true);
    EXPECT_FALSE(s);
    EXPECT_FALSE(s.reason.empty());
    EXPECT_FALSE(port->PortOpen());
    QFile::remove(ports + "/com14");
}

} // namespace
} // namespace orvane
