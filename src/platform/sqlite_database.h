#pragma once
// An SQLite database through Debian's libsqlite3: the one place that holds its handles, so that
// the layers above speak of statements and values, and every failure comes back as a reason a
// user can read ("No space left on device"), not as a code.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace orvane {

class SqliteStatement;

class SqliteDatabase {
  public:
    enum class Mode { ReadOnly, ReadWriteCreate };
    // Null with `why` set when the file cannot be opened (or, read-only, is not a database).
    static std::unique_ptr<SqliteDatabase> open(const std::string& path, Mode mode,
                                                std::string& why);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Runs statements with no result wanted; empty on success, else the reason.
    std::string exec(std::string_view sql);
    // Null with `why` set when `sql` is not one statement the database takes.
    std::unique_ptr<SqliteStatement> prepare(std::string_view sql, std::string& why);
    // The single integer a query such as "PRAGMA page_count" gives, or nothing.
    std::optional<int64_t> integer(std::string_view sql);

    int64_t last_row_id() const;
    // The reason for the last failure: the system's when a system call failed (a full disk, a
    // removed file), else SQLite's.
    std::string why() const;

  private:
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    sqlite3* db_;
    friend class SqliteStatement;
};

class SqliteStatement {
  public:
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1, as in SQL's ?1.
    void bind(int at, int64_t value);
    void bind(int at, double value);
    void bind(int at, std::optional<double> value); // NULL for nothing
    void bind_text(int at, std::string_view text);
    void bind_blob(int at, std::string_view bytes);
    void bind_null(int at);

    enum class Step { Row, Done, Failed };
    Step step();
    // Ready for new bindings and another step.
    void reset();

    // Columns count from 0.
    bool is_null(int column) const;
    int64_t integer(int column) const;
    double real(int column) const;
    std::optional<double> optional_real(int column) const;
    std::string text(int column) const;
    std::string blob(int column) const;

  private:
    explicit SqliteStatement(sqlite3_stmt* statement) : st_(statement) {}
    sqlite3_stmt* st_;
    friend class SqliteDatabase;
};

// Whether the file starts as every SQLite database does.
bool looks_like_sqlite(const std::string& path);

} // namespace orvane
