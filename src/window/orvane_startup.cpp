// Start-up of the main window and the port change from the Comport button.

#include "core/texts/spoken_texts.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"
#include "window/screen_view.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>

namespace orvane {

bool Orvane::run_port_dialog(const std::string& reason) {
    if (quitting_)
        return false;
    if (!com_sel_)
        com_sel_ = new Com_sel(*this);
    com_sel_->reset_close_state();
    com_sel_->set_status(reason);
    com_sel_->refresh_device_tips();
    show_modal(*com_sel_);
    if (quitting_)
        return false;
    if (com_sel_->closed_through_frame()) {
        // Closed through its frame, the dialog is gone: the next showing starts unmarked.
        delete com_sel_;
        com_sel_ = nullptr;
        return false;
    }
    return true;
}

bool Orvane::Form_Load() {
    // Choosing the first port is a port change like any other (see Acquisition).
    Acquisition& a = *acquisition_;
    MSComm& port = a.port();
    a.set_changing_port(true);
    const auto changed = qScopeGuard([&a] { a.set_changing_port(false); });
    std::optional<QString> caption;
    std::string failure = choose_start_port(port, port_this_run, settings_path, caption);
    if (caption)
        Comport->setText(*caption);
    for (;;) {
        if (failure.empty()) {
            const PortStatus opened = port.setPortOpen(true);
            if (opened)
                break;
            failure = a.failure_text(opened.reason);
        }
        if (!run_port_dialog(failure))
            return false;
        failure.clear();
    }
    a.set_lost(false);
    a.set_changing_port(false);
    show_port_state();

    Info_on = kTrue;
    screen_view->setEnabled(true);
    port.setInputLen(0);
    select(Ch1_1000mv());
    select(Ch2_1000mv());
    select(Ch1_dc());
    select(Ch2_dc());
    select(Time_0010ms());
    select(Mode_ALT);
    select(Auto_run);
    return true;
}

void Orvane::Comport_Click() {
    // First the change is under way and both timers stand still, then the old port closes:
    // whatever the old port still reports, and whenever a tick was due, the user chooses now,
    // and a search firing inside the dialog would open the new port behind their back.
    Acquisition& a = *acquisition_;
    a.set_changing_port(true);
    const auto changed = qScopeGuard([&a] { a.set_changing_port(false); });
    a.timer().setEnabled(false);
    a.port_search().setEnabled(false);
    (void)a.port().setPortOpen(false);
    // The first showing ends like "EXIT" however it is closed; only when the chosen port then
    // fails to open does the dialog keep coming back, as at start-up.
    (void)run_port_dialog(a.lost() ? a.lost_reason() : std::string());
    for (;;) {
        const PortStatus opened = a.port().setPortOpen(true);
        if (opened)
            break;
        a.set_lost(true, a.failure_text(opened.reason));
        show_port_state();
        if (!run_port_dialog(a.lost_reason())) {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
    }
    a.set_lost(false);
    a.set_changing_port(false);
    show_port_state();
    a.timer().setEnabled(true);
    select(Auto_run);
}

void Orvane::quit_program() {
    quitting_ = true;
    acquisition_->quit();
    close();
    // exit(), not quit(): quit() does nothing before the main loop runs (a signal during the
    // start-up dialog), while exit() ends every loop running now, the dialog's included.
    QCoreApplication::exit(0);
}

void Orvane::show_chosen_port() {
    const MSComm& port = acquisition_->port();
    Comport->setText(QString::number(port.CommPort()));
    Comport->setToolTip(QString::fromStdString("Port " + std::to_string(port.CommPort()) +
                                               " opens " + port.DeviceName()));
}

void Orvane::show_port_state() {
    const Acquisition& a = *acquisition_;
    std::string tip =
        "Port " + std::to_string(a.port().CommPort()) + " opens " + a.port().DeviceName();
    if (a.lost())
        tip += "\nNo connection: " + a.lost_reason();
    if (a.lost() && a.port_search().Enabled())
        tip += "\nLooking for it again every second.";
    Comport->setToolTip(QString::fromStdString(tip));
    Comport->setAccessibleName(
        QString::fromStdString(port_button_name(Comport->text().toStdString(), a.lost())));
    QPalette palette = Comport->palette();
    palette.setColor(QPalette::ButtonText,
                     a.lost() ? QColor(200, 0, 0) : QPalette().color(QPalette::ButtonText));
    Comport->setPalette(palette);
    if (screen_view && frame_)
        show_screen_notes();
}

} // namespace orvane
