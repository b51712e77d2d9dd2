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
    QStringList filters{request.name_filter};
    for (const auto& other : request.other_filters)
        filters << other.first;
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(request.suffix);
    if (!request.other_filters.empty()) {
        // Qt's dialog puts the chosen filter's suffix on the typed name, but a name typed
        // without one would still get the first filter's.
        QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                         [&dialog, request](const QString& filter) {
                             if (filter == request.name_filter)
                                 dialog.setDefaultSuffix(request.suffix);
                             for (const auto& [name, suffix] : request.other_filters)
                                 if (filter == name)
                                     dialog.setDefaultSuffix(suffix);
                         });
    }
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
