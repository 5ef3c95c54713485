#include "warnings/history_store.h"

#include "common/nodes.h"
#include "warnings/warning_table.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <optional>
#include <system_error>
#include <utility>

namespace halcyr::warnings {

namespace fs = std::filesystem;
using platform::FileResult;

namespace {

// Marks the file as ours, so a stranger's database is never taken for the
// history (or written into).
constexpr int kApplicationId = 0x48445348; // "HDSH"
constexpr int kSchemaVersion = 1;

constexpr const char* kSchema = R"sql(
CREATE TABLE shutdown_history (
    id INTEGER PRIMARY KEY,
    warning_text TEXT NOT NULL,
    node_name TEXT NOT NULL,
    recorded_at TEXT NOT NULL, -- the panel's local time, 'YYYY-MM-DD HH:MM:SS'
    node_id INTEGER NOT NULL,
    warning_id INTEGER NOT NULL
);
CREATE INDEX shutdown_history_by_warning ON shutdown_history (warning_text, node_name, recorded_at);
CREATE INDEX shutdown_history_by_node ON shutdown_history (node_name, warning_text, recorded_at);
CREATE INDEX shutdown_history_by_time ON shutdown_history (recorded_at, warning_text, node_name);
PRAGMA application_id = 1212437320;
PRAGMA user_version = 1;
)sql";
static_assert(kApplicationId == 1212437320);

constexpr const char* kSelect = "SELECT warning_text, node_name, recorded_at, node_id, warning_id FROM shutdown_history ORDER BY ";

const char* order_clause(HistoryOrder order)
{
    switch (order) {
    case HistoryOrder::ByWarning: return "warning_text, node_name, recorded_at, id";
    case HistoryOrder::ByNodeName: return "node_name, warning_text, recorded_at, id";
    case HistoryOrder::ByTime: break;
    }
    return "recorded_at, warning_text, node_name, id";
}

constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

std::string time_text(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

platform::LocalTime parse_time_text(const unsigned char* text)
{
    platform::LocalTime t;
    if (!text || std::sscanf(reinterpret_cast<const char*>(text), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) != 6
        || !platform::valid_local_time(t))
        return {};
    return t;
}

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

class Connection {
public:
    Connection(const fs::path& file, bool read_only)
    {
        int flags = read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        int rc = sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr);
        if (rc != SQLITE_OK) {
            m_error = error_from(rc, "cannot open " + file.string());
            return;
        }
        // A writer on another connection is waited for, not failed.
        sqlite3_busy_timeout(m_db, 5000);
        m_error = exec("PRAGMA synchronous = FULL");
    }
    ~Connection() { sqlite3_close_v2(m_db); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const DbError& open_error() const { return m_error; }
    sqlite3* get() { return m_db; }

    DbError error_from(int rc, const std::string& what) const
    {
        std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
        return { rc & 0xFF, what + ": " + why };
    }

    DbError exec(const char* sql)
    {
        int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        return rc == SQLITE_OK ? DbError {} : error_from(rc, "shutdown history");
    }

    std::optional<int> query_int(const char* sql, DbError& error)
    {
        Statement st(m_db, sql);
        if (st.prepared() != SQLITE_OK) {
            error = error_from(st.prepared(), "shutdown history");
            return std::nullopt;
        }
        int rc = sqlite3_step(st.get());
        if (rc != SQLITE_ROW) {
            error = error_from(rc, "shutdown history");
            return std::nullopt;
        }
        return sqlite3_column_int(st.get(), 0);
    }

private:
    sqlite3* m_db = nullptr;
    DbError m_error;
};

enum class StoreState { Ours, Foreign, Failed };

// Whether the open file is our history; a fresh empty file gets the table.
StoreState check_store(Connection& db, bool may_create, DbError& error)
{
    std::optional<int> app = db.query_int("PRAGMA application_id", error);
    if (!app)
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    if (*app == kApplicationId) {
        std::optional<int> version = db.query_int("PRAGMA user_version", error);
        if (!version)
            return StoreState::Failed;
        return *version <= kSchemaVersion ? StoreState::Ours : StoreState::Foreign;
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
    if (*app == kApplicationId) {
        db.exec("ROLLBACK");
        return StoreState::Ours;
    }
    if (*tables > 0) {
        db.exec("ROLLBACK");
        return StoreState::Foreign;
    }
    if ((error = db.exec(kSchema)).failed() || (error = db.exec("COMMIT")).failed()) {
        db.exec("ROLLBACK");
        return StoreState::Failed;
    }
    return StoreState::Ours;
}

HistoryList read_entries(Connection& db, HistoryOrder order)
{
    HistoryList list;
    Statement st(db.get(), std::string(kSelect) + order_clause(order));
    if (st.prepared() != SQLITE_OK) {
        list.error = db.error_from(st.prepared(), "shutdown history").text;
        return list;
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        HistoryEntry e;
        auto text = [&](int column) {
            const unsigned char* t = sqlite3_column_text(st.get(), column);
            return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
        };
        e.text = text(0);
        e.node_name = text(1);
        e.time = parse_time_text(sqlite3_column_text(st.get(), 2));
        e.node_id = static_cast<std::uint8_t>(sqlite3_column_int(st.get(), 3));
        e.warning_id = static_cast<std::uint8_t>(sqlite3_column_int(st.get(), 4));
        list.entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE)
        list.error = db.error_from(rc, "shutdown history").text;
    return list;
}

DbError insert_entries(Connection& db, std::span<const HistoryEntry> entries)
{
    DbError error = db.exec("BEGIN IMMEDIATE");
    if (error.failed())
        return error;
    Statement st(db.get(), "INSERT INTO shutdown_history (warning_text, node_name, recorded_at, node_id, warning_id) VALUES (?, ?, ?, ?, ?)");
    if (st.prepared() != SQLITE_OK) {
        error = db.error_from(st.prepared(), "shutdown history");
        db.exec("ROLLBACK");
        return error;
    }
    for (const HistoryEntry& e : entries) {
        std::string when = time_text(e.time);
        sqlite3_bind_text(st.get(), 1, e.text.c_str(), static_cast<int>(e.text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 2, e.node_name.c_str(), static_cast<int>(e.node_name.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st.get(), 3, when.c_str(), static_cast<int>(when.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st.get(), 4, e.node_id);
        sqlite3_bind_int(st.get(), 5, e.warning_id);
        int rc = sqlite3_step(st.get());
        sqlite3_reset(st.get());
        if (rc != SQLITE_DONE) {
            error = db.error_from(rc, "cannot record in the shutdown history");
            db.exec("ROLLBACK");
            return error;
        }
    }
    if ((error = db.exec("COMMIT")).failed())
        db.exec("ROLLBACK");
    return error;
}

std::string stamp(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

// Keeps what is at `file` (and a journal beside it, which must never be
// applied to a new store) under a name with the time in it.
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

}

std::string history_date(const platform::LocalTime& t)
{
    const char* month = t.month >= 1 && t.month <= 12 ? kMonths[static_cast<std::size_t>(t.month - 1)] : "???";
    char text[40];
    std::snprintf(text, sizeof text, "%s %02d, %d", month, t.day, t.year);
    return text;
}

std::string history_time(const platform::LocalTime& t)
{
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
    return text;
}

std::string history_export_line(const HistoryEntry& e)
{
    return e.text + ';' + e.node_name + ';' + history_date(e.time) + ';' + history_time(e.time) + ";\n";
}

HistoryStore::HistoryStore(fs::path file, const platform::Clock& clock, Log log)
    : m_file(std::move(file))
    , m_clock(clock)
    , m_log(std::move(log))
{
    if (!m_log)
        m_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

HistoryStore::HistoryStore(const platform::PanelPaths& paths, const platform::Clock& clock, Log log)
    : HistoryStore(paths.resolve(kPanelPath), clock, std::move(log))
{
}

namespace {

// Opens the store for one operation and runs `work` on it. A file that is
// not ours, or turns out unreadable, is moved aside once and the work runs
// on a new store.
template<typename Work>
FileResult with_store(const fs::path& file, const platform::Clock& clock, const HistoryStore::Log& log, Work&& work)
{
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    for (int attempt = 0; attempt < 2; ++attempt) {
        DbError error;
        {
            Connection db(file, false);
            error = db.open_error();
            if (!error.failed()) {
                switch (check_store(db, true, error)) {
                case StoreState::Ours: error = work(db); break;
                case StoreState::Foreign: error = { SQLITE_NOTADB, file.string() + " is not a shutdown history" }; break;
                case StoreState::Failed: break;
                }
            }
        }
        if (!error.failed())
            return FileResult::done();
        if (!error.unreadable() || attempt > 0)
            return FileResult::failed(error.text);
        std::optional<fs::path> aside = move_aside(file, clock.local_time());
        if (!aside)
            return FileResult::failed(error.text + "; cannot move it aside");
        log("shutdown history: " + error.text + "; kept it as " + aside->filename().string() + " and started a new history");
    }
    return FileResult::failed("shutdown history: cannot start a new store");
}

}

FileResult HistoryStore::create()
{
    return with_store(m_file, m_clock, m_log, [](Connection&) { return DbError {}; });
}

FileResult HistoryStore::record_warning(unsigned node_id, unsigned warning_id)
{
    HistoryEntry e;
    e.text = warning_text(node_id, warning_id);
    e.node_name = std::string(node_name(node_id));
    e.time = m_clock.local_time();
    e.node_id = static_cast<std::uint8_t>(node_id);
    e.warning_id = static_cast<std::uint8_t>(warning_id);
    return record(std::span(&e, 1));
}

FileResult HistoryStore::record(std::span<const HistoryEntry> entries)
{
    return with_store(m_file, m_clock, m_log, [&](Connection& db) { return insert_entries(db, entries); });
}

HistoryList HistoryStore::list(HistoryOrder order) const
{
    std::error_code ec;
    if (!fs::exists(m_file, ec))
        return {};
    HistoryList list;
    FileResult r = with_store(m_file, m_clock, m_log, [&](Connection& db) {
        list = read_entries(db, order);
        return list.ok() ? DbError {} : DbError { SQLITE_ERROR, list.error };
    });
    if (!r.ok)
        return { {}, r.error };
    return list;
}

FileResult HistoryStore::clear()
{
    return with_store(m_file, m_clock, m_log, [](Connection& db) {
        DbError error = db.exec("BEGIN IMMEDIATE");
        if (error.failed())
            return error;
        if ((error = db.exec("DELETE FROM shutdown_history")).failed() || (error = db.exec("COMMIT")).failed())
            db.exec("ROLLBACK");
        return error;
    });
}

HistoryExport HistoryStore::export_to(const fs::path& file) const
{
    HistoryExport out;
    HistoryList list = this->list(HistoryOrder::ByTime);
    if (!list.ok()) {
        out.result = FileResult::failed(list.error);
        return out;
    }
    platform::FileReplacement writer(file);
    for (const HistoryEntry& e : list.entries)
        writer.write(history_export_line(e));
    out.result = writer.commit();
    if (out.result.ok)
        out.lines = list.entries.size();
    return out;
}

HistoryList read_history_file(const fs::path& file, HistoryOrder order)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec))
        return { {}, file.string() + ": no such file" };
    Connection db(file, true);
    DbError error = db.open_error();
    const StoreState state = error.failed() ? (error.unreadable() ? StoreState::Foreign : StoreState::Failed) : check_store(db, false, error);
    switch (state) {
    case StoreState::Ours: break;
    case StoreState::Foreign: return { {}, file.string() + " is not a shutdown history database" };
    case StoreState::Failed: return { {}, error.text };
    }
    return read_entries(db, order);
}

}
