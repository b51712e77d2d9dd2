// Finding the adapter on real pseudo-terminals: a number linked by the right click opens the
// device it names, and a device that cannot be opened gets a reason that says what to do.

#include "platform/port_names.h"
#include "support/files.h"
#include "support/pty_window_fixture.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QSerialPort>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

class PtyAdapter : public PtyWindowFixture {
  protected:
    void write_settings(const char* line) { put_file(dir.filePath("orvane.txt"), line); }
    QString ports = QString::fromStdString(port_links_folder());
    std::vector<std::string> reasons;
};

TEST_F(PtyAdapter, ANumberLinkedByTheRightClickOpensTheAdapterByItsStableName) {
    const auto sim = start_sim(9);
    ASSERT_TRUE(sim->ready());
    // The adapter as udev names it: the stable name is a link to the device node.
    QDir().mkpath(dir.filePath("by-id"));
    const QString by_id = dir.filePath("by-id/usb-Orvane_Simulated_Scope_0001-if00");
    ASSERT_TRUE(QFile::link(sim->pty(), by_id));
    write_settings(" 12 \r\n");
    QFile::remove(ports + "/com12");
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), ports + "/com12"));

    make_window();
    window->serial_devices = [&] {
        return std::vector<SerialDevice>{{sim->pty().toStdString(), "Simulated scope", "Orvane",
                                          "0001", 0x1209, 0x0001, by_id.toStdString()}};
    };
    dialog_script = [&](Com_sel& d) {
        reasons.push_back(d.Status->text().toStdString());
        d.adapter_menu(12)->actions().at(0)->trigger();
        reasons.push_back(d.Status->text().toStdString());
        d.Option[11]->click();
        d.Com_exit->click();
    };
    ASSERT_TRUE(window->Form_Load());
    ASSERT_EQ(reasons.size(), 2u) << "the linked number opened at once";
    EXPECT_EQ(reasons[0],
              "COM12 (" + dir.filePath("unplugged").toStdString() + "): No such file or directory");
    EXPECT_EQ(reasons[1], "Port 12 now opens " + by_id.toStdString());
    EXPECT_EQ(QFileInfo(ports + "/com12").symLinkTarget(), by_id);
    EXPECT_EQ(window->acquisition().port().DeviceName(), by_id.toStdString());
    ASSERT_TRUE(run_events(4000, [&] { return window->Rx_data().size() == 4096; }))
        << "no live frame through the new link";
    EXPECT_EQ(sim->received_text().substr(0, 5), "GgUu5");
    EXPECT_EQ(file_bytes(dir.filePath("orvane.txt")), " 12 \r\n") << "EXIT keeps the saved number";
    QFile::remove(ports + "/com12");
}

TEST_F(PtyAdapter, AHeldLockNamesItsLockFileAndWhatToDo) {
    const auto sim = start_sim(1);
    ASSERT_TRUE(sim->ready());
    QSerialPort holder(sim->pty());
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    make_window();
    dialog_script = [&](Com_sel& d) {
        reasons.push_back(d.Status->text().toStdString());
        d.close(); // through the frame: start-up gives up
    };
    EXPECT_FALSE(window->Form_Load());
    ASSERT_EQ(reasons.size(), 1u);
    std::string lock = sim->pty().toStdString().substr(5); // pts/N
    lock.replace(lock.find('/'), 1, "_");
    EXPECT_EQ(reasons[0], "COM1 (" + sim->pty().toStdString() +
                              "): Permission error while locking the device (another program has "
                              "it open, or one that was killed left its lock file LCK.." +
                              lock +
                              " in /run/lock; remove that file if no program uses the "
                              "device)");
}

// Root gets past every permission check, so root makes the device and the test runs as nobody:
// a node of the group dialout, open to that group only, as serial devices are on Debian.
TEST_F(PtyAdapter, ADeviceOfAGroupTheAccountIsNotInSaysWhichGroupToJoin) {
    if (::geteuid() == 0) {
        const group* dialout = ::getgrnam("dialout");
        if (!dialout)
            GTEST_SKIP() << "there is no group dialout";
        char folder[] = "/tmp/orvane-device-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        const struct Remove {
            std::string path;
            ~Remove() { QDir(QString::fromStdString(path)).removeRecursively(); }
        } remove{folder};
        ASSERT_EQ(::chmod(folder, 0755), 0);
        const std::string device = std::string(folder) + "/ttyUSB9";
        QFile node(QString::fromStdString(device));
        ASSERT_TRUE(node.open(QIODevice::WriteOnly));
        node.close();
        ASSERT_EQ(::chown(device.c_str(), 0, dialout->gr_gid), 0);
        ASSERT_EQ(::chmod(device.c_str(), 0660), 0);
        ::setenv("ORVANE_TEST_DIALOUT_DEVICE", device.c_str(), 1);
        ORVANE_RUN_WITHOUT_ROOT();
    }
    const QString device = qEnvironmentVariable("ORVANE_TEST_DIALOUT_DEVICE");
    if (device.isEmpty())
        GTEST_SKIP() << "needs root to make a device of the group dialout";
    QDir().mkpath(ports);
    QFile::remove(ports + "/com1");
    ASSERT_TRUE(QFile::link(device, ports + "/com1"));
    make_window();
    dialog_script = [&](Com_sel& d) {
        reasons.push_back(d.Status->text().toStdString());
        d.close();
    };
    EXPECT_FALSE(window->Form_Load());
    ASSERT_EQ(reasons.size(), 1u);
    const passwd* me = ::getpwuid(::getuid());
    ASSERT_NE(me, nullptr);
    const std::string dev = device.toStdString();
    EXPECT_EQ(reasons[0], "COM1 (" + dev + "): Permission denied: " + dev +
                              " belongs to the group dialout: sudo adduser " + me->pw_name +
                              " dialout, then log out and in again");
    QFile::remove(ports + "/com1");
}

} // namespace
} // namespace orvane::testing
