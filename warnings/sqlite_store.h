#pragma once

#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/operator_notices.h"

#include <sqlite3.h>

#include <filesystem>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

// What the panel's SQLite stores (the shutdown history, the change journal)
// share: one connection per operation with synchronous=EXTRA, a mark that
// tells our file from a stranger's, and the move aside of a file that is
// not ours. Any thread may use a store; each operation opens its own
// connection and waits for a writer on another one.
namespace halcyr::warnings::sqlite {

// A failure with SQLite's primary result code, so the caller can tell a
// file that is not ours from a disk that is full or busy.
struct DbError {
    int code = SQLITE_OK;
    std::string text;
    bool failed() const { return code != SQLITE_OK; }
    // The file is not a database, or not an intact one.
    bool unreadable() const { return code == SQLITE_NOTADB || code == SQLITE_CORRUPT; }
};

class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { m_rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_stmt, nullptr); }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    int prepared() const { return m_rc; }
    sqlite3_stmt* get() { return m_stmt; }

private:
    sqlite3_stmt* m_stmt = nullptr;
    int m_rc = SQLITE_OK;
};

// Which store a file is: its name in messages, the mark in its header and
// the schema a new file gets (which sets the same mark and version).
struct StoreKind {
    const char* title; // "shutdown history"
    int application_id;
    int schema_version;
    const char* schema;
};

class Connection {
public:
    Connection(const std::filesystem::path& file, bool read_only, const StoreKind& kind);
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const DbError& open_error() const { return m_error; }
    sqlite3* get() { return m_db; }
    const StoreKind& kind() const { return m_kind; }

    // An error from a result code, with `what` (the store's title when empty) in front.
    DbError error_from(int rc, const std::string& what = {}) const;
    DbError exec(const char* sql);
    std::optional<int> query_int(const char* sql, DbError& error);

private:
    sqlite3* m_db = nullptr;
    const StoreKind& m_kind;
    DbError m_error;
};

enum class StoreState { Ours, Foreign, Failed };

// Whether the open file is this store; a fresh empty file gets the schema
// when `may_create`.
StoreState check_store(Connection& db, bool may_create, DbError& error);

// Keeps what is at `file` (and a journal beside it, which must never be
// applied to a new store) under a name with the time in it.
std::optional<std::filesystem::path> move_aside(const std::filesystem::path& file, const platform::LocalTime& now);

using Log = std::function<void(const std::string&)>;

// Opens the store for one operation and runs `work` (Connection& -> DbError)
// on it. A file that is not ours, or turns out unreadable, is moved aside
// once, with a line to `log` (only then: in the operator's words, as a
// notice takes it), and the work runs on a new store. Anything but a
// regular file at the store's name is refused, never moved or opened.
template <typename Work>
platform::FileResult with_store(const std::filesystem::path& file, const StoreKind& kind, const platform::Clock& clock, const Log& log, Work&& work)
{
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DbError error;
        {
            Connection db(file, false, kind);
            error = db.open_error();
            if (!error.failed()) {
                switch (check_store(db, true, error)) {
                case StoreState::Ours: error = work(db); break;
                case StoreState::Foreign: error = { SQLITE_NOTADB, file.string() + " is not a " + kind.title }; break;
                case StoreState::Failed: break;
                }
            }
        }
        if (!error.failed())
            return platform::FileResult::done();
        if (!error.unreadable() || attempt > 0)
            return platform::FileResult::failed(error.text);
        std::optional<std::filesystem::path> aside = move_aside(file, clock.local_time());
        if (!aside)
            return platform::FileResult::failed(error.text + "; cannot move it aside");
        log(platform::set_aside_text(kind.title, error.text, aside->filename().string()));
    }
    return platform::FileResult::failed(std::string(kind.title) + ": cannot start a new store");
}

// A folder of our own under the temporary folder, removed with what is in
// it when this goes.
class PrivateFolder {
public:
    PrivateFolder() = default;
    ~PrivateFolder();
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // False, with the reason in `error`, when none could be made.
    bool make(std::string& error);
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// The largest store read from a private copy.
inline constexpr std::uintmax_t kLargestPrivateCopy = 512ull << 20;

// Opens a file read-only for a reader that must not change it (halcyr-export,
// the history dialog, the remote view): a missing file, one that is not this
// store, or a failed open gives an error text and no connection.
//
// A store whose last write was cut off (a crash or a power cut in a
// transaction) still has its rollback journal beside it, which only a
// connection that may write can apply. Such a store is copied with its
// journal into a private folder while no writer can change either, and the
// copy is rolled back and read; the file itself is left as it is.
struct ReadOnlyOpen {
    PrivateFolder copy; // first, so that it goes after the connection on it
    std::optional<Connection> db;
    std::string error;
    bool from_copy() const { return !copy.path().empty(); }
};
void open_read_only(const std::filesystem::path& file, const StoreKind& kind, ReadOnlyOpen& out);

// 'YYYY-MM-DD HH:MM:SS', the stores' text for a local time, and back (a
// default time for text that is not one).
std::string time_text(const platform::LocalTime& t);
platform::LocalTime parse_time_text(const unsigned char* text);
// The same, with nothing for text that is not a time.
std::optional<platform::LocalTime> read_time_text(const unsigned char* text);

// A text column, empty for NULL.
std::string column_text(sqlite3_stmt* st, int column);

}
