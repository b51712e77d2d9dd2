#pragma once
// The Publish to broker... dialog: the broker's URL, whether the samples go too, and where the
// password is, as --publish, --publish-samples and --publish-password-file take them. OK with a
// URL that cannot be one, or a password file that cannot be read, keeps the dialog open and
// says why; the password itself is never typed here, nor kept.

#include "platform/mqtt_publisher.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace orvane {

// What the dialog asks, kept between two openings in one run.
struct PublishChoice {
    QString url = QStringLiteral("mqtt://localhost/orvane");
    bool samples = false;
    QString password_file; // empty: $ORVANE_MQTT_PASSWORD, else none
};

// What the menu item adds to its text while publishing: nothing while all is well, else the
// broker's state and what was dropped, as " (reconnecting: Connection refused; 12 dropped)".
QString publish_state_suffix(bool connected, const std::string& problem, uint64_t dropped);
// The item's tooltip: where to, the state, and the counts.
QString publish_state_text(const QString& url, bool connected, const std::string& problem,
                           uint64_t acknowledged, uint64_t dropped);

class PublishDialog : public QDialog {
    Q_OBJECT
  public:
    PublishDialog(const PublishChoice& last, QWidget* parent);

    // Read when OK was accepted: the target with its password, and what was chosen.
    const MqttTarget& target() const { return target_; }
    PublishChoice choice() const;

    QLineEdit* url = nullptr;
    QCheckBox* samples = nullptr;
    QLineEdit* password_file = nullptr;
    QPushButton* browse = nullptr;
    QLabel* problem = nullptr;
    QDialogButtonBox* buttons = nullptr;

    // Tests replace this: no dialog comes up.
    std::function<std::optional<QString>(QWidget* parent)> choose_password_file;

    void accept() override;

  private:
    void tell(const QString& why, QWidget* focus);
    MqttTarget target_;
};

} // namespace orvane
