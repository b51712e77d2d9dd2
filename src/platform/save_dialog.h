#pragma once
// The save dialog for the files Orvane writes besides waveform files (pictures, samples): an
// ordinary one, titled for what it saves, with a Save button, a default suffix and a question
// before an existing file is replaced.

#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QFileDialog;
class QWidget;

namespace orvane {

struct SaveRequest {
    QString title;       // "Save picture"
    QString name_filter; // "PNG image (*.png)"
    QString suffix;      // "png": added to a name typed without one
    QString proposed;    // the name offered first
    // Further kinds of file offered after the first, each a filter and its suffix; choosing one
    // in the dialog makes its suffix the one added, and changes the suffix of the name typed.
    std::vector<std::pair<QString, QString>> other_filters = {};
};

// Sets up Qt's own dialog for the request.
void configure_save_dialog(QFileDialog& dialog, const SaveRequest& request);

// Shows the dialog and returns the chosen path, or nothing when cancelled.
using SaveChooser = std::function<std::optional<QString>(QWidget* parent, const SaveRequest&)>;
std::optional<QString> choose_save_path(QWidget* parent, const SaveRequest& request);

} // namespace orvane
