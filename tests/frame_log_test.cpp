// The frame log: what goes in comes back (settings, text, wholeness, measurements), read by the
// clients a user has (the sqlite3 command, pandas) while it is written, bounded in size, whole
// after a kill, refused where the file is something else, and read by --render.

#include "core/analysis/measurements.h"
#include "core/files/frame_log.h"
#include "core/files/frame_log_writer.h"
#include "core/files/frame_recording.h"
#include "core/files/waveform_lines.h"
#include "platform/sqlite_database.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/orvane_fixture.h"
#include "support/row_name.h"
#include "support/run_program.h"
#include "support/synthetic_frame.h"
#include "support/waveform_snapshot.h"
#include "window/frame_tools.h"
#include "window/kept_frames.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

using ::testing::HasSubstr;

constexpr int64_t kStart = 1798761600000; // 2027-01-01T00:00:00.000Z

// Frame `i` of a run: its own wave, the time base changed half way, every seventh cut short.
LoggedFrame frame_number(int i) {
    LoggedFrame f;
    f.arrival_ms = kStart + 1000 * i;
    f.snapshot = snapshot_at_1v_10ms(frame_text(
        [i](int k) { return sine(k, 30 + i % 20, 12000 + 37 * i) + (k * 7919 + i * 104729) % 900; },
        [i](int k) { return (k + i) % 50 < 15 ? 40000.0 : 25000.0; }));
    if (i >= 10) {
        f.snapshot.panel.Tbase_str = "20 mS";
        f.snapshot.panel.Tbase_scale = 0.0004f;
        f.snapshot.Vposch1 = static_cast<int16_t>(100 + i);
    }
    f.whole = i % 7 != 3;
    if (!f.whole)
        f.snapshot.Rx_data.resize(1000);
    const FrameSamples s = frame_samples(f.snapshot.Rx_data, f.snapshot.panel.Ch1_scale,
                                         f.snapshot.panel.Ch2_scale, f.snapshot.panel.Tbase_scale);
    f.ch1 = measure_channel(s.ch1, f.snapshot.panel.Tbase_scale);
    f.ch2 = measure_channel(s.ch2, f.snapshot.panel.Tbase_scale);
    return f;
}

void expect_same(const Measurements& a, const Measurements& b) {
    EXPECT_EQ(a.peak_to_peak, b.peak_to_peak);
    EXPECT_EQ(a.maximum, b.maximum);
    EXPECT_EQ(a.minimum, b.minimum);
    EXPECT_EQ(a.mean, b.mean);
    EXPECT_EQ(a.ac_rms, b.ac_rms);
    EXPECT_EQ(a.frequency, b.frequency);
    EXPECT_EQ(a.period, b.period);
    EXPECT_EQ(a.duty, b.duty);
    EXPECT_EQ(a.clipped, b.clipped);
}

std::vector<LogRow> read_all(const QString& path, bool with_frames,
                             std::optional<int64_t> from = {}, std::optional<int64_t> to = {}) {
    std::string why;
    const std::unique_ptr<FrameLogReader> reader = FrameLogReader::open(path, why);
    EXPECT_TRUE(reader) << why;
    std::vector<LogRow> rows;
    if (!reader || !reader->start(from, to, with_frames, why))
        return rows;
    while (std::optional<LogRow> row = reader->next(why))
        rows.push_back(std::move(*row));
    EXPECT_EQ(why, "");
    return rows;
}

Finished run_tool(const QString& dir, const QString& program, const QStringList& arguments) {
    if (program.isEmpty()) {
        ADD_FAILURE() << "not installed (scripts/install-deps.sh installs it)";
        return {};
    }
    return run_program(program, dir, arguments, QProcessEnvironment::systemEnvironment());
}

// --- what goes in comes back ------------------------------------------------------------------

