#include "platform/sqlite_database.h"

#include "platform/loaded_library.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace orvane {

namespace {

// SQLite, opened when a first log is (loaded_library.h).
// clang-format off
#define ORVANE_SQLITE_FUNCTIONS(X)   \
    X(sqlite3_bind_blob64)           \
    X(sqlite3_bind_double)           \
    X(sqlite3_bind_int64)            \
    X(sqlite3_bind_null)             \
    X(sqlite3_bind_text64)           \
    X(sqlite3_busy_timeout)          \
    X(sqlite3_clear_bindings)        \
    X(sqlite3_close_v2)              \
    X(sqlite3_column_blob)           \
    X(sqlite3_column_bytes)          \
    X(sqlite3_column_double)         \
    X(sqlite3_column_int64)          \
    X(sqlite3_column_text)           \
    X(sqlite3_column_type)           \
    X(sqlite3_errmsg)                \
    X(sqlite3_errstr)                \
    X(sqlite3_exec)                  \
    X(sqlite3_extended_errcode)      \
    X(sqlite3_extended_result_codes) \
    X(sqlite3_finalize)              \
    X(sqlite3_last_insert_rowid)     \
    X(sqlite3_open_v2)               \
    X(sqlite3_prepare_v2)            \
    X(sqlite3_reset)                 \
    X(sqlite3_step)                  \
    X(sqlite3_system_errno)
// clang-format on
struct Sqlite {
    ORVANE_SQLITE_FUNCTIONS(ORVANE_LIBRARY_MEMBER)
};

bool resolve(void* library, Sqlite& table, std::string& why) {
    ORVANE_SQLITE_FUNCTIONS(ORVANE_LIBRARY_RESOLVE)
    return true;
}

struct Loaded {
    Sqlite table;
    std::string why;
};

const Loaded& loaded() {
    static const Loaded once = [] {
        Loaded l;
        void* library = open_library("libsqlite3.so.0", l.why);
        if (library && resolve(library, l.table, l.why))
            l.why.clear();
        return l;
    }();
    return once;
}

// Only once a database was opened.
const Sqlite& lib() {
    return loaded().table;
}

} // namespace

std::unique_ptr<SqliteDatabase> SqliteDatabase::open(const std::string& path, Mode mode,
                                                     std::string& why) {
    if (const std::string& not_loaded = loaded().why; !not_loaded.empty()) {
        why = not_loaded;
        return nullptr;
    }
    sqlite3* db = nullptr;
    const int flags =
        mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    const int rc = lib().sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<SqliteDatabase> opened(db ? new SqliteDatabase(db) : nullptr);
    if (rc != SQLITE_OK) {
        why = opened ? opened->why() : lib().sqlite3_errstr(rc);
        return nullptr;
    }
    // Another process reading the log while it is written waits a little for the writer.
    lib().sqlite3_busy_timeout(db, 2000);
    lib().sqlite3_extended_result_codes(db, 1);
    // A file that is not a database shows only when it is first read.
    if (const std::string check = opened->exec("SELECT count(*) FROM sqlite_schema");
        !check.empty()) {
        why = check;
        return nullptr;
    }
    return opened;
}

SqliteDatabase::~SqliteDatabase() {
    lib().sqlite3_close_v2(db_);
}

std::string SqliteDatabase::exec(std::string_view sql) {
    const std::string text(sql);
    if (lib().sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return why();
    return {};
}

std::unique_ptr<SqliteStatement> SqliteDatabase::prepare(std::string_view sql, std::string& why) {
    sqlite3_stmt* st = nullptr;
    if (lib().sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK ||
        !st) {
        why = this->why();
        lib().sqlite3_finalize(st);
        return nullptr;
    }
    return std::unique_ptr<SqliteStatement>(new SqliteStatement(st));
}

std::optional<int64_t> SqliteDatabase::integer(std::string_view sql) {
    std::string why;
    const std::unique_ptr<SqliteStatement> st = prepare(sql, why);
    if (!st || st->step() != SqliteStatement::Step::Row)
        return std::nullopt;
    return st->integer(0);
}

int64_t SqliteDatabase::last_row_id() const {
    return lib().sqlite3_last_insert_rowid(db_);
}

std::string SqliteDatabase::why() const {
    const int code = lib().sqlite3_extended_errcode(db_);
    // SQLite tells a full disk by its own code, and the system's errno is not always kept.
    if ((code & 0xff) == SQLITE_FULL)
        return std::strerror(ENOSPC);
    if (const int err = lib().sqlite3_system_errno(db_);
        err != 0 && ((code & 0xff) == SQLITE_IOERR || (code & 0xff) == SQLITE_FULL ||
                     (code & 0xff) == SQLITE_CANTOPEN))
        return std::strerror(err);
    return lib().sqlite3_errmsg(db_);
}

SqliteStatement::~SqliteStatement() {
    lib().sqlite3_finalize(st_);
}

void SqliteStatement::bind(int at, int64_t value) {
    lib().sqlite3_bind_int64(st_, at, value);
}
void SqliteStatement::bind(int at, double value) {
    lib().sqlite3_bind_double(st_, at, value);
}
void SqliteStatement::bind(int at, std::optional<double> value) {
    if (value)
        lib().sqlite3_bind_double(st_, at, *value);
    else
        lib().sqlite3_bind_null(st_, at);
}
void SqliteStatement::bind_text(int at, std::string_view text) {
    lib().sqlite3_bind_text64(st_, at, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}
void SqliteStatement::bind_blob(int at, std::string_view bytes) {
    lib().sqlite3_bind_blob64(st_, at, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
}
void SqliteStatement::bind_null(int at) {
    lib().sqlite3_bind_null(st_, at);
}

SqliteStatement::Step SqliteStatement::step() {
    switch (lib().sqlite3_step(st_)) {
    case SQLITE_ROW:
        return Step::Row;
    case SQLITE_DONE:
        return Step::Done;
    default:
        return Step::Failed;
    }
}

void SqliteStatement::reset() {
    lib().sqlite3_reset(st_);
    lib().sqlite3_clear_bindings(st_);
}

bool SqliteStatement::is_null(int column) const {
    return lib().sqlite3_column_type(st_, column) == SQLITE_NULL;
}
int64_t SqliteStatement::integer(int column) const {
    return lib().sqlite3_column_int64(st_, column);
}
double SqliteStatement::real(int column) const {
    return lib().sqlite3_column_double(st_, column);
}
std::optional<double> SqliteStatement::optional_real(int column) const {
    if (is_null(column))
        return std::nullopt;
    return real(column);
}
std::string SqliteStatement::text(int column) const {
    const auto* p = lib().sqlite3_column_text(st_, column);
    const int n = lib().sqlite3_column_bytes(st_, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}
std::string SqliteStatement::blob(int column) const {
    const void* p = lib().sqlite3_column_blob(st_, column);
    const int n = lib().sqlite3_column_bytes(st_, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<std::size_t>(n))
             : std::string();
}

bool looks_like_sqlite(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[16] = {};
    in.read(head, sizeof head);
    return in.gcount() == 16 && std::memcmp(head, "SQLite format 3", 16) == 0;
}

} // namespace orvane
