#pragma once
// The port dialog "Com Port Select": sixteen port options, "Save" and "EXIT", and a status line
// that says why the last opening failed. Its handlers act on the main window's port.

#include <QDialog>

#include <array>
#include <string>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace orvane {

class Orvane;

class Com_sel : public QDialog {
    Q_OBJECT
  public:
    explicit Com_sel(Orvane& owner);

    void Option_Click(int n); // n = 1 ... 16
    void Compset_Click();
    void Com_exit_Click();

    // The reason of the last failed opening, or nothing; fills the free space left of "Save".
    void set_status(const std::string& text);
    // Tooltips name the device each number opens; links may change between showings.
    void refresh_device_tips();

    // Set when the user closed the dialog through its window frame.
    bool closed_through_frame() const { return closed_through_frame_; }
    void reset_close_state() { closed_through_frame_ = false; }

    QGroupBox* Frame1 = nullptr;
    std::array<QRadioButton*, 16> Option{};
    QPushButton* Compset = nullptr;
    QPushButton* Com_exit = nullptr;
    QLabel* Status = nullptr;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override; // Escape hides the dialog like "EXIT"

  private:
    Orvane& owner_;
    bool closed_through_frame_ = false;
};

} // namespace orvane
