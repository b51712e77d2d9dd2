#include "app/render_inputs.h"

#include "core/files/file_name_text.h"
#include "core/files/frame_log.h"
#include "platform/file_names.h"
#include "platform/text_file.h"

#include <QDir>

namespace orvane {

namespace {

std::string shown(const QString& name) {
    return line_safe_name(file_system_name(name).toStdString());
}

} // namespace

RenderInputs::RenderInputs(const RenderRequest& request) : request_(request) {
    // A frame log stands for its frames, whose number is known only once it is read.
    bool folders = false;
    for (const QString& input : request.inputs)
        folders = folders || is_folder(input) || is_frame_log_file(input);
    several_ = request.inputs.size() > 1 || folders || !request.files_from.isEmpty();
    if (!folders && request.files_from.isEmpty())
        known_total_ = static_cast<std::size_t>(request.inputs.size());
}

std::optional<QString> RenderInputs::next_of_folder() {
    if (in_listing_ >= listing_.size())
        return std::nullopt;
    const std::string_view name = listing_.name(in_listing_++);
    // The folder as it was given, so that the name shown is the one a shell glob would give.
    QString path = folder_;
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + name_from_file_system(name);
}

std::optional<QString> RenderInputs::next(std::string& err, bool& failed) {
    for (;;) {
        if (std::optional<QString> in_folder = next_of_folder())
            return in_folder;
        QString name;
        if (given_ < request_.inputs.size()) {
            name = request_.inputs[given_++];
        } else if (!request_.files_from.isEmpty() && !list_done_) {
            if (!list_) {
                list_ = std::make_unique<NameList>(request_.files_from, request_.nul_separated);
            }
            std::optional<std::string> listed = list_->next();
            if (!listed) {
                list_done_ = true;
                if (!list_->why().empty()) {
                    err += "orvane: Could not read the list " +
                           (request_.files_from == QLatin1String("-")
                                ? std::string("on standard input")
                                : shown(absolute_name(request_.files_from))) +
                           ": " + list_->why() + "\n";
                    failed = true;
                }
                return std::nullopt;
            }
            name = name_from_file_system(*listed);
        } else {
            return std::nullopt;
        }
        if (!is_folder(name))
            return name;
        folder_ = name;
        listing_ = FolderListing::of(name);
        in_listing_ = 0;
        if (!listing_.why.empty()) {
            err += "orvane: Could not read the folder " + shown(absolute_name(name)) + ": " +
                   listing_.why + "\n";
            failed = true;
        } else if (listing_.size() == 0) {
            err += "orvane: The folder " + shown(absolute_name(name)) +
                   " holds no waveform file (*.txt)\n";
            failed = true;
        }
    }
}

} // namespace orvane
