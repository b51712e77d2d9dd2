// Publish to broker... in the screen's menu: the dialog reads the URL and the password file as
// --publish and --publish-password-file do and keeps itself open with the reason when they
// cannot be used; the menu item carries the check mark while the client runs and says, in its
// text and tooltip, when the broker cannot be reached and what was dropped.

#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"
#include "window/publish_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <string>

namespace orvane::testing {
namespace {

struct DialogCase {
    const char* name;
    const char* url;
    const char* password_line; // written to a file named in the dialog; null: no file named
    bool accepted;
    const char* told; // the problem shown, when refused
    const char* host; // of the target, when accepted
    int port;
    const char* user;
    const char* password;
};

const DialogCase kDialogCases[] = {
    {"PlainUrl", "mqtt://broker.lab/bench/3", nullptr, true, "", "broker.lab", 1883, "", ""},
    {"UserPortAndPasswordFile", "mqtts://ann@10.0.0.5:9001/a/b", "s3cret\r\n", true, "", "10.0.0.5",
     9001, "ann", "s3cret"},
    {"PasswordInTheUrl", "mqtt://ann:s3cret@broker/t", nullptr, false,
     "Not a broker's URL: a password does not go in the URL; name a file holding it below, or "
     "set ORVANE_MQTT_PASSWORD.",
     "", 0, "", ""},
    {"NoTopic", "mqtt://broker", nullptr, false,
     "Not a broker's URL: it names no topic (mqtt://HOST/TOPIC).", "", 0, "", ""},
    {"NotMqtt", "http://broker/t", nullptr, false,
     "Not a broker's URL: it starts with neither mqtt:// nor mqtts://.", "", 0, "", ""},
    {"WildcardTopic", "mqtt://broker/bench/#", nullptr, false,
     "Not a broker's URL: a topic to publish to holds no + or #.", "", 0, "", ""},
};

class PublishDialogCases : public OrvaneFixture,
                           public ::testing::WithParamInterface<DialogCase> {};

TEST_P(PublishDialogCases, ReadsTheUrlAndThePasswordFileOrSaysWhyNot) {
    const DialogCase& c = GetParam();
    PublishDialog dialog(PublishChoice{}, nullptr);
    dialog.url->setText(QString::fromUtf8(c.url));
    if (c.password_line) {
        write_file("password", c.password_line);
        dialog.choose_password_file = [this](QWidget*) -> std::optional<QString> {
            return path("password");
        };
        dialog.browse->click();
        EXPECT_EQ(dialog.password_file->text(), path("password"));
    }
    dialog.show();
    dialog.accept();
    EXPECT_EQ(dialog.result() == QDialog::Accepted, c.accepted);
    EXPECT_EQ(dialog.problem->isVisible(), !c.accepted);
    if (!c.accepted) {
        EXPECT_EQ(dialog.problem->text().toStdString(), c.told);
        EXPECT_TRUE(dialog.isVisible());
        return;
    }
    EXPECT_EQ(dialog.target().host, c.host);
    EXPECT_EQ(dialog.target().port, c.port);
    EXPECT_EQ(dialog.target().user, c.user);
    EXPECT_EQ(dialog.target().password, c.password);
}

INSTANTIATE_TEST_SUITE_P(Cases, PublishDialogCases, ::testing::ValuesIn(kDialogCases), RowName());

class PublishMenu : public OrvaneFixture {};

TEST_F(PublishMenu, APasswordFileThatCannotBeReadKeepsTheDialogOpen) {
    PublishDialog dialog(PublishChoice{}, nullptr);
    dialog.password_file->setText(path("missing"));
    dialog.show();
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.problem->text().toStdString(),
              "Could not read the password: " + path("missing").toStdString() +
                  ": No such file or directory.");
}

struct StateCase {
    const char* name;
    bool connected;
    const char* problem;
    uint64_t dropped;
    const char* suffix;
};

TEST(PublishState, SaysOnlyWhatIsWrong) {
    const StateCase cases[] = {
        {"WellConnected", true, "", 0, ""},
        {"ConnectedAfterDrops", true, "", 12, " (12 dropped)"},
        {"NotYetConnected", false, "", 0, " (connecting)"},
        {"Away", false, "Connection refused", 0, " (reconnecting: Connection refused)"},
        {"AwayAndDropping", false, "Connection refused", 3,
         " (reconnecting: Connection refused; 3 dropped)"},
    };
    for (const StateCase& c : cases)
        EXPECT_EQ(publish_state_suffix(c.connected, c.problem, c.dropped).toStdString(), c.suffix)
            << c.name;
    EXPECT_EQ(publish_state_text("mqtt://b/t", false, "Connection refused", 5, 2).toStdString(),
              "Publishing to mqtt://b/t: the broker is away (Connection refused); trying again "
              "every second. 5 messages acknowledged, 2 dropped while the broker was away.");
}

// A loopback port nobody listens on.
int closed_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    ::close(fd);
    return port;
}

// The item asks with the dialog, is checked while the client runs whether or not the broker is
// there, says that it cannot reach it, and stops on a second click; the dialog offers what was
// chosen last. A cancelled dialog starts nothing.
TEST_F(PublishMenu, IsCheckedWhileOnAndSaysWhenTheBrokerIsAway) {
    start();
    KeptFrames& kept = *window->frame_tools->kept_frames;
    ASSERT_TRUE(kept.publish_action);
    EXPECT_EQ(kept.publish_action->text(), "P&ublish to broker...");
    EXPECT_TRUE(kept.publish_action->isCheckable());
    const QString url = QStringLiteral("mqtt://127.0.0.1:%1/lab/scope").arg(closed_port());
    int asked = 0;
    kept.exec_publish = [&](PublishDialog& dialog) {
        ++asked;
        if (asked == 1) {
            dialog.reject();
            return;
        }
        if (asked == 3) {
            EXPECT_EQ(dialog.url->text(), url);
            EXPECT_TRUE(dialog.samples->isChecked());
        }
        dialog.url->setText(url);
        dialog.samples->setChecked(true);
        dialog.accept();
    };
    kept.publish_action->trigger();
    EXPECT_FALSE(kept.publish_action->isChecked());
    EXPECT_FALSE(kept.publisher());

    kept.publish_action->trigger();
    EXPECT_EQ(asked, 2);
    ASSERT_TRUE(kept.publisher());
    EXPECT_TRUE(kept.publish_action->isChecked());
    // The client's first try is refused at once; the item says so within a second or two.
    for (int i = 0; i < 50 && !kept.publish_action->text().contains("reconnecting"); ++i) {
        QThread::msleep(100);
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(kept.publish_action->text().toStdString(),
              "P&ublish to broker... (reconnecting: Connection refused)");
    EXPECT_EQ(kept.publish_action->toolTip().toStdString(),
              "Publishing to " + url.toStdString() +
                  ": the broker is away (Connection refused); trying again every second. 0 "
                  "messages acknowledged, 0 dropped while the broker was away.");

    kept.publish_action->trigger();
    EXPECT_FALSE(kept.publisher());
    EXPECT_FALSE(kept.publish_action->isChecked());
    EXPECT_EQ(kept.publish_action->text(), "P&ublish to broker...");
    EXPECT_EQ(kept.publish_action->statusTip(), "");
    kept.publish_action->trigger();
    EXPECT_EQ(asked, 3);
    EXPECT_TRUE(kept.publish_action->isChecked());
    EXPECT_TRUE(messages.empty()) << messages.front();
}

} // namespace
} // namespace orvane::testing
