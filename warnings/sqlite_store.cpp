#include "warnings/sqlite_store.h"

#include "platform/regular_file.h"

#include <cstdio>

namespace halcyr::warnings::sqlite {

namespace fs = std::filesystem;

namespace {

// SQLite opens the file itself, and its rollback journal beside it: each
// must be a regular file or not there, looked at just before (a FIFO there
// would block SQLite's open or its first write for ever).
DbError check_store_files(const fs::path& file)
{
    for (const char* companion : { "", "-journal", "-wal", "-shm" }) {
        fs::path path = file;
        path += companion;
        if (const platform::FileResult r = platform::regular_or_missing(path); !r.ok)
            return { SQLITE_CANTOPEN, r.error };
    }
    return {};
}

// SQLite's no-follow refuses a link anywhere in the path, and the root may
// lie under one (or "Hard Disk" be one): it gets the folder's real path,
// and only the file's own name is never followed.
fs::path real_folder_path(const fs::path& file)
{
    std::error_code ec;
    const fs::path folder = fs::canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    return ec ? file : folder / file.filename();
}

}

Connection::Connection(const fs::path& file, bool read_only, const StoreKind& kind)
    : m_kind(kind)
{
    if ((m_error = check_store_files(file)).failed())
        return;
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(real_folder_path(file).c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_error = error_from(rc, "cannot open " + file.string());
        return;
    }
    // A writer on another connection is waited for, not failed.
    sqlite3_busy_timeout(m_db, 5000);
    m_error = exec("PRAGMA synchronous = FULL");
}

DbError Connection::error_from(int rc, const std::string& what) const
{
    std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    return { rc & 0xFF, (what.empty() ? std::string(m_kind.title) : what) + ": " + why };
}

DbError Connection::exec(const char* sql)
{
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DbError {} : error_from(rc);
}

std::optional<int> Connection::query_int(const char* sql, DbError& error)
{
    Statement st(m_db, sql);
    if (st.prepared() != SQLITE_OK) {
        error = error_from(st.prepared());
        return std::nullopt;
    }
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) {
        error = error_from(rc);
        return std::nullopt;
    }
    return sqlite3_column_int(st.get(), 0);
}

StoreState check_store(Connection& db, bool may_create, DbError& error)
{
    const StoreKind& kind = db.kind();
    std::optional<int> app = db.query_int("PRAGMA application_id", error);
    if (!app)
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    if (*app == kind.application_id) {
        std::optional<int> version = db.query_int("PRAGMA user_version", error);
        if (!version)
            return StoreState::Failed;
        return *version <= kind.schema_version ? StoreState::Ours : StoreState::Foreign;
    }
    if (*app != 0 || !may_create)
        return StoreState::Foreign;

    if ((error = db.exec("BEGIN IMMEDIATE")).failed())
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    // Another connection may have made it meanwhile.
    app = db.query_int("PRAGMA application_id", error);
    std::optional<int> tables = app ? db.query_int("SELECT count(*) FROM sqlite_schema", error) : std::nullopt;
    if (!app || !tables) {
        db.exec("ROLLBACK");
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    }
    if (*app == kind.application_id) {
        db.exec("ROLLBACK");
        return StoreState::Ours;
    }
    if (*tables > 0) {
        db.exec("ROLLBACK");
        return StoreState::Foreign;
    }
    if ((error = db.exec(kind.schema)).failed() || (error = db.exec("COMMIT")).failed()) {
        db.exec("ROLLBACK");
        return StoreState::Failed;
    }
    return StoreState::Ours;
}

namespace {

std::string stamp(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}

std::optional<fs::path> move_aside(const fs::path& file, const platform::LocalTime& now)
{
    std::error_code ec;
    fs::path aside;
    for (int n = 0; n < 100; ++n) {
        aside = file;
        aside += ".unreadable-" + stamp(now) + (n ? "-" + std::to_string(n) : "");
        if (!fs::exists(aside, ec))
            break;
    }
    fs::rename(file, aside, ec);
    if (ec)
        return std::nullopt;
    for (const char* companion : { "-journal", "-wal", "-shm" }) {
        fs::path from = file;
        from += companion;
        fs::path to = aside;
        to += companion;
        if (fs::exists(from, ec))
            fs::rename(from, to, ec);
    }
    platform::sync_folder(file.parent_path());
    return aside;
}

void open_read_only(const fs::path& file, const StoreKind& kind, ReadOnlyOpen& out)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        out.error = file.string() + ": no such file";
        return;
    }
    out.db.emplace(file, true, kind);
    DbError error = out.db->open_error();
    const StoreState state = error.failed() ? (error.unreadable() ? StoreState::Foreign : StoreState::Failed) : check_store(*out.db, false, error);
    switch (state) {
    case StoreState::Ours: return;
    case StoreState::Foreign: out.error = file.string() + " is not a " + kind.title + " database"; break;
    case StoreState::Failed: out.error = error.text; break;
    }
    out.db.reset();
}

std::string time_text(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

platform::LocalTime parse_time_text(const unsigned char* text) { return read_time_text(text).value_or(platform::LocalTime {}); }

std::optional<platform::LocalTime> read_time_text(const unsigned char* text)
{
    platform::LocalTime t;
    if (!text || std::sscanf(reinterpret_cast<const char*>(text), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) != 6
        || !platform::valid_local_time(t))
        return std::nullopt;
    return t;
}

std::string column_text(sqlite3_stmt* st, int column)
{
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

}