TEST(FrameLog, GivesBackEveryFrameAsItWentInAndAddsToAnExistingLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.sqlite");
    std::string why;
    {
        const std::unique_ptr<FrameLog> log = FrameLog::open(path, 0, why);
        ASSERT_TRUE(log) << why;
        for (int i = 0; i < 12; ++i)
            ASSERT_EQ(log->add(frame_number(i)), "") << i;
    }
    {
        // Opened again: added to, not begun again.
        const std::unique_ptr<FrameLog> log = FrameLog::open(path, 0, why);
        ASSERT_TRUE(log) << why;
        for (int i = 12; i < 20; ++i)
            ASSERT_EQ(log->add(frame_number(i)), "") << i;
    }
    const std::vector<LogRow> rows = read_all(path, true);
    ASSERT_EQ(rows.size(), 20u);
    for (int i = 0; i < 20; ++i) {
        const LogRow& row = rows[static_cast<std::size_t>(i)];
        const LoggedFrame f = frame_number(i);
        EXPECT_EQ(row.id, i + 1);
        EXPECT_EQ(row.arrival_ms, f.arrival_ms);
        EXPECT_EQ(row.whole, f.whole) << i;
        expect_same(row.ch1, f.ch1);
        expect_same(row.ch2, f.ch2);
        ASSERT_TRUE(row.snapshot);
        EXPECT_TRUE(*row.snapshot == f.snapshot) << i;
    }
    // The settings are kept once for each change, not once a frame.
    std::unique_ptr<SqliteDatabase> db =
        SqliteDatabase::open(path.toStdString(), SqliteDatabase::Mode::ReadOnly, why);
    ASSERT_TRUE(db) << why;
    EXPECT_EQ(db->integer("SELECT count(*) FROM settings"), 10 + 1);

    // A time range, both ends included; the measurements alone without the frames.
    const std::vector<LogRow> range = read_all(path, false, kStart + 5000, kStart + 8000);
    ASSERT_EQ(range.size(), 4u);
    EXPECT_EQ(range.front().id, 6);
    EXPECT_EQ(range.back().id, 9);
    EXPECT_FALSE(range.front().snapshot);
    expect_same(range.front().ch1, frame_number(5).ch1);
}

TEST(FrameLog, KeepsTheNewestFramesWithinItsBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath("bounded.sqlite");
    constexpr int64_t kBound = 256 * 1024;
    std::string why;
    int64_t dropped = 0;
    {
        const std::unique_ptr<FrameLog> log = FrameLog::open(path, kBound, why);
        ASSERT_TRUE(log) << why;
        for (int i = 0; i < 1500; ++i)
            ASSERT_EQ(log->add(frame_number(i)), "") << i;
        dropped = log->frames_dropped();
    }
    EXPECT_GT(dropped, 0);
    EXPECT_LE(QFileInfo(path).size(), kBound);
    const std::vector<LogRow> rows = read_all(path, true);
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(static_cast<int64_t>(rows.size()) + dropped, 1500);
    // The newest, without a gap.
    EXPECT_EQ(rows.back().id, 1500);
    for (std::size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].id, rows[i - 1].id + 1);
    ASSERT_TRUE(rows.back().snapshot);
    EXPECT_TRUE(*rows.back().snapshot == frame_number(1499).snapshot);
}

// --- files that are no log of ours ------------------------------------------------------------

struct NotALog {
    const char* name;
    std::function<void(const QString& path)> make;
    const char* why;
};

void PrintTo(const NotALog& c, std::ostream* os) {
    *os << c.name;
}

void sql(const QString& path, const std::string& statements) {
    std::string why;
    const std::unique_ptr<SqliteDatabase> db =
        SqliteDatabase::open(path.toStdString(), SqliteDatabase::Mode::ReadWriteCreate, why);
    ASSERT_TRUE(db) << why;
    ASSERT_EQ(db->exec(statements), "");
}

