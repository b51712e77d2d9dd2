// Start-up, the port dialog and the port change, against a fake port.

#include "core/files/settings_file.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace orvane::testing {
namespace {

using Startup = OrvaneFixture;

TEST_F(Startup, SettingsFileOpensItsPortAndSendsTheDefaults) {
    write_file("orvane.txt", " 3 \r\n");
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(dialog_showings, 0);
    EXPECT_EQ(port->comm_port, 3);
    EXPECT_TRUE(port->is_open);
    EXPECT_EQ(window->control<QPushButton>("Comport")->text().toStdString(), " 3 ");
    EXPECT_EQ(port->sent, "GgUu5");
    EXPECT_EQ(window->Info_on, kTrue);
    EXPECT_TRUE(window->control<QRadioButton>("Ch1_1000mv")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Ch2_1000mv")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Ch1_dc")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Ch2_dc")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Time_0010ms")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Mode_ALT")->isChecked());
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->acquisition().timer().Interval(), 1000);
    EXPECT_EQ(window->windowTitle().toStdString(), long_title());
    EXPECT_EQ(window->panel().Disp_cmd, "=");
}

} // namespace
} // namespace orvane::testing

namespace orvane::testing {
namespace {

// Clicks the dialog's option n, then one of its buttons.
std::function<void(Com_sel&)> choose(int n, const char* button) {
    return [n, button](Com_sel& d) {
        if (n > 0)
            d.Option[static_cast<size_t>(n - 1)]->click();
        if (std::string(button) == "Save")
            d.Compset->click();
        else if (std::string(button) == "EXIT")
            d.Com_exit->click();
        else
            d.close(); // through the window frame
    };
}

TEST_F(Startup, FirstRunAsksForThePortAndSaveWritesIt) {
    dialog_script = choose(3, "Save");
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(dialog_showings, 1);
    EXPECT_NE(dialog_status.at(0).find("orvane.txt"), std::string::npos) << dialog_status.at(0);
    EXPECT_EQ(read_file("orvane.txt"), " 3 \r\n");
    EXPECT_EQ(window->control<QPushButton>("Comport")->text().toStdString(), "3");
    EXPECT_EQ(port->comm_port, 3);
    EXPECT_TRUE(port->is_open);
    EXPECT_EQ(port->sent, "GgUu5");
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
}

struct NoPortCase {
    const char* name;
    std::string line;
};

void PrintTo(const NoPortCase& c, std::ostream* os) {
    *os << c.name;
}

class LinesThatNameNoPort : public Startup, public ::testing::WithParamInterface<NoPortCase> {};

TEST_P(LinesThatNameNoPort, LeadToTheDialogAndExitWritesNothing) {
    const NoPortCase& c = GetParam();
    write_file("orvane.txt", c.line);
    dialog_script = choose(5, "EXIT");
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(dialog_showings, 1);
    EXPECT_FALSE(dialog_status.at(0).empty());
    EXPECT_EQ(port->comm_port, 5);
    EXPECT_TRUE(port->is_open);
    EXPECT_EQ(read_file("orvane.txt"), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LinesThatNameNoPort,
    ::testing::Values(NoPortCase{"letters_first", "COM3\r\n"}, NoPortCase{"empty", "\r\n"},
                      NoPortCase{"zero", " 0 \r\n"}, NoPortCase{"above_255", " 256 \r\n"},
                      NoPortCase{"out_of_16_bits", " 99999 \r\n"}, NoPortCase{"negative", "-1\r\n"},
                      NoPortCase{"binary", std::string("\x00\xff\x13\x37", 4)}),
    RowName());

struct CaptionCase {
    const char* name;
    const char* line;
    int port;
};

void PrintTo(const CaptionCase& c, std::ostream* os) {
    *os << c.name;
}

class PortCaption : public Startup, public ::testing::WithParamInterface<CaptionCase> {};

TEST_P(PortCaption, IsTheWholeLineAndHalvesRoundToEven) {
    const CaptionCase& c = GetParam();
    write_file("orvane.txt", std::string(c.line) + "\r\nsecond line\r\n");
    ASSERT_TRUE(window->Form_Load());
    EXPECT_EQ(dialog_showings, 0);
    EXPECT_EQ(port->comm_port, c.port);
    EXPECT_EQ(window->control<QPushButton>("Comport")->text().toStdString(), c.line);
}

INSTANTIATE_TEST_SUITE_P(Cases, PortCaption,
                         ::testing::Values(CaptionCase{"Blanks", " 3 ", 3},
                                           CaptionCase{"HalfDownToEven", "2.5", 2},
                                           CaptionCase{"HalfUpToEven", "3.5", 4},
                                           CaptionCase{"BlankInside", " 1 2 ", 12},
                                           CaptionCase{"TabAndLetters", "\t7xyz", 7},
                                           CaptionCase{"Exponent", "4e0", 4}),
                         RowName());

TEST_F(Startup, AFailedOpeningShowsTheReasonUntilAPortOpens) {
    write_file("orvane.txt", " 2 \r\n");
    port->open_failures[2] = "Permission denied";
    port->open_failures[4] = "No such file or directory";
    int showing = 0;
    dialog_script = [&](Com_sel& d) { choose(++showing == 1 ? 4 : 6, "EXIT")(d); };
    ASSERT_TRUE(window->Form_Load());
    ASSERT_EQ(dialog_showings, 2);
    EXPECT_EQ(dialog_status[0], "COM2 (/dev/fake2): Permission denied");
    EXPECT_EQ(dialog_status[1], "COM4 (/dev/fake4): No such file or directory");
    EXPECT_EQ(port->comm_port, 6);
    EXPECT_EQ(port->sent, "GgUu5");
}

TEST_F(Startup, ClosingTheDialogThroughItsFrameAtStartUpEndsTheProgram) {
    dialog_script = choose(0, "frame");
    EXPECT_FALSE(window->Form_Load());
    EXPECT_EQ(window->port_dialog(), nullptr);
    EXPECT_EQ(port->sent, "");
    EXPECT_FALSE(window->acquisition().timer().Enabled());
}

TEST_F(Startup, TheDialogKeepsItsSelectionWhenHiddenAndForgetsItWhenClosed) {
    start();
    dialog_script = choose(7, "EXIT");
    window->Comport_Click();
    Com_sel* first = window->port_dialog();
    ASSERT_NE(first, nullptr);
    std::vector<bool> marked;
    dialog_script = [&](Com_sel& d) {
        marked.push_back(d.Option[6]->isChecked());
        d.Option[6]->click(); // the same option again: nothing changes
        d.Com_exit->click();
    };
    window->Comport_Click();
    EXPECT_EQ(window->port_dialog(), first);
    EXPECT_EQ(port->comm_port, 7);

    dialog_script = [&](Com_sel& d) {
        marked.push_back(d.Option[6]->isChecked());
        d.close();
    };
    window->Comport_Click(); // closed through the frame: ends like EXIT, the port reopens
    EXPECT_EQ(window->port_dialog(), nullptr);
    EXPECT_TRUE(port->is_open);
    dialog_script = [&](Com_sel& d) {
        marked.push_back(d.Option[6]->isChecked());
        d.Com_exit->click();
    };
    window->Comport_Click();
    EXPECT_EQ(marked, (std::vector<bool>{true, true, false}));
}

TEST_F(Startup, APortChangeAlwaysEndsInContinuousAcquisition) {
    start();
    window->control<QRadioButton>("One_shoot")->click();
    ASSERT_FALSE(window->acquisition().timer().Enabled());
    window->setWindowTitle("some file");
    bool timer_during_dialog = true;
    bool open_during_dialog = true;
    dialog_script = [&](Com_sel& d) {
        timer_during_dialog = window->acquisition().timer().Enabled();
        open_during_dialog = port->is_open;
        choose(9, "EXIT")(d);
    };
    window->Comport_Click();
    EXPECT_FALSE(timer_during_dialog);
    EXPECT_FALSE(open_during_dialog);
    EXPECT_TRUE(window->control<QRadioButton>("Auto_run")->isChecked());
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_EQ(window->windowTitle().toStdString(), long_title());
    EXPECT_EQ(port->comm_port, 9);
    EXPECT_TRUE(port->is_open);
    EXPECT_EQ(port->sent, ""); // a port change sends no settings
    EXPECT_EQ(read_file("orvane.txt"), " 1 \r\n");
}

TEST_F(Startup, APortChangeToAPortThatFailsAsksAgainWithTheReason) {
    start();
    port->open_failures[8] = "Device or resource busy";
    int showing = 0;
    dialog_script = [&](Com_sel& d) { choose(++showing == 1 ? 8 : 2, "EXIT")(d); };
    window->Comport_Click();
    ASSERT_EQ(dialog_showings, 2);
    EXPECT_EQ(dialog_status[1], "COM8 (/dev/fake8): Device or resource busy");
    EXPECT_EQ(port->comm_port, 2);
    EXPECT_TRUE(port->is_open);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    EXPECT_FALSE(window->control<QPushButton>("Comport")->toolTip().contains("No connection"));
}

TEST_F(Startup, ASettingsFileThatCannotBeWrittenIsReportedAndLeftWhole) {
    start();
    // A folder where the file should be: the save fails for every user, root included.
    const QString folder = path("sub");
    QDir().mkpath(folder + "/orvane.txt");
    window->settings_path = folder + "/orvane.txt";
    dialog_script = choose(4, "Save");
    window->Comport_Click();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("orvane.txt"), std::string::npos) << messages[0];
    EXPECT_TRUE(QFileInfo(folder + "/orvane.txt").isDir());
    EXPECT_EQ(port->comm_port, 4);
    EXPECT_TRUE(window->acquisition().timer().Enabled());
}

TEST_F(Startup, AVanishedDeviceIsShownAndTheCycleGoesOnWithEmptyFrames) {
    start();
    port->received = "12345678";
    window->Single_swp_Click();
    EXPECT_EQ(window->Rx_data(), "12345678");
    port->vanish();
    EXPECT_TRUE(window->control<QPushButton>("Comport")->toolTip().contains("No connection"))
        << window->control<QPushButton>("Comport")->toolTip().toStdString();
    window->Timer1_Timer();
    EXPECT_EQ(window->Rx_data(), "");
    EXPECT_TRUE(window->acquisition().timer().Enabled());
    // Choosing a port again resumes and clears the warning.
    dialog_script = choose(2, "EXIT");
    window->Comport_Click();
    EXPECT_TRUE(port->is_open);
    EXPECT_FALSE(window->control<QPushButton>("Comport")->toolTip().contains("No connection"));
    EXPECT_NE(dialog_status.back().find("went away"), std::string::npos) << dialog_status.back();
}

} // namespace
} // namespace orvane::testing
