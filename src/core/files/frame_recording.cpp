#include "core/files/frame_recording.h"

#include "core/files/file_name_text.h"
#include "platform/file_names.h"
#include "platform/text_file.h"

#include <QDateTime>

#include <algorithm>
#include <cstdio>

namespace orvane {

std::string recording_file_name(int64_t utc_ms, int counter) {
    std::string name = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC)
                           .toString(QStringLiteral("yyyyMMdd-HHmmss.zzz"))
                           .toStdString();
    if (counter > 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "_%03d", counter);
        name += digits;
    }
    return name + ".txt";
}

RecordingPlace place_after(RecordingPlace p) {
    if (p.counter < kMaxRecordingCounter)
        return {p.ms, p.counter + 1};
    return {p.ms + 1, 0};
}

RecordingPlace place_for(int64_t utc_ms, const RecordingPlace* last) {
    if (!last || utc_ms > last->ms)
        return {utc_ms, 0};
    return place_after(*last);
}

std::string recorded_frame_text(std::string_view received) {
    std::string text(received);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
    return text;
}

FrameRecorder::FrameRecorder(QString folder) : folder_(std::move(folder)) {}

std::string FrameRecorder::start() const {
    // Making the folder would fail with "File exists", which says nothing of the link.
    if (const std::optional<std::string> target = missing_link_target(folder_))
        return "it is a link to " + line_safe_name(*target) + ", which is not there";
    if (file_identity(folder_) && !is_folder(folder_))
        return "it is not a folder";
    if (const std::string why = make_folders(folder_); !why.empty())
        return "the folder could not be made: " + why;
    if (!is_folder(folder_))
        return "the folder could not be made";
    return why_folder_not_writable(folder_);
}

FrameRecorder::Written FrameRecorder::record(const WaveformSnapshot& snapshot, int64_t utc_ms) {
    // Asked for name after name while the ones before are taken; `at` is the last one asked.
    RecordingPlace at = place_for(utc_ms, recorded_ ? &last_ : nullptr);
    const auto name = [&](int attempt) {
        if (attempt > 0)
            at = place_after(at);
        return recording_file_name(at.ms, at.counter);
    };
    const auto path = [&] {
        return folder_ + u'/' + QString::fromStdString(recording_file_name(at.ms, at.counter));
    };
    // A folder removed under the recording would otherwise read as the folder of the file.
    if (!is_folder(folder_))
        return {path(), "the folder is not there any more"};
    WaveformSnapshot recorded = snapshot;
    recorded.Rx_data = recorded_frame_text(snapshot.Rx_data);
    // A folder with this many names of one moment taken holds no more for this frame.
    constexpr int kAttempts = 100000;
    const NewFile written = write_new_file(folder_, name, kAttempts, waveform_file_text(recorded));
    if (written.why.empty()) {
        last_ = at;
        recorded_ = true;
    }
    return {path(), written.why};
}

} // namespace orvane