const NotALog kNotLogs[] = {
    {"AText", [](const QString& p) { put_file(p, "notes\n"); },
     "it is not an SQLite database; it was left as it was"},
    {"AFolder", [](const QString& p) { QDir().mkpath(p); }, "it is a folder"},
    {"AnotherProgramsDatabase",
     [](const QString& p) { sql(p, "CREATE TABLE t (x); INSERT INTO t VALUES (1);"); },
     "it is a database, but no frame log of Orvane"},
    {"ANewerSchema",
     [](const QString& p) {
         sql(p, "CREATE TABLE frames (x); PRAGMA application_id = 1330796110; PRAGMA "
                "user_version = 2;");
     },
     "it is a frame log of a newer schema (2) than this program reads (1)"},
};

class FrameLogRefuses : public ::testing::TestWithParam<NotALog> {};

TEST_P(FrameLogRefuses, AFileThatIsSomethingElseAndLeavesItAsItWas) {
    QTemporaryDir dir;
    const QString path = dir.filePath("x.sqlite");
    GetParam().make(path);
    const std::string before = QFileInfo(path).isFile() ? file_bytes(path) : "";
    std::string why;
    EXPECT_FALSE(FrameLog::open(path, 0, why));
    EXPECT_EQ(why, GetParam().why);
    if (QFileInfo(path).isFile()) {
        EXPECT_TRUE(file_bytes(path) == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameLogRefuses, ::testing::ValuesIn(kNotLogs), RowName());

// --- read without Orvane, while it writes -------------------------------------------------------

TEST(FrameLogReaders, TheSqliteCommandAndPandasReadItWhileItIsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.sqlite");
    std::string why;
    const std::unique_ptr<FrameLog> log = FrameLog::open(path, 0, why);
    ASSERT_TRUE(log) << why;
    for (int i = 0; i < 5; ++i)
        ASSERT_EQ(log->add(frame_number(i)), "");

    const Finished cli = run_tool(dir.path(), QStandardPaths::findExecutable("sqlite3"),
                                  {"-readonly", path,
                                   "PRAGMA user_version; PRAGMA journal_mode; SELECT count(*), "
                                   "min(time), sum(whole) FROM frames; SELECT ch1_vpp FROM "
                                   "frames WHERE id = 2; PRAGMA integrity_check;"});
    EXPECT_EQ(cli.exit_code, 0) << cli.err;
    char vpp[64];
    std::snprintf(vpp, sizeof vpp, "%.17g", frame_number(1).ch1.peak_to_peak);
    const std::string expected_start =
        "1\nwal\n5|2027-01-01T00:00:00.000Z|4\n" + std::string(vpp).substr(0, 10);
    EXPECT_EQ(cli.out.substr(0, expected_start.size()), expected_start) << cli.out;
    EXPECT_THAT(cli.out, ::testing::EndsWith("\nok\n"));

    // The README's one-liner, from Debian's Python.
    const QString python = QStandardPaths::findExecutable("python3", {"/usr/bin"});
    const Finished pandas =
        run_tool(dir.path(), python,
                 {"-c", "import sqlite3, pandas; df = pandas.read_sql('SELECT * FROM frames', "
                        "sqlite3.connect('run.sqlite')); print(len(df), df.ch1_freq.isna().sum(), "
                        "repr(df.ch2_vpp[4]), df.time[0], df.whole.dtype)"});
    EXPECT_EQ(pandas.exit_code, 0) << pandas.err;
    int missing = 0;
    for (int i = 0; i < 5; ++i)
        missing += !frame_number(i).ch1.frequency;
    // Python's repr is the shortest text that reads back as the same double: the same value
    // printed by Python itself.
    const Finished repr = run_tool(dir.path(), python,
                                   {"-c", QString("print(5, %1, repr(%2), "
                                                  "'2027-01-01T00:00:00.000Z', 'int64')")
                                              .arg(missing)
                                              .arg(frame_number(4).ch2.peak_to_peak, 0, 'g', 17)});
    EXPECT_EQ(pandas.out, repr.out);
    EXPECT_NE(pandas.out, "");

    // And the writer goes on after them.
    EXPECT_EQ(log->add(frame_number(5)), "");
    EXPECT_EQ(read_all(path, false).size(), 6u);
}

// --- a kill in the middle ---------------------------------------------------------------------

// A child adds frames as fast as it can and reports each one added; killed in the middle, the
// log it leaves opens cleanly and holds every frame it reported, and may be added to.
TEST(FrameLogCrash, AKillLeavesEveryFrameAddedBeforeIt) {
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.sqlite");
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reports[0]);
        std::string why;
        const std::unique_ptr<FrameLog> log = FrameLog::open(path, 0, why);
        for (int i = 0; log; ++i) {
            if (!log->add(frame_number(i)).empty())
                ::_exit(2);
            const int32_t done = i;
            if (::write(reports[1], &done, sizeof done) != sizeof done)
                ::_exit(3);
        }
        ::_exit(1);
    }
    ::close(reports[1]);
    int32_t last = -1, done = 0;
    while (last < 40 && ::read(reports[0], &done, sizeof done) == sizeof done)
        last = done;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    while (::read(reports[0], &done, sizeof done) == sizeof done)
        last = done; // reports already in the pipe
    ::close(reports[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);

    const Finished check = run_tool(dir.path(), QStandardPaths::findExecutable("sqlite3"),
                                    {path, "PRAGMA integrity_check;"});
    EXPECT_EQ(check.out, "ok\n") << check.err;
    const std::vector<LogRow> rows = read_all(path, true);
    ASSERT_GE(static_cast<int>(rows.size()), last + 1);
    // At most the frame in hand beyond the last reported.
    EXPECT_LE(static_cast<int>(rows.size()), last + 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].snapshot);
        EXPECT_TRUE(*rows[i].snapshot == frame_number(static_cast<int>(i)).snapshot) << i;
    }
    std::string why;
    const std::unique_ptr<FrameLog> again = FrameLog::open(path, 0, why);
    ASSERT_TRUE(again) << why;
    EXPECT_EQ(again->add(frame_number(1000)), "");
}

