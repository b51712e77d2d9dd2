#include "core/frame_recording.h"

#include "platform/text_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace orvane {

std::string recording_file_name(int64_t utc_ms, int suffix) {
    std::string name = QDateTime::fromMSecsSinceEpoch(utc_ms, Qt::UTC)
                           .toString(QStringLiteral("yyyyMMdd-HHmmss.zzz"))
                           .toStdString();
    if (suffix > 0) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "_%03d", suffix);
        name += digits;
    }
    return name + ".txt";
}

FrameRecorder::FrameRecorder(QString folder) : folder_(std::move(folder)) {}

std::string FrameRecorder::start() const {
    const QFileInfo info(folder_);
    if (info.exists() && !info.isDir())
        return "it is not a folder";
    if (!QDir().mkpath(folder_))
        return "the folder could not be made";
    if (!QFileInfo(folder_).isWritable())
        return "Permission denied";
    return {};
}

FrameRecorder::Written FrameRecorder::record(const WaveformSnapshot& snapshot, int64_t utc_ms) {
    int suffix = utc_ms == last_ms_ ? last_suffix_ + 1 : 0;
    const QDir dir(folder_);
    QString path;
    for (;; ++suffix) {
        path = dir.filePath(QString::fromStdString(recording_file_name(utc_ms, suffix)));
        if (!QFileInfo::exists(path))
            break;
    }
    last_ms_ = utc_ms;
    last_suffix_ = suffix;
    // A folder removed under the recording would otherwise read as the folder of the file.
    if (!QFileInfo(folder_).isDir())
        return {path, "the folder is not there any more"};
    return {path, write_file_replacing(path, waveform_file_text(snapshot))};
}

} // namespace orvane
