#pragma once
// Recording: every new frame written into a folder as its own waveform file, named by its
// arrival so that a plain listing of the folder is the recording in order.

#include "core/files/waveform_lines.h"

#include <QString>

#include <cstdint>
#include <string>
#include <string_view>

namespace orvane {

// "20261224-193900.123.txt": the arrival in UTC to the millisecond, which sorts as the frames
// came whatever the time zone or a change to summer time does to the clock on the wall. A
// `counter` from 1 to 999 gives "20261224-193900.123_001.txt", which sorts after the name
// without one and before the next millisecond's.
std::string recording_file_name(int64_t utc_ms, int counter = 0);

// Where a file of the recording goes in its order: a millisecond and the counter within it.
struct RecordingPlace {
    int64_t ms = 0;
    int counter = 0;
    bool operator==(const RecordingPlace&) const = default;
};
constexpr int kMaxRecordingCounter = 999;

// The place just after `p`: the next counter, or past 999 the next millisecond.
RecordingPlace place_after(RecordingPlace p);

// The place of a frame that arrived at `utc_ms` after one recorded at `last`. A clock that
// stands still or was set back gives no place before the last one: the frame goes just after
// it, so that the names still sort as the frames came.
RecordingPlace place_for(int64_t utc_ms, const RecordingPlace* last);

// The frame text as a recorded file holds it. A line end would split the file's last line and
// the file would read back as a frame cut there; each CR and LF becomes a blank instead, which
// is no more a digit than they are, so that every sample, and whether the frame was whole, reads
// back as it came.
std::string recorded_frame_text(std::string_view received);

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
    // Writes the file whole or not at all, as Save does, under a name no file has: a name
    // already in the folder (a file left by an earlier run, another recorder's) is never
    // replaced, and the frame takes the next place instead.
    Written record(const WaveformSnapshot& snapshot, int64_t utc_ms);

  private:
    QString folder_;
    bool recorded_ = false;
    RecordingPlace last_;
};

} // namespace orvane
