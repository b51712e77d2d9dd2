// What the port dialog's controls do to the main window's port and the settings file.

#include "core/settings_file.h"
#include "platform/port_names.h"
#include "platform/text_file.h"
#include "window/com_sel_form.h"
#include "window/orvane_form.h"

#include <QPushButton>
#include <QRadioButton>

namespace orvane {

void Com_sel::Option_Click(int n) {
    // A refused number leaves the port as it was; the caption then shows that number.
    (void)owner_.MSComm1->setCommPort(n);
    owner_.Comport->setText(QString::number(owner_.MSComm1->CommPort()));
    owner_.Comport->setToolTip(QString::fromStdString("Port " +
                                                      std::to_string(owner_.MSComm1->CommPort()) +
                                                      " opens " + owner_.MSComm1->DeviceName()));
}

void Com_sel::Compset_Click() {
    const std::string why =
        write_file_replacing(owner_.settings_path, settings_file_text(owner_.MSComm1->CommPort()));
    if (!why.empty() && owner_.show_message)
        owner_.show_message(QStringLiteral("Orvane"),
                            QStringLiteral("The port number could not be saved to %1: %2")
                                .arg(owner_.settings_path, QString::fromStdString(why)));
    hide();
}

void Com_sel::Com_exit_Click() {
    hide();
}

void Com_sel::refresh_device_tips() {
    for (int n = 1; n <= 16; ++n)
        Option[static_cast<size_t>(n - 1)]->setToolTip(
            QString::fromStdString("Port " + std::to_string(n) + " opens " + device_for_port(n)));
}

} // namespace orvane
