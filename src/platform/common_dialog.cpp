#include "platform/common_dialog.h"

#include <QFileDialog>
#include <QStringList>

namespace orvane {

QString qt_file_filter(std::string_view filter) {
    const QStringList parts =
        QString::fromUtf8(filter.data(), static_cast<qsizetype>(filter.size())).split(u'|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString pattern = parts[i + 1];
        if (pattern == QStringLiteral("*.*"))
            pattern = QStringLiteral("*");
        entries << parts[i] + QStringLiteral(" (") + pattern + u')';
    }
    return entries.join(QStringLiteral(";;"));
}

namespace {

std::optional<QString> qt_chooser(QWidget* parent, const QString& filter, const QString& proposed) {
    QFileDialog dialog(parent);
    // The native dialog of some desktop themes cannot be driven or tested; Qt's own can.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // An open dialog that also takes a new name: saving goes through the same dialog.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filter.split(QStringLiteral(";;")));
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

CommonDialog::CommonDialog(QWidget* parent) : chooser(qt_chooser), parent_(parent) {}

void CommonDialog::ShowOpen() {
    // Saving and loading share the dialog, so it proposes the path chosen last by either.
    const std::optional<QString> chosen = chooser(parent_, qt_file_filter(Filter), last_chosen_);
    FileName = chosen.value_or(QString());
    if (!FileName.isEmpty())
        last_chosen_ = FileName;
}

} // namespace orvane
