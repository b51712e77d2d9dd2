#include "core/files/frame_log.h"

#include "platform/file_names.h"
#include "platform/sqlite_database.h"

#include <QByteArray>
#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

#include <algorithm>
#include <array>
#include <limits>

namespace orvane {

namespace {

// Far beyond any reply the instrument sends (a frame is 4 KB), far below memory.
constexpr uint32_t kLongestLoggedFrame = 1 << 20;

constexpr std::array<const char*, 8> kMeasured = {"vpp", "max",  "min",    "mean",
                                                  "rms", "freq", "period", "duty"};

// The columns of a channel's measurements, as the CSV of --measure names them.
std::string measurement_columns(const char* type_of_number, const char* type_of_flag) {
    std::string columns;
    for (const char* ch : {"ch1", "ch2"})
        for (const char* m : kMeasured)
            columns += std::string("    ") + ch + '_' + m + ' ' + type_of_number + ",\n";
    for (const char* ch : {"ch1", "ch2"})
        columns += std::string("    ") + ch + "_clipped " + type_of_flag + ",\n";
    return columns;
}

std::string measurement_names() {
    std::string names;
    for (const char* ch : {"ch1", "ch2"})
        for (const char* m : kMeasured)
            names += std::string(ch) + '_' + m + ", ";
    return names + "ch1_clipped, ch2_clipped";
}

std::string schema() {
    return "CREATE TABLE settings (\n"
           "    id INTEGER PRIMARY KEY,\n"
           "    waveform TEXT NOT NULL UNIQUE\n"
           ");\n"
           "CREATE TABLE frames (\n"
           "    id INTEGER PRIMARY KEY,\n"
           "    time TEXT NOT NULL,\n"
           "    time_ms INTEGER NOT NULL,\n"
           "    whole INTEGER NOT NULL,\n"
           "    ch1_vdiv TEXT NOT NULL,\n"
           "    ch2_vdiv TEXT NOT NULL,\n"
           "    tbase TEXT NOT NULL,\n" +
           measurement_columns("REAL", "INTEGER NOT NULL") +
           "    settings INTEGER NOT NULL REFERENCES settings(id)\n"
           ");\n"
           "CREATE INDEX frames_by_time ON frames(time_ms);\n"
           // Apart from the measurements, so that reading those does not read every frame.
           "CREATE TABLE frame_texts (\n"
           "    id INTEGER PRIMARY KEY REFERENCES frames(id),\n"
           "    text BLOB NOT NULL\n"
           ");\n"
           "PRAGMA application_id = " +
           std::to_string(kFrameLogApplicationId) +
           ";\n"
           "PRAGMA user_version = " +
           std::to_string(kFrameLogSchema) + ";\n";
}

// The waveform file's lines before the frame: the settings, shared by every frame made with
// them.
std::string settings_text(const WaveformSnapshot& s) {
    WaveformSnapshot settings = s;
    settings.Rx_data.clear();
    std::string text = waveform_file_text(settings);
    text.resize(text.size() - 2); // the empty frame line's CR LF
    return text;
}

std::optional<WaveformSnapshot> snapshot_from(const std::string& settings,
                                              const std::string& frame) {
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= settings.size();) {
        std::size_t end = settings.find("\r\n", at);
        if (end == std::string::npos)
            end = settings.size();
        lines.push_back(settings.substr(at, end - at));
        at = end + 2;
    }
    if (!lines.empty() && lines.back().empty())
        lines.pop_back();
    if (lines.size() != kWaveformLineCount - 1)
        return std::nullopt;
    // Packed with its length ahead; a file made to claim gigabytes is not believed.
    if (frame.size() < 4)
        return std::nullopt;
    const auto byte = [&frame](std::size_t i) { return uint32_t{static_cast<uint8_t>(frame[i])}; };
    if ((byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3)) > kLongestLoggedFrame)
        return std::nullopt;
    const QByteArray text =
        qUncompress(QByteArray::fromRawData(frame.data(), static_cast<qsizetype>(frame.size())));
    lines.push_back(text.toStdString());
    return waveform_from_lines(lines);
}

