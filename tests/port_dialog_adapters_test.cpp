// The port dialog with a fake enumeration of two adapters: tooltips, the status line, and the
// right click that links a number to an adapter in a private config folder.

#include "platform/adapter_texts.h"
#include "platform/port_names.h"
#include "support/orvane_fixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRect>
#include <QTemporaryDir>

#include <map>

namespace orvane::testing {
namespace {

class PortDialogAdapters : public OrvaneFixture {
  protected:
    void SetUp() override {
        OrvaneFixture::SetUp();
        ports = QString::fromStdString(port_links_folder());
        QDir(ports).removeRecursively(); // the test program's own config folder
        QDir().mkpath(ports);
        // Two adapters as udev would show them, with device nodes that exist (plain files do
        // here), and a board UART that says nothing about itself.
        touch("ttyUSB0");
        touch("ttyACM0");
        QDir().mkpath(path("by-id"));
        by_id = path("by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
        ASSERT_TRUE(QFile::link(path("ttyUSB0"), by_id));
        ftdi = {canonical("ttyUSB0"), "FT232R USB UART", "FTDI", "A1B2C3", 0x0403, 0x6001,
                by_id.toStdString()};
        pico = {canonical("ttyACM0"), "Pico", "Raspberry Pi", "E6614C", 0x2e8a, 0x000a, ""};
        devices = {{"/dev/ttyS0", "", "", "", std::nullopt, std::nullopt, ""}, ftdi, pico};
        window->serial_devices = [this] { return devices; };
        start();
    }
    void TearDown() override { QDir(ports).removeRecursively(); }

    void touch(const QString& name) { write_file(name, ""); }
    std::string canonical(const QString& name) const {
        return QFileInfo(path(name)).canonicalFilePath().toStdString();
    }
    // Runs `script` on the dialog as the Com button shows it.
    void with_dialog(const std::function<void(Com_sel&)>& script) {
        dialog_script = [&](Com_sel& d) {
            script(d);
            d.Com_exit_Click();
        };
        window->Comport_Click();
        ASSERT_EQ(dialog_showings, 1);
    }
    static std::map<QString, QRect> geometry_of(const QWidget& w) {
        std::map<QString, QRect> g;
        for (const QWidget* c : w.findChildren<QWidget*>())
            if (!c->objectName().isEmpty() && !c->isWindow()) // a menu pops up apart
                g[c->objectName()] = c->geometry();
        return g;
    }
    static std::string tip(const Com_sel& d, int n) {
        return d.Option[static_cast<size_t>(n - 1)]->toolTip().toStdString();
    }

    QString ports;
    QString by_id;
    SerialDevice ftdi, pico;
    std::vector<SerialDevice> devices;
};

TEST_F(PortDialogAdapters, TooltipsNameEachDeviceAndWhetherItIsThere) {
    ASSERT_TRUE(QFile::link(by_id, ports + "/com2"));
    ASSERT_TRUE(QFile::link(path("ttyACM0"), ports + "/com5"));
    ASSERT_TRUE(QFile::link(path("unplugged"), ports + "/com7"));
    with_dialog([&](Com_sel& d) {
        EXPECT_EQ(tip(d, 2),
                  "Port 2 opens " + by_id.toStdString() + " (present)\n" + adapter_summary(ftdi));
        EXPECT_EQ(tip(d, 5), "Port 5 opens " + path("ttyACM0").toStdString() + " (present)\n" +
                                 adapter_summary(pico));
        EXPECT_EQ(tip(d, 7), "Port 7 opens " + path("unplugged").toStdString() + " (not present)");
        EXPECT_EQ(tip(d, 16).rfind("Port 16 opens /dev/ttyS15 (", 0), 0u) << tip(d, 16);
    });
}

TEST_F(PortDialogAdapters, StatusLineNamesTheAdaptersWhenNothingIsMoreUrgent) {
    with_dialog([&](Com_sel& d) {
        const QString whole = QString::fromStdString("Found: " + adapter_summary(ftdi) + "; " +
                                                     adapter_summary(pico));
        EXPECT_EQ(d.Status->toolTip(), whole);
        // Too long for the line at any size: its beginning, with an ellipsis where it is cut.
        const QString shown = d.Status->text();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(whole.startsWith(shown.chopped(1))) << shown.toStdString();
    });
    // A failed opening is more urgent.
    port->open_failures[1] = "Permission denied";
    dialog_script = [&](Com_sel& d) {
        if (dialog_showings == 2)
            port->open_failures.clear();
        d.Com_exit_Click();
    };
    dialog_showings = 0;
    dialog_status.clear();
    window->Comport_Click();
    ASSERT_EQ(dialog_status.size(), 2u);
    EXPECT_EQ(dialog_status[1], "COM1 (/dev/fake1): Permission denied");

    devices = {devices[0]};
    dialog_showings = 0;
    with_dialog([&](Com_sel& d) {
        EXPECT_EQ(d.Status->text().toStdString(), "No USB-serial adapter found");
        const QList<QAction*> offered = d.adapter_menu(3)->actions();
        ASSERT_EQ(offered.size(), 1);
        EXPECT_EQ(offered[0]->text().toStdString(), "No USB-serial adapter found");
        EXPECT_FALSE(offered[0]->isEnabled());
    });
}

TEST_F(PortDialogAdapters, RightClickOffersTheAdaptersAndLinksTheNumberWithoutMovingAnything) {
    with_dialog([&](Com_sel& d) {
        const std::map<QString, QRect> before = geometry_of(d);
        // The right click itself: the menu pops up without waiting.
        QRadioButton* three = d.Option[2];
        emit three->customContextMenuRequested(QPoint(5, 5));
        QMenu* menu = d.findChild<QMenu*>(QStringLiteral("adapter_menu"));
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        menu->hide();

        const QList<QAction*> offered = menu->actions();
        ASSERT_EQ(offered.size(), 2) << "the board UART is not offered";
        EXPECT_EQ(offered[0]->text().toStdString(), link_action_text(3, ftdi));
        EXPECT_EQ(offered[1]->text().toStdString(), link_action_text(3, pico));
        EXPECT_EQ(offered[0]->toolTip(), "Link port 3 to " + by_id);

        offered[0]->trigger();
        EXPECT_EQ(QFileInfo(ports + "/com3").symLinkTarget(), by_id) << "by its by-id name";
        EXPECT_EQ(d.Status->text(), "Port 3 now opens " + by_id);
        EXPECT_EQ(tip(d, 3),
                  "Port 3 opens " + by_id.toStdString() + " (present)\n" + adapter_summary(ftdi));

        // Without a by-id name the link names the device; an older link is replaced.
        d.adapter_menu(3)->actions()[1]->trigger();
        EXPECT_EQ(QFileInfo(ports + "/com3").symLinkTarget().toStdString(), pico.device);
        EXPECT_EQ(entries(ports), QStringList{"com3"}) << "no temporary link left behind";
        EXPECT_EQ(geometry_of(d), before);
    });
    EXPECT_EQ(device_for_port(3), pico.device);
}

TEST_F(PortDialogAdapters, ANumberThatIsAFileIsNotLinkedAndTheStatusSaysWhy) {
    QDir().mkpath(ports);
    put_file(ports + "/com6", "mine");
    with_dialog([&](Com_sel& d) {
        d.adapter_menu(6)->actions()[0]->trigger();
        EXPECT_EQ(d.Status->text(), "Port 6 was not linked: " + ports +
                                        "/com6 is not a link; it is left as it is; com6 is not "
                                        "a link (a regular file) and is ignored");
        EXPECT_EQ(d.Status->palette().color(QPalette::WindowText), QColor(170, 0, 0));
    });
    EXPECT_EQ(file_bytes(ports + "/com6"), "mine");
}

// Another instance linking the same number at the same moment has its own half-made link: it
// is neither taken for ours nor removed.
TEST_F(PortDialogAdapters, LinkingLeavesAnotherProgramsHalfMadeLinkAlone) {
    ASSERT_TRUE(QFile::link(path("ttyACM0"), ports + "/com3.new"));
    with_dialog([&](Com_sel& d) { d.adapter_menu(3)->actions()[0]->trigger(); });
    EXPECT_EQ(QFileInfo(ports + "/com3").symLinkTarget(), by_id);
    EXPECT_EQ(QFileInfo(ports + "/com3.new").symLinkTarget(), path("ttyACM0"));
    EXPECT_EQ(entries(ports), (QStringList{"com3", "com3.new"}));
}

// An entry com<n> that is no link is not followed (the number opens /dev/ttyS<n-1>, as with no
// entry at all), and the dialog says it is ignored.
TEST_F(PortDialogAdapters, AnEntryThatIsNoLinkIsShownAsIgnored) {
    QDir().mkpath(ports + "/com1");
    put_file(ports + "/com2", "");
    with_dialog([&](Com_sel& d) {
        const std::string folder = ports.toStdString();
        const std::string com1 = "com1 is not a link (a folder) and is ignored";
        const std::string com2 = "com2 is not a link (a regular file) and is ignored";
        EXPECT_EQ(tip(d, 1).rfind("Port 1 opens /dev/ttyS0 (", 0), 0u) << tip(d, 1);
        EXPECT_NE(tip(d, 1).find("\n" + folder + "/" + com1), std::string::npos) << tip(d, 1);
        EXPECT_NE(tip(d, 2).find("\n" + folder + "/" + com2), std::string::npos) << tip(d, 2);
        EXPECT_EQ(tip(d, 3).find("ignored"), std::string::npos) << tip(d, 3);
        // The whole text; the line shows as much of it as fits.
        EXPECT_EQ(d.Status->toolTip().toStdString(), com1 + "; " + com2 +
                                                         "; Found: " + adapter_summary(ftdi) +
                                                         "; " + adapter_summary(pico));
        // After the reason of a failed opening, which it may explain.
        d.set_status("COM1 (/dev/ttyS0): Permission denied");
        EXPECT_EQ(d.Status->toolTip().toStdString(),
                  "COM1 (/dev/ttyS0): Permission denied; " + com1 + "; " + com2);
    });
    EXPECT_EQ(device_for_port(1), "/dev/ttyS0");
    EXPECT_EQ(device_for_port(2), "/dev/ttyS1");
}

TEST(PortLinks, AFolderThatCannotBeMadeSaysWhy) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    put_file(dir.filePath("file"), "");
    const std::string folder = dir.filePath("file/ports").toStdString();
    EXPECT_EQ(link_port(1, "/dev/ttyUSB0", folder),
              "cannot create the folder " + folder + ": Not a directory");
}

TEST_F(PortDialogAdapters, LinkingTheChosenNumberRetargetsTheComButton) {
    with_dialog([&](Com_sel& d) {
        d.Option[3]->click(); // port 4
        d.adapter_menu(4)->actions()[0]->trigger();
    });
    EXPECT_EQ(window->control<QPushButton>("Comport")->text(), "4");
    EXPECT_EQ(port->comm_port, 4);
}

} // namespace
} // namespace orvane::testing