// --- written from a thread of its own -----------------------------------------------------------

// Frames handed over faster than the disk takes them: the newest always reach the file, in
// order and without a gap among those kept, and every frame is either written or counted as
// dropped from the queue. Closing writes what still waits.
TEST(FrameLogWriter, WritesInOrderAndCountsWhatAFullQueueDrops) {
    QTemporaryDir dir;
    const QString path = dir.filePath("queued.sqlite");
    constexpr int kFrames = 120;
    std::vector<LoggedFrame> frames;
    for (int i = 0; i <= kFrames; ++i)
        frames.push_back(frame_number(i));
    uint64_t dropped = 0;
    {
        std::string why;
        const std::unique_ptr<FrameLogWriter> log = FrameLogWriter::open(path, 0, why, 4);
        ASSERT_TRUE(log) << why;
        for (int i = 0; i < kFrames; ++i)
            log->add(frames[static_cast<std::size_t>(i)]);
        log->wait_written();
        EXPECT_EQ(log->failure(), "");
        dropped = log->queue_dropped();
        log->add(frames.back()); // waits only for the close
    }
    // Handed over in a moment, far faster than frames are synced.
    EXPECT_GT(dropped, 0u);
    const std::vector<LogRow> rows = read_all(path, true);
    ASSERT_EQ(rows.size() + dropped, frames.size());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().arrival_ms, frames.back().arrival_ms);
    // Only the queue's oldest go, so what was written keeps its order and its contents.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) {
            EXPECT_LT(rows[i - 1].arrival_ms, rows[i].arrival_ms) << i;
        }
        const auto n = static_cast<std::size_t>((rows[i].arrival_ms - kStart) / 1000);
        ASSERT_LT(n, frames.size());
        ASSERT_TRUE(rows[i].snapshot);
        EXPECT_TRUE(*rows[i].snapshot == frames[n].snapshot) << i;
    }
}

