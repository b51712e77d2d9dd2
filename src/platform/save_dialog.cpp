#include "platform/save_dialog.h"

#include <QFileDialog>

namespace orvane {

void configure_save_dialog(QFileDialog& dialog, const SaveRequest& request) {
    // The native dialog of some desktop themes cannot be driven or tested; Qt's own can, and it
    // asks before replacing a file as any save dialog does.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowTitle(request.title);
    dialog.setNameFilter(request.name_filter);
    dialog.setDefaultSuffix(request.suffix);
    if (!request.proposed.isEmpty())
        dialog.selectFile(request.proposed);
}

std::optional<QString> choose_save_path(QWidget* parent, const SaveRequest& request) {
    QFileDialog dialog(parent);
    configure_save_dialog(dialog, request);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return std::nullopt;
    return files.first();
}

} // namespace orvane