namespace orvane::testing {
namespace {

TEST(ByIdLinks, NamesEachDeviceByItsLinkAndSkipsWhatIsNoLinkToADevice) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto make = [&](const QString& name) { put_file(dir.filePath(name), ""); };
    make("ttyUSB0");
    make("ttyUSB1");
    QDir().mkpath(dir.filePath("by-id"));
    const QString by_id = dir.filePath("by-id");
    ASSERT_TRUE(QFile::link("../ttyUSB0", by_id + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0"));
    // Two names for one device: the first in order is kept, at every look the same.
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB1"), by_id + "/usb-b-if00"));
    ASSERT_TRUE(QFile::link(dir.filePath("ttyUSB1"), by_id + "/usb-a-if00"));
    ASSERT_TRUE(QFile::link(dir.filePath("unplugged"), by_id + "/usb-gone-if00"));
    make("by-id/not-a-link");

    const std::map<std::string, std::string> links = by_id_links(by_id.toStdString());
    const std::string base = QFileInfo(dir.path()).canonicalFilePath().toStdString();
    const std::map<std::string, std::string> expected{
        {base + "/ttyUSB0", QFileInfo(by_id + "/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0")
                                .absoluteFilePath()
                                .toStdString()},
        {base + "/ttyUSB1", QFileInfo(by_id + "/usb-a-if00").absoluteFilePath().toStdString()}};
    EXPECT_EQ(links, expected);
    EXPECT_TRUE(by_id_links(dir.filePath("absent").toStdString()).empty());
}

} // namespace
} // namespace orvane::testing