// A failure stops the log once: told through on_failure, kept by failure(), and nothing is
// written after it even when more frames come.
TEST(FrameLogWriter, StopsOnceOnAFailureAndWritesNothingAfter) {
    QTemporaryDir dir;
    const QString path = dir.filePath("gone.sqlite");
    std::string why;
    const std::unique_ptr<FrameLogWriter> log = FrameLogWriter::open(path, 0, why);
    ASSERT_TRUE(log) << why;
    std::atomic<int> told{0};
    log->on_failure = [&told] { ++told; };
    log->add(frame_number(0));
    log->wait_written();
    EXPECT_EQ(log->failure(), "");
    ASSERT_TRUE(QFile::remove(path));
    for (int i = 1; i < 5; ++i)
        log->add(frame_number(i));
    log->wait_written();
    EXPECT_EQ(log->failure(), "the file is not there any more");
    log->add(frame_number(5));
    log->wait_written();
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_FALSE(FrameLogWriter::open(dir.path(), 0, why));
    EXPECT_EQ(why, "it is a folder");
}

// Killed while frames come at a steady pace, the child leaves a whole log holding every frame it
// handed over up to a second before the kill: the thread keeps the file no further behind.
TEST(FrameLogCrash, AKillLeavesEveryFrameHandedToTheWriterUpToTheLastSecond) {
    QTemporaryDir dir;
    const QString path = dir.filePath("killed.sqlite");
    constexpr int kPerSecond = 20;
    int reports[2];
    ASSERT_EQ(::pipe(reports), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(reports[0]);
        std::string why;
        const std::unique_ptr<FrameLogWriter> log = FrameLogWriter::open(path, 0, why);
        for (int i = 0; log; ++i) {
            log->add(frame_number(i));
            const int32_t handed = i;
            if (::write(reports[1], &handed, sizeof handed) != sizeof handed)
                ::_exit(3);
            std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kPerSecond));
        }
        ::_exit(1);
    }
    ::close(reports[1]);
    int32_t last = -1, handed = 0;
    while (last < 2 * kPerSecond && ::read(reports[0], &handed, sizeof handed) == sizeof handed)
        last = handed;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    while (::read(reports[0], &handed, sizeof handed) == sizeof handed)
        last = handed;
    ::close(reports[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << WEXITSTATUS(status);

    const Finished check = run_tool(dir.path(), QStandardPaths::findExecutable("sqlite3"),
                                    {path, "PRAGMA integrity_check;"});
    EXPECT_EQ(check.out, "ok\n") << check.err;
    const std::vector<LogRow> rows = read_all(path, true);
    EXPECT_GE(static_cast<int>(rows.size()), last + 1 - kPerSecond);
    // At most the frame handed over after the last report.
    EXPECT_LE(static_cast<int>(rows.size()), last + 2);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_TRUE(rows[i].snapshot);
        EXPECT_TRUE(*rows[i].snapshot == frame_number(static_cast<int>(i)).snapshot) << i;
    }
}

// --- read by --render ---------------------------------------------------------------------------

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

std::string after_label(const std::string& line) {
    return line.substr(line.find(','));
}

