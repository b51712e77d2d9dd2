#include "window/limits_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orvane {

LimitsDialog::LimitsDialog(const std::vector<MeasurementLimit>& limits, bool stop_at_failure,
                           QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("limits"));
    setWindowTitle(QStringLiteral("Limits"));
    auto* intro = new QLabel(
        QStringLiteral("Each new frame passes when its measurements keep to all of these, one a "
                       "line:\n"
                       "CH1.vpp=3.9..4.1    CH2.freq>=45    CH1.duty<0.6    CH2.clipped=no\n"
                       "Traces CH1, CH2 and MATH; measurements vpp, max, min, mean, rms, freq, "
                       "period, duty, clipped; in V, Hz, s, and duty as a fraction. A value that "
                       "cannot be measured does not pass.\nLeave it empty to hold the frames to "
                       "nothing."),
        this);
    intro->setWordWrap(true);
    text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("limit_lines"));
    text->setAccessibleName(QStringLiteral("Limits, one a line"));
    text->setTabChangesFocus(true);
    text->setPlainText(QString::fromStdString(limits_text(limits)));
    text->setMinimumSize(420, 110);
    stop = new QCheckBox(QStringLiteral("Stop acquisition at the first frame outside them"), this);
    stop->setChecked(stop_at_failure);
    problem = new QLabel(this);
    problem->setObjectName(QStringLiteral("problem"));
    problem->setWordWrap(true);
    problem->setStyleSheet(QStringLiteral("color: #c00000"));
    problem->hide();
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(text);
    layout->addWidget(stop);
    layout->addWidget(problem);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &LimitsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &LimitsDialog::reject);
}

bool LimitsDialog::stop_at_failure() const {
    return stop->isChecked();
}

void LimitsDialog::accept() {
    LimitList read = read_limits(text->toPlainText().toStdString());
    if (!read.why.empty()) {
        problem->setText(QString::fromStdString(read.why));
        problem->show();
        text->setFocus();
        return;
    }
    limits_ = std::move(read.limits);
    QDialog::accept();
}

} // namespace orvane