std::string gone_reason(const QString& path) {
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        return "the folder is not there any more";
    return "the file is not there any more";
}

void bind_measurements(SqliteStatement& st, int first, const Measurements& ch1,
                       const Measurements& ch2) {
    int at = first;
    for (const Measurements* m : {&ch1, &ch2}) {
        st.bind(at++, m->peak_to_peak);
        st.bind(at++, m->maximum);
        st.bind(at++, m->minimum);
        st.bind(at++, m->mean);
        st.bind(at++, m->ac_rms);
        st.bind(at++, m->frequency);
        st.bind(at++, m->period);
        st.bind(at++, m->duty);
    }
    st.bind(at++, int64_t{ch1.clipped});
    st.bind(at, int64_t{ch2.clipped});
}

Measurements read_measurements(const SqliteStatement& st, int first, int clipped) {
    Measurements m;
    m.peak_to_peak = st.real(first);
    m.maximum = st.real(first + 1);
    m.minimum = st.real(first + 2);
    m.mean = st.real(first + 3);
    m.ac_rms = st.real(first + 4);
    m.frequency = st.optional_real(first + 5);
    m.period = st.optional_real(first + 6);
    m.duty = st.optional_real(first + 7);
    m.clipped = st.integer(clipped) != 0;
    return m;
}

// What the file holds: nothing yet, a log of ours (of which schema), or something else.
std::string check_log(SqliteDatabase& db, bool& empty) {
    const int64_t app = db.integer("PRAGMA application_id").value_or(0);
    const int64_t version = db.integer("PRAGMA user_version").value_or(0);
    const int64_t tables = db.integer("SELECT count(*) FROM sqlite_schema").value_or(0);
    empty = app == 0 && version == 0 && tables == 0;
    if (empty)
        return {};
    if (app != kFrameLogApplicationId)
        return "it is a database, but no frame log of Orvane";
    if (version > kFrameLogSchema)
        return "it is a frame log of a newer schema (" + std::to_string(version) +
               ") than this program reads (" + std::to_string(kFrameLogSchema) + ")";
    if (version < 1)
        return "it is a frame log without a schema version";
    return {};
}

} // namespace

std::string log_time_text(int64_t utc_ms) {
    return QDateTime::fromMSecsSinceEpoch(utc_ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))
        .toStdString();
}

std::optional<int64_t> log_time_from_text(const QString& text) {
    QString t = text.trimmed();
    if (t.endsWith(u'Z') || t.endsWith(u'z'))
        t.chop(1);
    t.replace(u' ', u'T');
    for (const QString& format :
         {QStringLiteral("yyyy-MM-ddTHH:mm:ss.z"), QStringLiteral("yyyy-MM-ddTHH:mm:ss"),
          QStringLiteral("yyyy-MM-ddTHH:mm"), QStringLiteral("yyyy-MM-dd")}) {
        QDateTime at = QDateTime::fromString(t, format);
        if (at.isValid()) {
            at.setTimeZone(QTimeZone::utc());
            return at.toMSecsSinceEpoch();
        }
    }
    return std::nullopt;
}

std::optional<int64_t> log_size_from_text(const QString& text) {
    QString t = text.trimmed();
    int64_t unit = 1;
    if (!t.isEmpty()) {
        switch (t.back().toUpper().unicode()) {
        case u'K':
            unit = int64_t{1} << 10;
            break;
        case u'M':
            unit = int64_t{1} << 20;
            break;
        case u'G':
            unit = int64_t{1} << 30;
            break;
        default:
            break;
        }
    }
    if (unit != 1)
        t.chop(1);
    bool ok = false;
    const qulonglong n = t.toULongLong(&ok);
    if (!ok || t.isEmpty() || !t.front().isDigit() || n > (uint64_t{1} << 50) / uint64_t(unit))
        return std::nullopt;
    return static_cast<int64_t>(n) * unit;
}