// The frames of a log render as the same frames recorded as files do: the same measurements
// (read as the log holds them), the same pictures, named by arrival as a recording names files.
TEST(FrameLogRender, GivesWhatTheSameFramesAsFilesGive) {
    QTemporaryDir dir;
    const QDir at(dir.path());
    ASSERT_TRUE(at.mkdir("files"));
    std::string why;
    {
        const std::unique_ptr<FrameLog> log = FrameLog::open(at.filePath("day.sqlite"), 0, why);
        ASSERT_TRUE(log) << why;
        for (int i = 0; i < 30; ++i) {
            const LoggedFrame f = frame_number(i);
            ASSERT_EQ(log->add(f), "");
            put_file(
                at.filePath("files/" + QString::fromStdString(recording_file_name(f.arrival_ms))),
                waveform_file_text(f.snapshot));
        }
    }
    const Finished log_table =
        run_orvane(dir.path(), {"--render", "day.sqlite", "--measure", "--format", "csv"});
    const Finished files_table =
        run_orvane(dir.path(), {"--render", "files", "--measure", "--format", "csv"});
    ASSERT_EQ(log_table.exit_code, 0) << log_table.err;
    ASSERT_EQ(files_table.exit_code, 0) << files_table.err;
    const std::vector<std::string> from_log = lines_of(log_table.out);
    const std::vector<std::string> from_files = lines_of(files_table.out);
    ASSERT_EQ(from_log.size(), 31u);
    ASSERT_EQ(from_files.size(), 31u);
    EXPECT_EQ(from_log[0].rfind("time,ch1_vpp,", 0), 0u) << from_log[0];
    EXPECT_EQ(after_label(from_log[0]), after_label(from_files[0]));
    for (std::size_t i = 1; i < from_log.size(); ++i) {
        EXPECT_EQ(from_log[i].substr(0, 25), log_time_text(kStart + 1000 * int64_t(i - 1)) + ",");
        EXPECT_EQ(after_label(from_log[i]), after_label(from_files[i])) << i;
    }

    // A range, and its pictures beside the files' own.
    const Finished range =
        run_orvane(dir.path(), {"--render", "day.sqlite", "--from", "2027-01-01T00:00:10", "--to",
                                "2027-01-01 00:00:12.000Z", "--png", "pictures", "--measure",
                                "--format", "json"});
    ASSERT_EQ(range.exit_code, 0) << range.err;
    ASSERT_EQ(lines_of(range.out).size(), 3u);
    EXPECT_EQ(lines_of(range.out)[0].rfind(R"({"time":"2027-01-01T00:00:10.000Z","ch1_vpp":)", 0),
              0u);
    EXPECT_EQ(entries(at.filePath("pictures")),
              QStringList({"20270101-000010.000.png", "20270101-000011.000.png",
                           "20270101-000012.000.png"}));
    const Finished pictures =
        run_orvane(dir.path(), {"--render", "files/20270101-000011.000.txt", "--png", "one.png"});
    ASSERT_EQ(pictures.exit_code, 0) << pictures.err;
    EXPECT_TRUE(file_bytes(at.filePath("one.png")) ==
                file_bytes(at.filePath("pictures/20270101-000011.000.png")));
}

struct LogCommandCase {
    const char* name;
    QStringList arguments;
    int exit_code;
    const char* err;
};

void PrintTo(const LogCommandCase& c, std::ostream* os) {
    *os << c.name;
}

class FrameLogCommand : public ::testing::TestWithParam<LogCommandCase> {};

TEST_P(FrameLogCommand, RefusesWhatCannotBeDone) {
    QTemporaryDir dir;
    std::string why;
    {
        const std::unique_ptr<FrameLog> log = FrameLog::open(dir.filePath("day.sqlite"), 0, why);
        ASSERT_TRUE(log) << why;
        ASSERT_EQ(log->add(frame_number(0)), "");
    }
    put_file(dir.filePath("a.txt"), waveform_file_text(snapshot_at_1v_10ms()));
    sql(dir.filePath("other.sqlite"), "CREATE TABLE t (x);");
    const Finished r = run_orvane(dir.path(), GetParam().arguments);
    EXPECT_EQ(r.exit_code, GetParam().exit_code) << r.out << r.err;
    EXPECT_THAT(r.err, HasSubstr(GetParam().err));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FrameLogCommand,
    ::testing::Values(
        LogCommandCase{"LogWithOtherInputs",
                       {"--render", "day.sqlite", "a.txt", "--measure"},
                       2,
                       "orvane: a frame log is rendered alone, without other inputs\n"},
        LogCommandCase{"RangeWithoutALog",
                       {"--render", "a.txt", "--from", "2027-01-01", "--measure"},
                       2,
                       "orvane: --from and --to go only with a frame log\n"},
        LogCommandCase{"RangeThatIsNoTime",
                       {"--render", "day.sqlite", "--to", "yesterday", "--measure"},
                       2,
                       "orvane: --to needs a time in UTC, as 2027-01-03T10:00:00, not "
                       "'yesterday'"},
        LogCommandCase{
            "AnotherDatabase", {"--render", "other.sqlite", "--measure"}, 1, "Could not load "},
        LogCommandCase{"OutputOverTheLog",
                       {"--render", "day.sqlite", "--csv", "day.sqlite"},
                       2,
                       "day.sqlite is the input day.sqlite, which it would overwrite"},
        LogCommandCase{"LogWithRender",
                       {"--render", "a.txt", "--measure", "--log", "x.sqlite"},
                       2,
                       "orvane: --log goes with the window, not with --render"},
        LogCommandCase{"BoundTooSmall",
                       {"--log", "x.sqlite", "--log-max", "10K"},
                       2,
                       "orvane: --log-max needs a size of at least 64K, as 100M or 2G, not '10K'"},
        LogCommandCase{
            "BoundThatIsNoSize", {"--log", "x.sqlite", "--log-max", "lots"}, 2, "not 'lots'"}),
    RowName());

