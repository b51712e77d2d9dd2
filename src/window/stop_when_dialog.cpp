#include "window/stop_when_dialog.h"

#include "window/accessible_roles.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orvane {

StopWhenDialog::StopWhenDialog(const std::vector<StopCondition>& armed, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("stop_when"));
    setWindowTitle(QStringLiteral("Stop when"));
    auto* intro = new QLabel(
        QStringLiteral("Acquisition stops, as with SS, at the first new frame that meets any of "
                       "these conditions, one a line:\n"
                       "CH1.vpp>2.5    CH2.freq<45 Hz    CH1.max>=1.2    CH2.clipped=yes\n"
                       "Measurements: vpp, max, min, mean, rms, freq, period, duty, clipped; in "
                       "V, Hz, s, and duty as a fraction, or with a unit (25 mV, 1.5 kHz, 2 ms, "
                       "40 %).\nA channel alone is its signal: CH1>5 stops once CH1 goes above "
                       "5 V (CH1.max>5), CH1<-1 once it goes below -1 V.\nLeave it empty to stop "
                       "on nothing."),
        this);
    intro->setWordWrap(true);
    text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("conditions"));
    text->setAccessibleName(QStringLiteral("Stop conditions, one a line"));
    text->setTabChangesFocus(true);
    QString shown;
    for (const StopCondition& c : armed)
        shown += QString::fromStdString(c.text) + u'\n';
    text->setPlainText(shown);
    text->setMinimumSize(420, 110);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    mark_as_alert(problem);
    problem->hide();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(text);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &StopWhenDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &StopWhenDialog::reject);
}

void StopWhenDialog::accept() {
    StopConditionList read = read_stop_conditions(text->toPlainText().toStdString());
    if (!read.why.empty()) {
        problem->setText(QString::fromStdString(read.why));
        problem->show();
        // The focus stays in the text, where nothing changes for a reader: it is told.
        announce_alert(problem);
        text->setFocus();
        return;
    }
    conditions_ = std::move(read.conditions);
    QDialog::accept();
}

} // namespace orvane
