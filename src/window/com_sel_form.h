#pragma once
// The port dialog "Com Port Select": sixteen port options, "Save" and "EXIT", and a status line
// that says why the last opening failed, or else which serial adapters are plugged in. A right
// click on a number offers those adapters. Its handlers act on the main window's port.

#include "platform/serial_devices.h"

#include <QDialog>
#include <QPalette>

#include <array>
#include <string>
#include <vector>

class QGroupBox;
class QLabel;
class QMenu;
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
    // Tooltips name the device each number opens and whether it is there; links and adapters
    // may change between showings, so the adapters are listed again each time.
    void refresh_device_tips();

    // What a right click on number n offers: an entry per adapter found, each linking n to it.
    QMenu* adapter_menu(int n);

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
    // Makes port n open the adapter, by its by-id name where it has one (that name survives
    // re-plugging), and says so on the status line.
    void link_to_adapter(int n, const SerialDevice& adapter);
    // The reason when there is one (in red), else what was found.
    void show_status(const std::string& notice = {});

    Orvane& owner_;
    bool closed_through_frame_ = false;
    std::string reason_;
    std::vector<SerialDevice> devices_;
    // What is said of the ports folder's com<n> entries that are no links.
    std::vector<std::string> ignored_entries_;
    QMenu* menu_ = nullptr;
    // The status line's size before any text was fitted to it.
    int status_points_ = 0;
    QPalette warn_palette_;
    QPalette notice_palette_;
};

} // namespace orvane