// --- from the window --------------------------------------------------------------------------

class FrameLogWindow : public OrvaneFixture {};

// The menu's item asks for a file and carries the check mark while the log goes on; frames from
// the port are logged with the settings they were made with, a loaded file is not.
TEST_F(FrameLogWindow, LogsTheFramesFromThePortWhileItsMenuItemIsChecked) {
    start();
    KeptFrames& kept = *window->frame_tools->kept_frames;
    int64_t now = kStart;
    kept.clock = [&now] { return now += 1000; };
    int asked = 0;
    kept.choose_log_file = [&](QWidget*) -> std::optional<QString> {
        ++asked;
        return path("menu.sqlite");
    };
    ASSERT_TRUE(kept.log_action);
    EXPECT_EQ(kept.log_action->text(), "Lo&g to file...");
    EXPECT_TRUE(kept.log_action->isCheckable());
    EXPECT_FALSE(kept.log_action->isChecked());
    kept.log_action->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(kept.log_action->isChecked());
    EXPECT_TRUE(kept.logging());

    port->received = frame_text([](int k) { return sine(k, 40, 16000); },
                                [](int k) { return sine(k, 80, 9000); });
    window->Timer1_Timer();
    port->received = std::string(1000, '8'); // cut short
    window->Timer1_Timer();
    put_file(path("saved.txt"), waveform_file_text(snapshot_at_1v_10ms()));
    window->load_waveform_file(path("saved.txt"));
    kept.log_action->trigger(); // stops
    EXPECT_FALSE(kept.log_action->isChecked());
    EXPECT_EQ(asked, 1);
    port->received = frame_text([](int k) { return sine(k, 40, 16000); },
                                [](int k) { return sine(k, 80, 9000); });
    window->Timer1_Timer();

    const std::vector<LogRow> rows = read_all(path("menu.sqlite"), true);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].whole);
    EXPECT_FALSE(rows[1].whole);
    EXPECT_EQ(rows[0].arrival_ms, kStart + 1000);
    ASSERT_TRUE(rows[0].snapshot);
    EXPECT_EQ(rows[0].snapshot->panel.Tbase_str, window->panel().Tbase_str);
    EXPECT_GT(rows[0].ch1.peak_to_peak, 0);
    EXPECT_TRUE(rows[0].ch1.frequency);
    EXPECT_TRUE(messages.empty()) << messages.front();
}

TEST_F(FrameLogWindow, SaysWhyAFileCannotBeALog) {
    start();
    KeptFrames& kept = *window->frame_tools->kept_frames;
    put_file(path("notes.txt"), "keep me\n");
    kept.choose_log_file = [this](QWidget*) -> std::optional<QString> { return path("notes.txt"); };
    kept.log_action->trigger();
    EXPECT_FALSE(kept.log_action->isChecked());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Log to file: Could not log to " + path("notes.txt").toStdString() +
                               ": it is not an SQLite database; it was left as it was");
    EXPECT_EQ(read_file("notes.txt"), "keep me\n");
}

} // namespace
} // namespace orvane::testing
