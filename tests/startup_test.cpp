// Start-up, the port dialog and the port change, against a fake port.

#include "link/settings_file.h"
#include "support/orvane_fixture.h"

#include <QLabel>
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
    EXPECT_EQ(window->Comport->text().toStdString(), " 3 ");
    EXPECT_EQ(port->sent, "GgUu5");
    EXPECT_EQ(window->Info_on, kTrue);
    EXPECT_TRUE(window->Ch1_1000mv()->isChecked());
    EXPECT_TRUE(window->Ch2_1000mv()->isChecked());
    EXPECT_TRUE(window->Ch1_dc()->isChecked());
    EXPECT_TRUE(window->Ch2_dc()->isChecked());
    EXPECT_TRUE(window->Time_0010ms()->isChecked());
    EXPECT_TRUE(window->Mode_ALT->isChecked());
    EXPECT_TRUE(window->Auto_run->isChecked());
    EXPECT_TRUE(window->Timer1.Enabled());
    EXPECT_EQ(window->Timer1.Interval(), 1000);
    EXPECT_EQ(window->windowTitle().toStdString(), long_title());
    EXPECT_EQ(window->Disp_cmd, "=");
}

} // namespace
} // namespace orvane::testing
