#pragma once
// Recording: every new frame written into a folder as its own waveform file, named by its
// arrival so that a plain listing of the folder is the recording in order.

#include "core/waveform_lines.h"

#include <QString>

#include <cstdint>
#include <string>

namespace orvane {

// "20261224-193900.123.txt": the arrival in UTC to the millisecond, which sorts as the frames
// came whatever the time zone or a change to summer time does to the clock on the wall. A
// `suffix` above 0 gives "20261224-193900.123_001.txt", which sorts after the name without one.
std::string recording_file_name(int64_t utc_ms, int suffix = 0);

class FrameRecorder {
  public:
    explicit FrameRecorder(QString folder);

    const QString& folder() const { return folder_; }

    // Makes the folder if it is not there. Empty when recording can begin, else why not.
    std::string start() const;

    struct Written {
        QString path;    // where the frame went, or would have gone
        std::string why; // empty when it was written
    };
    // Writes the file whole or not at all, as Save does; a name already in the folder (a frame
    // of the same millisecond, a file left by an earlier run) is never replaced.
    Written record(const WaveformSnapshot& snapshot, int64_t utc_ms);

  private:
    QString folder_;
    int64_t last_ms_ = -1;
    int last_suffix_ = 0;
};

} // namespace orvane
