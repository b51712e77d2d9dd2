// Start-up of the main window and the port change from the Comport button.

#include "core/settings_file.h"
#include "core/spoken_texts.h"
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

std::string Orvane::port_failure_text(const std::string& reason) const {
    return "COM" + std::to_string(MSComm1->CommPort()) + " (" + MSComm1->DeviceName() +
           "): " + reason;
}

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
    // Choosing the first port is a port change like any other (see `changing_port_`).
    changing_port_ = true;
    const auto changed = qScopeGuard([this] { changing_port_ = false; });
    std::string failure;
    if (port_this_run) {
        // Given on the command line: used as "EXIT" in the dialog would, the file left alone.
        Comport->setText(QString::number(*port_this_run));
        if (const PortStatus set = MSComm1->setCommPort(*port_this_run); !set)
            failure = "--port: " + set.reason;
    } else if (const SettingsRead settings = read_settings_file(settings_path); !settings.opened) {
        failure =
            "No port chosen yet (" + settings_path.toStdString() + ": " + settings.error + ")";
    } else {
        Comport->setText(QString::fromLatin1(settings.line.data(),
                                             static_cast<qsizetype>(settings.line.size())));
        const std::optional<int> n = port_number_from_line(settings.line);
        if (!n) {
            failure = settings_path.toStdString() + ": the port number is out of range";
        } else if (const PortStatus set = MSComm1->setCommPort(*n); !set) {
            failure = settings_path.toStdString() + ": " + set.reason;
        }
    }
    for (;;) {
        if (failure.empty()) {
            const PortStatus opened = MSComm1->setPortOpen(true);
            if (opened)
                break;
            failure = port_failure_text(opened.reason);
        }
        if (!run_port_dialog(failure))
            return false;
        failure.clear();
    }
    port_lost_ = false;
    changing_port_ = false;
    show_port_state();

    Info_on = kTrue;
    screen_view->setEnabled(true);
    MSComm1->setInputLen(0);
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
    changing_port_ = true;
    const auto changed = qScopeGuard([this] { changing_port_ = false; });
    Timer1.setEnabled(false);
    port_search.setEnabled(false);
    (void)MSComm1->setPortOpen(false);
    // The first showing ends like "EXIT" however it is closed; only when the chosen port then
    // fails to open does the dialog keep coming back, as at start-up.
    (void)run_port_dialog(port_lost_ ? lost_reason_ : std::string());
    for (;;) {
        const PortStatus opened = MSComm1->setPortOpen(true);
        if (opened)
            break;
        port_lost_ = true;
        lost_reason_ = port_failure_text(opened.reason);
        show_port_state();
        if (!run_port_dialog(lost_reason_)) {
            QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            return;
        }
    }
    port_lost_ = false;
    changing_port_ = false;
    show_port_state();
    Timer1.setEnabled(true);
    select(Auto_run);
}

void Orvane::quit_program() {
    quitting_ = true;
    Timer1.setEnabled(false);
    port_search.setEnabled(false);
    close();
    // exit(), not quit(): quit() does nothing before the main loop runs (a signal during the
    // start-up dialog), while exit() ends every loop running now, the dialog's included.
    QCoreApplication::exit(0);
}

void Orvane::port_lost(const std::string& reason) {
    // The port being left is no loss; the port being chosen is checked by the change itself.
    if (changing_port_ || quitting_)
        return;
    port_lost_ = true;
    lost_reason_ = port_failure_text(reason);
    port_search.setEnabled(true);
    show_port_state();
}

// Opened as a port change opens it, but the run mode stays the user's: Timer1 has gone on (or
// stood still, in one-shot) all along.
void Orvane::look_for_lost_port() {
    if (!port_lost_ || changing_port_) {
        port_search.setEnabled(false);
        return;
    }
    const PortStatus opened = MSComm1->reopen();
    if (!opened) {
        // An empty reason: not back yet, and the loss itself stays the news.
        if (!opened.reason.empty() && port_failure_text(opened.reason) != lost_reason_) {
            lost_reason_ = port_failure_text(opened.reason);
            show_port_state();
        }
        return;
    }
    port_search.setEnabled(false);
    port_lost_ = false;
    show_port_state();
    // The instrument may have been power-cycled and come back in its own defaults.
    const PanelSettings& p = panel();
    for (const std::string* cmd :
         {&p.Ch1_vdiv_cmd, &p.Ch2_vdiv_cmd, &p.Ch1_inmode_cmd, &p.Ch2_inmode_cmd, &p.Tbase_cmd})
        MSComm1->Output(*cmd);
}

void Orvane::show_port_state() {
    std::string tip =
        "Port " + std::to_string(MSComm1->CommPort()) + " opens " + MSComm1->DeviceName();
    if (port_lost_)
        tip += "\nNo connection: " + lost_reason_;
    if (port_lost_ && port_search.Enabled())
        tip += "\nLooking for it again every second.";
    Comport->setToolTip(QString::fromStdString(tip));
    Comport->setAccessibleName(
        QString::fromStdString(port_button_name(Comport->text().toStdString(), port_lost_)));
    QPalette palette = Comport->palette();
    palette.setColor(QPalette::ButtonText,
                     port_lost_ ? QColor(200, 0, 0) : QPalette().color(QPalette::ButtonText));
    Comport->setPalette(palette);
}

} // namespace orvane