std::unique_ptr<FrameLog> FrameLog::open(const QString& path, int64_t max_bytes, std::string& why) {
    const std::string name = file_system_name(path).toStdString();
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        why = info.isDir() ? "it is a folder" : "it is not a regular file";
        return nullptr;
    }
    // Never written over: a file that is not a database stays as it is.
    if (info.exists() && info.size() > 0 && !looks_like_sqlite(name)) {
        why = "it is not an SQLite database; it was left as it was";
        return nullptr;
    }
    std::unique_ptr<FrameLog> log(new FrameLog);
    log->path_ = path;
    log->max_bytes_ = max_bytes;
    log->db_ = SqliteDatabase::open(name, SqliteDatabase::Mode::ReadWriteCreate, why);
    if (!log->db_)
        return nullptr;
    SqliteDatabase& db = *log->db_;
    bool empty = false;
    if (why = check_log(db, empty); !why.empty())
        return nullptr;
    // Pages given back when the oldest frames go, so that a bound keeps the file within it; set
    // before anything is written, as it cannot be changed after.
    if (empty) {
        if (why = db.exec("PRAGMA auto_vacuum = INCREMENTAL"); !why.empty())
            return nullptr;
    }
    // WAL: a reader (the sqlite3 command, pandas) never waits for the writer, and a commit is
    // one append. FULL syncs the journal at each commit, so a power cut loses at most the frame
    // being written; the journal is folded into the file every megabyte.
    for (const char* pragma :
         {"PRAGMA journal_mode = WAL", "PRAGMA synchronous = FULL",
          "PRAGMA wal_autocheckpoint = 256", "PRAGMA journal_size_limit = 1048576"}) {
        if (why = db.exec(pragma); !why.empty())
            return nullptr;
    }
    if (empty) {
        if (why = db.exec("BEGIN;\n" + schema() + "COMMIT;"); !why.empty())
            return nullptr;
    }
    log->insert_frame_ = db.prepare(
        "INSERT INTO frames (time, time_ms, whole, ch1_vdiv, ch2_vdiv, tbase, " +
            measurement_names() +
            ", settings) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, "
            "?15, ?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23, ?24, ?25)",
        why);
    log->insert_text_ = db.prepare("INSERT INTO frame_texts (id, text) VALUES (?1, ?2)", why);
    log->insert_settings_ = db.prepare("INSERT INTO settings (waveform) VALUES (?1)", why);
    log->find_settings_ = db.prepare("SELECT id FROM settings WHERE waveform = ?1", why);
    if (!log->insert_frame_ || !log->insert_text_ || !log->insert_settings_ || !log->find_settings_)
        return nullptr;
    return log;
}

FrameLog::~FrameLog() = default;

int64_t FrameLog::settings_id(const std::string& settings, std::string& why) {
    if (settings == last_settings_ && last_settings_id_ >= 0)
        return last_settings_id_;
    find_settings_->reset();
    find_settings_->bind_text(1, settings);
    int64_t id = -1;
    if (find_settings_->step() == SqliteStatement::Step::Row) {
        id = find_settings_->integer(0);
    } else {
        insert_settings_->reset();
        insert_settings_->bind_text(1, settings);
        if (insert_settings_->step() != SqliteStatement::Step::Done) {
            why = db_->why();
            return -1;
        }
        id = db_->last_row_id();
    }
    find_settings_->reset();
    last_settings_ = settings;
    last_settings_id_ = id;
    return id;
}

