#include "window/publish_dialog.h"

#include "window/accessible_roles.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

} // namespace

QString publish_state_suffix(bool connected, const std::string& problem, uint64_t dropped) {
    QString state;
    if (!connected)
        state = problem.empty() ? QStringLiteral("connecting")
                                : QStringLiteral("reconnecting: %1").arg(qs(problem));
    if (dropped > 0) {
        if (!state.isEmpty())
            state += QStringLiteral("; ");
        state += QStringLiteral("%1 dropped").arg(dropped);
    }
    return state.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(state);
}

QString publish_state_text(const QString& url, bool connected, const std::string& problem,
                           uint64_t acknowledged, uint64_t dropped) {
    const QString state =
        connected ? QStringLiteral("connected")
        : problem.empty()
            ? QStringLiteral("connecting")
            : QStringLiteral("the broker is away (%1); trying again every second").arg(qs(problem));
    return QStringLiteral("Publishing to %1: %2. %3 messages acknowledged, %4 dropped while the "
                          "broker was away.")
        .arg(url, state)
        .arg(acknowledged)
        .arg(dropped);
}

PublishDialog::PublishDialog(const PublishChoice& last, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("publish"));
    setWindowTitle(QStringLiteral("Publish to broker"));
    auto* intro = new QLabel(
        QStringLiteral("Each new frame from the port goes to an MQTT broker as one JSON message "
                       "(QoS 1): its time, settings and measurements. While the broker is away "
                       "the messages wait, and the oldest beyond 1000 are dropped."),
        this);
    intro->setWordWrap(true);
    url = new QLineEdit(last.url, this);
    url->setObjectName(QStringLiteral("publish_url"));
    url->setPlaceholderText(QStringLiteral("mqtt://host[:port]/topic"));
    url->setToolTip(QStringLiteral("mqtt://[user@]host[:port]/topic, or mqtts:// for TLS"));
    url->setMinimumWidth(url->fontMetrics().horizontalAdvance(u'0') * 40);
    samples = new QCheckBox(QStringLiteral("Send the &samples too (in volts)"), this);
    samples->setObjectName(QStringLiteral("publish_samples"));
    samples->setChecked(last.samples);
    password_file = new QLineEdit(last.password_file, this);
    password_file->setObjectName(QStringLiteral("publish_password_file"));
    // As wide as the URL's field, so that its hint is read whole.
    password_file->setMinimumWidth(url->minimumWidth());
    password_file->setPlaceholderText(QStringLiteral("empty: $ORVANE_MQTT_PASSWORD"));
    password_file->setToolTip(
        QStringLiteral("A file whose first line is the broker's password; empty for the "
                       "environment's ORVANE_MQTT_PASSWORD, or none"));
    browse = new QPushButton(QStringLiteral("&Browse..."), this);
    browse->setObjectName(QStringLiteral("publish_browse"));
    browse->setAutoDefault(false);
    choose_password_file = [](QWidget* over) -> std::optional<QString> {
        const QString file =
            QFileDialog::getOpenFileName(over, QStringLiteral("Password file"), QDir::homePath(),
                                         QStringLiteral("All files (*)"));
        if (file.isEmpty())
            return std::nullopt;
        return file;
    };
    connect(browse, &QPushButton::clicked, this, [this] {
        if (const std::optional<QString> file = choose_password_file(this))
            password_file->setText(*file);
    });
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    mark_as_alert(problem);
    problem->hide();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Publish"));

    auto* file_row = new QHBoxLayout;
    file_row->addWidget(password_file, 1);
    file_row->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Broker URL:"), url);
    form->addRow(QString(), samples);
    form->addRow(QStringLiteral("Pass&word file:"), file_row);
    if (auto* label = qobject_cast<QLabel*>(form->labelForField(file_row)))
        label->setBuddy(password_file);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(form);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &PublishDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PublishDialog::reject);
}

PublishChoice PublishDialog::choice() const {
    return {url->text().trimmed(), samples->isChecked(), password_file->text().trimmed()};
}

void PublishDialog::tell(const QString& why, QWidget* focus) {
    problem->setText(why);
    problem->show();
    announce_alert(problem);
    focus->setFocus();
}

void PublishDialog::accept() {
    const PublishChoice c = choice();
    std::string why;
    std::optional<MqttTarget> target = mqtt_target_from_url(c.url.toStdString(), why);
    if (!target) {
        // The command line's wording names its options; here the file is a field below.
        if (why.find("password") != std::string::npos)
            why = "a password does not go in the URL; name a file holding it below, or set "
                  "ORVANE_MQTT_PASSWORD";
        tell(QStringLiteral("Not a broker's URL: %1.").arg(qs(why)), url);
        return;
    }
    const std::optional<std::string> password = broker_password(c.password_file, why);
    if (!password) {
        tell(QStringLiteral("Could not read the password: %1.").arg(qs(why)), password_file);
        return;
    }
    target->password = *password;
    target_ = std::move(*target);
    QDialog::accept();
}

} // namespace orvane
