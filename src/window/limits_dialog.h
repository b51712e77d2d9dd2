#pragma once
// The Limits... dialog of the Measurements window: what each frame's measurements must keep to,
// one limit a line, and whether acquisition stops at the first frame outside them. OK with a
// line that cannot be read keeps the dialog open with the text as typed and says what is wrong;
// OK with nothing typed holds the frames to nothing.

#include "core/analysis/measurement_limits.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace orvane {

class LimitsDialog : public QDialog {
    Q_OBJECT
  public:
    LimitsDialog(const std::vector<MeasurementLimit>& limits, bool stop_at_failure,
                 QWidget* parent);

    // What was read when OK was accepted.
    const std::vector<MeasurementLimit>& limits() const { return limits_; }
    bool stop_at_failure() const;

    QPlainTextEdit* text = nullptr;
    QCheckBox* stop = nullptr;
    QLabel* problem = nullptr;
    QDialogButtonBox* buttons = nullptr;

    void accept() override;

  private:
    std::vector<MeasurementLimit> limits_;
};

} // namespace orvane
