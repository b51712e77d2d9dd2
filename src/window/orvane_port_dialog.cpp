// What the port dialog's controls do to the main window's port and the settings file.

#include "core/files/settings_file.h"
#include "platform/adapter_texts.h"
#include "platform/port_names.h"
#include "platform/text_file.h"
#include "window/com_sel_form.h"

#include "window/caption_fit.h"
#include "window/orvane_form.h"

#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>

namespace orvane {

void Com_sel::Option_Click(int n) {
    // A refused number leaves the port as it was; the caption then shows that number.
    (void)owner_.acquisition().port().setCommPort(n);
    owner_.show_chosen_port();
}

void Com_sel::Compset_Click() {
    const std::string why = write_file_replacing(
        owner_.settings_path, settings_file_text(owner_.acquisition().port().CommPort()));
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
    devices_ = owner_.serial_devices ? owner_.serial_devices() : std::vector<SerialDevice>();
    ignored_entries_.clear();
    for (int n = 1; n <= 16; ++n) {
        const std::string device = device_for_port(n);
        const bool present = QFileInfo::exists(QString::fromStdString(device));
        std::string tip =
            port_tip_text(n, device, present, adapter_for(devices_, canonical_device(device)));
        // The tooltip names the entry in full; the status line, short of room, by its name.
        if (const std::string kind = ignored_port_entry(n); !kind.empty()) {
            const std::string what = " is not a link (" + kind + ") and is ignored";
            tip += "\n" + port_link_path(n) + what;
            ignored_entries_.push_back("com" + std::to_string(n) + what);
        }
        Option[static_cast<size_t>(n - 1)]->setToolTip(QString::fromStdString(tip));
    }
    show_status();
}

void Com_sel::show_status(const std::string& notice) {
    const bool urgent = !reason_.empty();
    // An ignored entry explains why a number opens its board UART: it follows a reason or a
    // notice of the moment, and comes before the adapters found.
    std::vector<std::string> parts{urgent ? reason_ : !notice.empty() ? notice : std::string()};
    parts.insert(parts.end(), ignored_entries_.begin(), ignored_entries_.end());
    if (!urgent && notice.empty())
        parts.push_back(found_adapters_text(devices_));
    std::string text;
    for (const std::string& part : parts)
        if (!part.empty())
            text += (text.empty() ? "" : "; ") + part;
    const QString whole = QString::fromStdString(text);
    fit_wrapped_text(Status, whole, status_points_);
    Status->setToolTip(whole);
    Status->setPalette(urgent ? warn_palette_ : notice_palette_);
}

QMenu* Com_sel::adapter_menu(int n) {
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName(QStringLiteral("adapter_menu"));
        menu_->setToolTipsVisible(true);
    }
    menu_->clear();
    for (const SerialDevice& d : devices_) {
        if (!d.is_adapter())
            continue;
        QAction* action = menu_->addAction(QString::fromStdString(link_action_text(n, d)));
        action->setToolTip(QString::fromStdString("Link port " + std::to_string(n) + " to " +
                                                  (d.by_id.empty() ? d.device : d.by_id)));
        connect(action, &QAction::triggered, this, [this, n, d] { link_to_adapter(n, d); });
    }
    if (menu_->isEmpty())
        menu_->addAction(QStringLiteral("No USB-serial adapter found"))->setEnabled(false);
    return menu_;
}

void Com_sel::link_to_adapter(int n, const SerialDevice& adapter) {
    const std::string target = adapter.by_id.empty() ? adapter.device : adapter.by_id;
    const std::string why = link_port(n, target, port_links_folder());
    // A failure to link is more urgent than the reason of an earlier failed opening.
    if (!why.empty())
        reason_ = "Port " + std::to_string(n) + " was not linked: " + why;
    else if (reason_.find("COM" + std::to_string(n) + " (") == 0)
        reason_.clear(); // that reason was about the device this number opened before
    refresh_device_tips();
    if (why.empty())
        show_status("Port " + std::to_string(n) + " now opens " + target);
    if (Option[static_cast<size_t>(n - 1)]->isChecked())
        Option_Click(n); // the main window's caption and tooltip name the new device
}

} // namespace orvane
