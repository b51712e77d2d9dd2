#pragma once
// The Stop when... dialog: the conditions that end continuous acquisition, one a line. OK with
// a line that cannot be read keeps the dialog open with the text as typed and says what is
// wrong; OK with nothing typed clears every condition.

#include "core/analysis/stop_condition.h"

#include <QDialog>

#include <vector>

class QDialogButtonBox;
class QLabel;
class QPlainTextEdit;

namespace orvane {

class StopWhenDialog : public QDialog {
    Q_OBJECT
  public:
    StopWhenDialog(const std::vector<StopCondition>& armed, QWidget* parent);

    // The conditions read when OK was accepted.
    const std::vector<StopCondition>& conditions() const { return conditions_; }

    QPlainTextEdit* text = nullptr;
    QLabel* problem = nullptr;
    QDialogButtonBox* buttons = nullptr;

    void accept() override;

  private:
    std::vector<StopCondition> conditions_;
};

} // namespace orvane
