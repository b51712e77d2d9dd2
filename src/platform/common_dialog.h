#pragma once
// The file dialog shared by saving and loading: one "open" dialog with a fixed filter.

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace orvane {

// "desc|pattern|desc|pattern" in Qt's "desc (pattern);;desc (pattern)" form. "*.*" becomes "*":
// on Linux "*.*" would hide every file without an extension.
QString qt_file_filter(std::string_view filter);

class CommonDialog {
  public:
    // Shows the chooser and returns the chosen path, or nothing when cancelled.
    using Chooser = std::function<std::optional<QString>(QWidget* parent, const QString& filter,
                                                         const QString& proposed)>;

    explicit CommonDialog(QWidget* parent = nullptr);

    void ShowOpen();
    // The chosen path, empty when the dialog was cancelled or confirmed without a name.
    QString FileName;
    std::string Filter =
        "ASCII TEXT(*.TXT)|*.txt|\xeb\xaa\xa8\xeb\x93\xa0\xed\x8c\x8c\xec\x9d\xbc(*.*)|*.*";

    // Tests replace the chooser; the default is Qt's own (non-native) dialog.
    Chooser chooser;

  private:
    QWidget* parent_;
    QString last_chosen_;
};

} // namespace orvane
