// Start-up faults on the real serial port: a settings file that names no usable port, a device
// that is missing or may not be opened. Each must end in the port dialog saying why, with
// orvane.txt untouched until "Save", and the chosen port (the simulator) then working.

#include "support/dialog_script.h"
#include "support/files.h"
#include "support/row_name.h"
#include "support/sim_process.h"
#include "support/unprivileged.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace orvane::testing {
namespace {

// What port 1 is when the window starts.
enum class Port1 { Unlinked, MissingDevice, DeviceWithoutPermission };

struct DialogCase {
    const char* name;
    std::optional<std::string> settings; // orvane.txt, or no file at all
    Port1 port1;
    std::string reason; // what the dialog's status line must say; "$DEV" is port 1's device
    bool save;          // leave with "Save" rather than "EXIT"
};

void PrintTo(const DialogCase& c, std::ostream* os) {
    *os << c.name;
}

std::string binary_blob() {
    std::mt19937 random(6);
    std::string blob("\x00\xff\xfe\x80\x1b[2J\x7f", 8);
    // Long enough that only a bounded part of the first line may be taken.
    while (blob.size() < 200 * 1024) {
        const char c = static_cast<char>(random());
        if (c != '\r' && c != '\n')
            blob.push_back(c);
    }
    return blob;
}

class FaultDialog : public ::testing::TestWithParam<DialogCase> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        settings_path = dir.filePath("orvane.txt");
        ports = qEnvironmentVariable("XDG_CONFIG_HOME") + "/orvane/ports";
    }

    std::string settings_bytes() const { return file_bytes(settings_path); }

    QTemporaryDir dir;
    QString settings_path;
    QString ports;
};

TEST_P(FaultDialog, ReachesThePortDialogWithTheReasonAndWritesOnlyOnSave) {
    const DialogCase& c = GetParam();
    if (c.port1 == Port1::DeviceWithoutPermission)
        ORVANE_RUN_WITHOUT_ROOT();

    if (c.settings)
        put_file(settings_path, *c.settings);
    const std::string before = settings_bytes();
    SimProcess sim(3, {}, dir.filePath("sim3.log"));
    ASSERT_TRUE(sim.ready());

    std::unique_ptr<SimProcess> locked;
    QString device = "/dev/ttyS0";
    QFile::remove(ports + "/com1");
    if (c.port1 == Port1::MissingDevice) {
        device = dir.filePath("unplugged");
        ASSERT_TRUE(QFile::link(device, ports + "/com1"));
    } else if (c.port1 == Port1::DeviceWithoutPermission) {
        locked = std::make_unique<SimProcess>(1, QStringList{}, dir.filePath("sim1.log"));
        ASSERT_TRUE(locked->ready());
        device = locked->pty();
        ASSERT_EQ(::chmod(device.toLocal8Bit().constData(), 0), 0);
    }

    Orvane window;
    window.settings_path = settings_path;
    window.show_message = [](const QString&, const QString&) {};
    std::vector<std::string> status;
    std::vector<std::string> file_while_shown;
    window.show_modal = at_most(1, [&](Com_sel& d) {
        status.push_back(d.Status->text().toStdString());
        file_while_shown.push_back(settings_bytes());
        d.Option[2]->click(); // port 3: the simulator
        (c.save ? d.Compset : d.Com_exit)->click();
    });
    ASSERT_TRUE(window.Form_Load());

    ASSERT_EQ(status.size(), 1u) << "the chosen port opens at the first try";
    std::string reason = c.reason;
    if (const auto at = reason.find("$DEV"); at != std::string::npos)
        reason.replace(at, 4, device.toStdString());
    EXPECT_NE(status[0].find(reason), std::string::npos) << status[0];
    EXPECT_EQ(file_while_shown[0], before) << "written before the dialog was left";
    EXPECT_EQ(settings_bytes(), c.save ? " 3 \r\n" : before);
    EXPECT_EQ(window.control<QPushButton>("Comport")->text().toStdString(), "3");
    ASSERT_TRUE(run_events(3000, [&] { return sim.received_text().size() >= 5; }));
    EXPECT_EQ(sim.received_text().substr(0, 5), "GgUu5");
    if (locked) {
        EXPECT_EQ(locked->received_text(), "") << "nothing reached the device it could not open";
    }
    QFile::remove(ports + "/com1");
}

const std::string kNotAPort = "port number 0 is not between 1 and 255";

INSTANTIATE_TEST_SUITE_P(
    Cases, FaultDialog,
    ::testing::Values(DialogCase{"NoSettingsFile", std::nullopt, Port1::Unlinked,
                                 "No such file or directory", false},
                      DialogCase{"OutOfSixteenBits", " 99999 ", Port1::Unlinked,
                                 "port number is out of range", true},
                      DialogCase{"LettersFirst", "COM3", Port1::Unlinked, kNotAPort, false},
                      DialogCase{"EmptyLine", "\r\n", Port1::Unlinked, kNotAPort, true},
                      DialogCase{"BinaryBlob", binary_blob(), Port1::Unlinked, kNotAPort, false},
                      DialogCase{"MissingDevice", " 1 \r\n", Port1::MissingDevice,
                                 "COM1 ($DEV): No such file or directory", true},
                      DialogCase{"DeviceWithoutPermission", " 1 \r\n",
                                 Port1::DeviceWithoutPermission, "COM1 ($DEV): Permission denied",
                                 false}),
    RowName());

} // namespace
} // namespace orvane::testing
