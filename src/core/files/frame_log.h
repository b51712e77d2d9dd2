#pragma once
// The frame log: every frame of a run in one SQLite file, with its arrival time, the settings it
// was made with, whether it came whole and its measurements, readable by any SQLite client. The
// schema is the log's format, described in the man page; `kFrameLogSchema` is its version,
// raised with any change a reader could notice.

#include "core/analysis/measurements.h"
#include "core/files/waveform_lines.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class SqliteDatabase;
class SqliteStatement;

inline constexpr int kFrameLogSchema = 1;
// "ORVN", so that `file` and a reader can tell the log from any other database.
inline constexpr int kFrameLogApplicationId = 0x4F52564E;
// Below this a bound would hold no more than a few frames.
inline constexpr int64_t kSmallestFrameLogBound = 64 * 1024;

struct LoggedFrame {
    int64_t arrival_ms = 0; // milliseconds since 1970 (UTC)
    // The settings the frame was made with, and its text as it came.
    WaveformSnapshot snapshot;
    bool whole = false;
    Measurements ch1, ch2;
};

// "2027-01-03T10:54:41.123Z".
std::string log_time_text(int64_t utc_ms);
// A time as --from and --to take it: ISO 8601 in UTC, to the second or the millisecond, the Z
// optional ("2027-01-03T10:54:41", "2027-01-03 10:54:41.5Z"), or a date alone (its midnight).
std::optional<int64_t> log_time_from_text(const QString& text);
// "100M", "512K", "2G", "1000000": bytes, the letters 1024-based. Nothing for anything else.
std::optional<int64_t> log_size_from_text(const QString& text);

class FrameLog {
  public:
    // Creates the log, or opens one of this schema to add to it. Null with `why` set when the
    // file cannot be one (not a database, another program's, a newer schema, no permission).
    // `max_bytes` above 0 keeps the newest frames within that size, the oldest dropped.
    static std::unique_ptr<FrameLog> open(const QString& path, int64_t max_bytes, std::string& why);
    ~FrameLog();

    // Adds the frame in a transaction of its own, synced to the disk before it returns, so that
    // neither a kill nor a power cut can take more than the frame in hand. Empty on success,
    // else why the log cannot go on (the file or its folder gone, a full disk).
    std::string add(const LoggedFrame& frame);

    const QString& path() const { return path_; }
    int64_t frames_dropped() const { return dropped_; }

  private:
    FrameLog() = default;
    std::string keep_within_bound();
    int64_t settings_id(const std::string& settings, std::string& why);

    QString path_;
    int64_t max_bytes_ = 0;
    int64_t dropped_ = 0;
    std::unique_ptr<SqliteDatabase> db_;
    std::unique_ptr<SqliteStatement> insert_frame_, insert_text_, insert_settings_, find_settings_;
    std::string last_settings_;
    int64_t last_settings_id_ = -1;
};

// What the log's list is ordered by, and which frames it holds.
enum class LogOrder { Arrival, Ch1Vpp, Ch1Freq, Ch2Vpp, Ch2Freq };
enum class LogKind { All, Whole, CutShort };

// A frame read back: its measurements always, its settings and text when asked for.
struct LogRow {
    int64_t id = 0;
    int64_t arrival_ms = 0;
    std::string time; // as log_time_text gives it
    bool whole = false;
    Measurements ch1, ch2;
    std::optional<WaveformSnapshot> snapshot;
};

class FrameLogReader {
  public:
    // Null with `why` set when the file is no frame log this program can read.
    static std::unique_ptr<FrameLogReader> open(const QString& path, std::string& why);
    ~FrameLogReader();

    // The frames that arrived from `from` to `to` (both included), in arrival order; with
    // `with_frames`, each with its snapshot, else only what was measured (much faster).
    bool start(std::optional<int64_t> from, std::optional<int64_t> to, bool with_frames,
               std::string& why);
    // The next frame, or nothing at the end (or on a failure, which `why` then tells).
    std::optional<LogRow> next(std::string& why);

    // For browsing a log of any length a page at a time: the ids of the frames of `kind`, in
    // `order` (a missing frequency below every other; ties in arrival order), reversed with
    // `descending`. Empty with `why` set on a failure.
    std::vector<int64_t> ids(LogOrder order, bool descending, LogKind kind, std::string& why);
    // The frame of `id`, with its settings and text when asked; nothing, with `why`, when it is
    // not there (dropped since by the writer's bound) or cannot be read.
    std::optional<LogRow> row(int64_t id, bool with_frame, std::string& why);

  private:
    FrameLogReader() = default;
    std::optional<LogRow> read_row(SqliteStatement& st, bool with_frame, std::string& why);
    std::unique_ptr<SqliteDatabase> db_;
    std::unique_ptr<SqliteStatement> query_, row_, frame_;
    bool with_frames_ = false;
};

// Whether the file is an SQLite database, which --render reads as a log.
bool is_frame_log_file(const QString& path);

} // namespace orvane