std::string FrameLog::add(const LoggedFrame& f) {
    if (!QFileInfo::exists(path_))
        return gone_reason(path_);
    std::string why;
    if (why = db_->exec("BEGIN IMMEDIATE"); !why.empty())
        return why;
    const int64_t settings = settings_id(settings_text(f.snapshot), why);
    if (settings >= 0) {
        SqliteStatement& st = *insert_frame_;
        st.reset();
        st.bind_text(1, log_time_text(f.arrival_ms));
        st.bind(2, f.arrival_ms);
        st.bind(3, int64_t{f.whole});
        st.bind_text(4, f.snapshot.panel.Ch1_vdiv_str);
        st.bind_text(5, f.snapshot.panel.Ch2_vdiv_str);
        st.bind_text(6, f.snapshot.panel.Tbase_str);
        bind_measurements(st, 7, f.ch1, f.ch2);
        st.bind(25, settings);
        if (st.step() != SqliteStatement::Step::Done)
            why = db_->why();
        st.reset();
    }
    if (why.empty()) {
        SqliteStatement& st = *insert_text_;
        st.reset();
        const QByteArray packed = qCompress(QByteArray::fromRawData(
            f.snapshot.Rx_data.data(), static_cast<qsizetype>(f.snapshot.Rx_data.size())));
        st.bind(1, db_->last_row_id());
        st.bind_blob(2, std::string_view(packed.constData(), static_cast<size_t>(packed.size())));
        if (st.step() != SqliteStatement::Step::Done)
            why = db_->why();
        st.reset();
    }
    if (why.empty() && max_bytes_ > 0)
        why = keep_within_bound();
    if (!why.empty()) {
        db_->exec("ROLLBACK");
        // A settings row of the rolled-back transaction is gone with it.
        last_settings_id_ = -1;
        return why;
    }
    if (why = db_->exec("COMMIT"); !why.empty()) {
        db_->exec("ROLLBACK");
        last_settings_id_ = -1;
    }
    return why;
}

std::string FrameLog::keep_within_bound() {
    const int64_t page = db_->integer("PRAGMA page_size").value_or(4096);
    bool dropped_any = false;
    // The oldest go a few at a time, and their pages are given back, until the file is within
    // the bound; the newest frame always stays.
    for (;;) {
        if (db_->integer("PRAGMA freelist_count").value_or(0) > 0)
            if (std::string why = db_->exec("PRAGMA incremental_vacuum"); !why.empty())
                return why;
        if (db_->integer("PRAGMA page_count").value_or(0) * page <= max_bytes_)
            break;
        const int64_t frames = db_->integer("SELECT count(*) FROM frames").value_or(0);
        if (frames <= 1)
            break;
        const int64_t count = std::max<int64_t>(1, std::min<int64_t>(frames - 1, frames / 50));
        const std::string oldest =
            "(SELECT id FROM frames ORDER BY id LIMIT " + std::to_string(count) + ")";
        if (std::string why = db_->exec("DELETE FROM frame_texts WHERE id IN " + oldest +
                                        "; DELETE FROM frames WHERE id IN " + oldest);
            !why.empty())
            return why;
        dropped_ += count;
        dropped_any = true;
    }
    if (dropped_any) {
        if (std::string why =
                db_->exec("DELETE FROM settings WHERE id NOT IN (SELECT settings FROM frames)");
            !why.empty())
            return why;
        last_settings_id_ = -1;
    }
    return {};
}

std::unique_ptr<FrameLogReader> FrameLogReader::open(const QString& path, std::string& why) {
    const std::string name = file_system_name(path).toStdString();
    if (!looks_like_sqlite(name)) {
        why = "it is not an SQLite database";
        return nullptr;
    }
    std::unique_ptr<FrameLogReader> reader(new FrameLogReader);
    reader->db_ = SqliteDatabase::open(name, SqliteDatabase::Mode::ReadOnly, why);
    if (!reader->db_)
        return nullptr;
    bool empty = false;
    if (why = check_log(*reader->db_, empty); !why.empty())
        return nullptr;
    if (empty) {
        why = "it is an empty database, no frame log";
        return nullptr;
    }
    // Read through the page cache's own mapping rather than copied page by page.
    reader->db_->exec("PRAGMA mmap_size = 1073741824");
    return reader;
}

FrameLogReader::~FrameLogReader() = default;

bool FrameLogReader::start(std::optional<int64_t> from, std::optional<int64_t> to, bool with_frames,
                           std::string& why) {
    with_frames_ = with_frames;
    std::string sql = "SELECT frames.id, time_ms, whole, " + measurement_names() + ", time";
    if (with_frames)
        sql += ", settings.waveform, frame_texts.text FROM frames JOIN settings ON settings.id = "
               "frames.settings JOIN frame_texts ON frame_texts.id = frames.id";
    else
        sql += " FROM frames";
    // The whole log is read in the table's own order; a range goes through the index of times.
    if (from || to)
        sql += " WHERE time_ms >= ?1 AND time_ms <= ?2";
    sql += " ORDER BY frames.id";
    query_ = db_->prepare(sql, why);
    if (!query_)
        return false;
    if (from || to) {
        query_->bind(1, from.value_or(std::numeric_limits<int64_t>::min()));
        query_->bind(2, to.value_or(std::numeric_limits<int64_t>::max()));
    }
    return true;
}

std::optional<LogRow> FrameLogReader::next(std::string& why) {
    switch (query_->step()) {
    case SqliteStatement::Step::Done:
        return std::nullopt;
    case SqliteStatement::Step::Failed:
        why = db_->why();
        return std::nullopt;
    case SqliteStatement::Step::Row:
        break;
    }
    return read_row(*query_, with_frames_, why);
}

std::optional<LogRow> FrameLogReader::read_row(SqliteStatement& st, bool with_frame,
                                               std::string& why) {
    LogRow row;
    row.id = st.integer(0);
    row.arrival_ms = st.integer(1);
    row.whole = st.integer(2) != 0;
    row.ch1 = read_measurements(st, 3, 19);
    row.ch2 = read_measurements(st, 11, 20);
    row.time = st.text(21);
    if (with_frame) {
        row.snapshot = snapshot_from(st.text(22), st.blob(23));
        if (!row.snapshot) {
            why = "frame " + std::to_string(row.id) +
                  " cannot be read back: its settings or its text are damaged";
            return std::nullopt;
        }
    }
    return row;
}

std::vector<int64_t> FrameLogReader::ids(LogOrder order, bool descending, LogKind kind,
                                         std::string& why) {
    const char* by = "time_ms";
    switch (order) {
    case LogOrder::Arrival:
        break;
    case LogOrder::Ch1Vpp:
        by = "ch1_vpp";
        break;
    case LogOrder::Ch1Freq:
        by = "ch1_freq";
        break;
    case LogOrder::Ch2Vpp:
        by = "ch2_vpp";
        break;
    case LogOrder::Ch2Freq:
        by = "ch2_freq";
        break;
    }
    const char* direction = descending ? " DESC" : "";
    std::string sql = "SELECT id FROM frames";
    if (kind != LogKind::All)
        sql += kind == LogKind::Whole ? " WHERE whole" : " WHERE NOT whole";
    // NULL, a frequency not found, sorts first as it comes: below every number.
    sql += std::string(" ORDER BY ") + by + direction + ", id" + direction;
    std::vector<int64_t> found;
    const std::unique_ptr<SqliteStatement> st = db_->prepare(sql, why);
    if (!st)
        return found;
    for (;;) {
        switch (st->step()) {
        case SqliteStatement::Step::Row:
            found.push_back(st->integer(0));
            continue;
        case SqliteStatement::Step::Done:
            return found;
        case SqliteStatement::Step::Failed:
            why = db_->why();
            found.clear();
            return found;
        }
    }
}

std::optional<LogRow> FrameLogReader::row(int64_t id, bool with_frame, std::string& why) {
    std::unique_ptr<SqliteStatement>& st = with_frame ? frame_ : row_;
    if (!st) {
        std::string sql = "SELECT frames.id, time_ms, whole, " + measurement_names() + ", time";
        if (with_frame)
            sql += ", settings.waveform, frame_texts.text FROM frames JOIN settings ON "
                   "settings.id = frames.settings JOIN frame_texts ON frame_texts.id = "
                   "frames.id";
        else
            sql += " FROM frames";
        sql += " WHERE frames.id = ?1";
        st = db_->prepare(sql, why);
        if (!st)
            return std::nullopt;
    }
    st->reset();
    st->bind(1, id);
    std::optional<LogRow> found;
    switch (st->step()) {
    case SqliteStatement::Step::Row:
        found = read_row(*st, with_frame, why);
        break;
    case SqliteStatement::Step::Done:
        why = "frame " + std::to_string(id) + " is not in the log (any more)";
        break;
    case SqliteStatement::Step::Failed:
        why = db_->why();
        break;
    }
    st->reset();
    return found;
}

bool is_frame_log_file(const QString& path) {
    return looks_like_sqlite(file_system_name(path).toStdString());
}

} // namespace orvane
