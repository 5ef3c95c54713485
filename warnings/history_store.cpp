/*
 * Stores the shutdown history in an SQLite file and reads it back sorted by warning, node name or
 * time. Every write goes through sqlite::with_store with kHistoryKind, one connection per
 * operation; insert_entries adds rows and trims to the newest m_keep in one transaction. list
 * reads every entry at once, while read_history_rows keeps only the ordered ids and
 * HistoryRows::window fetches entries by id for a range of rows. history_file_version reads the
 * header's change counter without SQLite.
 */
#include "warnings/history_store.h"

#include "common/nodes.h"
#include "warnings/warning_table.h"

#include "warnings/empty_history.h"
#include "warnings/history_schema.h"
#include "warnings/sqlite_store.h"
#include "platform/regular_file.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <utility>

#include <unistd.h>

namespace halcyr::warnings {

namespace fs = std::filesystem;
using platform::FileResult;

namespace {

using sqlite::Connection;
using sqlite::DbError;
using sqlite::Statement;


// Passed to every open here, so each file is checked and made as the shutdown history.
const sqlite::StoreKind kHistoryKind { "shutdown history", kHistoryApplicationId, kHistorySchemaVersion, kHistorySchema };

// Columns in the order entry_at reads them by index; an order clause is appended.
constexpr const char* kSelect = "SELECT warning_text, node_name, recorded_at, node_id, warning_id FROM shutdown_history ORDER BY ";

const char* order_clause(HistoryOrder order)
{
    switch (order) {
    // Each order ends on id, so rows with equal keys come back in insertion order on every read.
    case HistoryOrder::ByWarning: return "warning_text, node_name, recorded_at, id";
    case HistoryOrder::ByNodeName: return "node_name, warning_text, recorded_at, id";
    // Breaks to the return below, which also serves any value outside the enum.
    case HistoryOrder::ByTime: break;
    }
    return "recorded_at, warning_text, node_name, id";
}

constexpr std::array<const char*, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// The entry of the row `st` stands on (its columns as kSelect gives them).
HistoryEntry entry_at(sqlite3_stmt* st)
{
    HistoryEntry e;
    e.text = sqlite::column_text(st, 0);
    e.node_name = sqlite::column_text(st, 1);
    e.time = sqlite::parse_time_text(sqlite3_column_text(st, 2));
    // Both ids are cut to their low 8 bits.
    e.node_id = static_cast<std::uint8_t>(sqlite3_column_int(st, 3));
    e.warning_id = static_cast<std::uint8_t>(sqlite3_column_int(st, 4));
    return e;
}

HistoryList read_entries(Connection& db, HistoryOrder order)
{
    HistoryList list;
    Statement st(db.get(), std::string(kSelect) + order_clause(order));
    if (st.prepared() != SQLITE_OK) {
        list.error = db.error_from(st.prepared()).text;
        return list;
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW)
        list.entries.push_back(entry_at(st.get()));
    // Any result other than SQLITE_DONE sets the error; the entries read so far stay in the list.
    if (rc != SQLITE_DONE)
        list.error = db.error_from(rc).text;
    return list;
}

DbError insert_entries(Connection& db, std::span<const HistoryEntry> entries, std::size_t keep)
{
    // BEGIN IMMEDIATE takes the write lock at once, so the inserts and the trim land together or,
    // after ROLLBACK, not at all.
    DbError error = db.exec("BEGIN IMMEDIATE");
    if (error.failed())
        return error;
    Statement st(db.get(), "INSERT INTO shutdown_history (warning_text, node_name, recorded_at, node_id, warning_id) VALUES (?, ?, ?, ?, ?)");
    if (st.prepared() != SQLITE_OK) {
        error = db.error_from(st.prepared());
        db.exec("ROLLBACK");
        return error;
    }
    // One statement serves every entry; the reset after each step readies it for new bindings.
    // SQLITE_TRANSIENT has SQLite copy the text, which `when` needs, since it dies with each pass.
    for (const HistoryEntry& e : entries) {
        std::string when = sqlite::time_text(e.time);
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
    // Ids only grow, so the newest rows are the highest ones.
    Statement drop(db.get(), "DELETE FROM shutdown_history WHERE id <= (SELECT max(id) FROM shutdown_history) - ?");
    if (drop.prepared() != SQLITE_OK) {
        error = db.error_from(drop.prepared());
        db.exec("ROLLBACK");
        return error;
    }
    // With keep 100 and max id 250, ids up to 150 go, leaving at most 100 rows; keep is at least
    // 1, so the newest row stays.
    sqlite3_bind_int64(drop.get(), 1, static_cast<sqlite3_int64>(keep));
    if (int rc = sqlite3_step(drop.get()); rc != SQLITE_DONE) {
        error = db.error_from(rc, "cannot drop the oldest warnings of the shutdown history");
        db.exec("ROLLBACK");
        return error;
    }
    // A failed COMMIT leaves the transaction open, so it is rolled back.
    if ((error = db.exec("COMMIT")).failed())
        db.exec("ROLLBACK");
    return error;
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
    // Twelve-hour clock: hour 0 shows as 12 AM, 12 as 12 PM, and 13:05 as "1:05 PM".
    int hour = t.hour % 12 == 0 ? 12 : t.hour % 12;
    char text[40];
    std::snprintf(text, sizeof text, "%d:%02d %s", hour, t.minute, t.hour < 12 ? "AM" : "PM");
    return text;
}

std::string history_export_line(const HistoryEntry& e)
{
    // Fields are written as they stand, joined by ';', with one more ';' after the time before the
    // newline.
    return e.text + ';' + e.node_name + ';' + history_date(e.time) + ';' + history_time(e.time) + ";\n";
}

HistoryStore::HistoryStore(fs::path file, const platform::Clock& clock, Log log, std::size_t keep)
    : m_file(std::move(file))
    , m_clock(clock)
    , m_log(std::move(log))
    , m_keep(std::max<std::size_t>(keep, 1))
{
    if (!m_log)
        m_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

HistoryStore::HistoryStore(const platform::PanelPaths& paths, const platform::Clock& clock, Log log, std::size_t keep)
    : HistoryStore(paths.resolve(kPanelPath), clock, std::move(log), keep)
{
}

namespace {

template <typename Work>
FileResult with_store(const fs::path& file, const platform::Clock& clock, const HistoryStore::Log& log, Work&& work)
{
    return sqlite::with_store(file, kHistoryKind, clock, log, std::forward<Work>(work));
}

}

FileResult HistoryStore::create()
{
    std::error_code ec;
    // An existing file is left for the first operation to open.
    if (fs::exists(m_file, ec))
        return FileResult::done();
    // Laid down from the copy made at build time: a start that then writes
    // nothing never loads SQLite. Where that fails (a file system without
    // hard links), SQLite makes it.
    fs::create_directories(m_file.parent_path(), ec);
    const std::span<const std::uint8_t> empty = empty_history_file();
    // A failed write still counts as done when the file is there after all.
    if (platform::write_new_file(m_file, std::string_view(reinterpret_cast<const char*>(empty.data()), empty.size())).ok || fs::exists(m_file, ec))
        return FileResult::done();
    // The empty work lets with_store open, and so make, the file through SQLite.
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
    return with_store(m_file, m_clock, m_log, [&](Connection& db) { return insert_entries(db, entries, m_keep); });
}

std::string lost_warnings_text(std::uint32_t count)
{
    // A count of 1 gives "1 NEW WARNING NOT RECORDED: PANEL BUSY"; any other count takes the
    // plural.
    return std::to_string(count) + (count == 1 ? " NEW WARNING" : " NEW WARNINGS") + " NOT RECORDED: PANEL BUSY";
}

FileResult HistoryStore::record_lost_warnings(std::uint32_t count)
{
    HistoryEntry e;
    e.text = lost_warnings_text(count);
    e.node_name = "PANEL";
    e.time = m_clock.local_time();
    return record(std::span(&e, 1));
}

void HistoryStore::prepare_to_read() const
{
    // What fails here (a read-only root) is left to the read to report.
    with_store(m_file, m_clock, m_log, [](Connection&) { return DbError {}; });
}

HistoryList HistoryStore::list(HistoryOrder order) const
{
    std::error_code ec;
    // A missing file gives an empty list and no error; it is not made just to be read.
    if (!fs::exists(m_file, ec))
        return {};
    prepare_to_read();
    return read_history_file(m_file, order);
}

HistoryRows HistoryStore::rows(HistoryOrder order) const
{
    std::error_code ec;
    if (!fs::exists(m_file, ec))
        return {};
    prepare_to_read();
    return read_history_rows(m_file, order);
}

FileResult HistoryStore::clear()
{
    return with_store(m_file, m_clock, m_log, [](Connection& db) {
        DbError error = db.exec("BEGIN IMMEDIATE");
        if (error.failed())
            return error;
        // The first failure, of DELETE or COMMIT, is kept in error and rolled back; the table and
        // its indexes stay.
        if ((error = db.exec("DELETE FROM shutdown_history")).failed() || (error = db.exec("COMMIT")).failed())
            db.exec("ROLLBACK");
        return error;
    });
}

HistoryExport HistoryStore::export_to(const fs::path& file) const
{
    HistoryExport out;
    // Exports are always oldest first; a read error writes no file.
    HistoryList list = this->list(HistoryOrder::ByTime);
    if (!list.ok()) {
        out.result = FileResult::failed(list.error);
        return out;
    }
    platform::FileReplacement writer(file);
    for (const HistoryEntry& e : list.entries)
        writer.write(history_export_line(e));
    // lines is set only when the commit succeeds.
    out.result = writer.commit();
    if (out.result.ok)
        out.lines = list.entries.size();
    return out;
}

HistoryList read_history_file(const fs::path& file, HistoryOrder order)
{
    sqlite::ReadOnlyOpen opened;
    // On failure db stays null and the error comes back with no entries.
    sqlite::open_read_only(file, kHistoryKind, opened);
    if (!opened.db)
        return { {}, opened.error };
    return read_entries(*opened.db, order);
}

std::string visit_history_file(const fs::path& file, const std::function<bool(const StoredHistoryRow&)>& row)
{
    sqlite::ReadOnlyOpen opened;
    sqlite::open_read_only(file, kHistoryKind, opened);
    if (!opened.db)
        return opened.error;
    Statement st(opened.db->get(), std::string(kSelect) + order_clause(HistoryOrder::ByTime));
    if (st.prepared() != SQLITE_OK)
        return opened.db->error_from(st.prepared()).text;
    int rc;
    // One row object is reused for every call, and the ids are read at 64 bits, not cut to 8 as in
    // entry_at.
    StoredHistoryRow r;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        r.text = sqlite::column_text(st.get(), 0);
        r.node_name = sqlite::column_text(st.get(), 1);
        r.time = sqlite::read_time_text(sqlite3_column_text(st.get(), 2));
        r.node_id = sqlite3_column_int64(st.get(), 3);
        r.warning_id = sqlite3_column_int64(st.get(), 4);
        // A false from the callback ends the walk with no error.
        if (!row(r))
            return {};
    }
    return rc == SQLITE_DONE ? std::string() : opened.db->error_from(rc).text;
}

// Members are destroyed in reverse order, so by_id is finalized before the connection it was
// prepared on.
struct HistoryRows::Source {
    sqlite::ReadOnlyOpen opened;
    std::optional<Statement> by_id; // after the connection: finalized first
};

HistoryRows::HistoryRows() = default;
HistoryRows::~HistoryRows() = default;
HistoryRows::HistoryRows(HistoryRows&&) noexcept = default;
HistoryRows& HistoryRows::operator=(HistoryRows&&) noexcept = default;

HistoryRows read_history_rows(const fs::path& file, HistoryOrder order)
{
    HistoryRows rows;
    // Made first so the open fills it in place; it is dropped on every failure, and window then
    // gives no rows.
    rows.m_source = std::make_unique<HistoryRows::Source>();
    sqlite::ReadOnlyOpen& opened = rows.m_source->opened;
    sqlite::open_read_only(file, kHistoryKind, opened);
    if (!opened.db) {
        rows.m_error = opened.error;
        rows.m_source.reset();
        return rows;
    }
    Connection& db = *opened.db;
    // Every order has an index that holds its keys and the id: this reads
    // the index alone.
    Statement ids(db.get(), std::string("SELECT id FROM shutdown_history ORDER BY ") + order_clause(order));
    int rc = ids.prepared();
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(ids.get())) == SQLITE_ROW)
            rows.m_ids.push_back(sqlite3_column_int64(ids.get(), 0));
    }
    // A failed prepare or step clears the ids, so a partial list never shows.
    if (rc != SQLITE_DONE) {
        rows.m_error = db.error_from(rc).text;
        rows.m_ids.clear();
        rows.m_source.reset();
    }
    return rows;
}

std::vector<HistoryEntry> HistoryRows::window(std::size_t first, std::size_t count)
{
    std::vector<HistoryEntry> out;
    if (!m_source || first >= m_ids.size())
        return out;
    // Clipped to the ids left: with 10 ids, first 8 and count 5 read the ids at 8 and 9.
    count = std::min(count, m_ids.size() - first);
    Connection& db = *m_source->opened.db;
    // Prepared on first use and kept for later windows.
    if (!m_source->by_id)
        m_source->by_id.emplace(db.get(), std::string("SELECT warning_text, node_name, recorded_at, node_id, warning_id FROM shutdown_history WHERE id = ?"));
    sqlite3_stmt* st = m_source->by_id->get();
    if (m_source->by_id->prepared() != SQLITE_OK)
        return std::vector<HistoryEntry>(count);
    // One read transaction for the window: one lock, one view of the file.
    const bool in_transaction = !db.exec("BEGIN").failed();
    out.reserve(count);
    for (std::size_t i = first; i < first + count; ++i) {
        sqlite3_bind_int64(st, 1, m_ids[i]);
        // A row gone since its id was read gives an empty entry in its place.
        out.push_back(sqlite3_step(st) == SQLITE_ROW ? entry_at(st) : HistoryEntry {});
        sqlite3_reset(st);
    }
    if (in_transaction)
        db.exec("COMMIT");
    return out;
}

std::optional<std::uint32_t> history_file_version(const fs::path& file)
{
    // The database header: 16 bytes of magic, then the change counter at
    // bytes 24..27, high byte first, raised by every committed write.
    const platform::RegularFile f = platform::RegularFile::open(file, platform::FileAccess::Read);
    if (!f.ok())
        return std::nullopt;
    unsigned char header[28];
    const bool whole = ::pread(f.fd(), header, sizeof header, 0) == static_cast<ssize_t>(sizeof header);
    // A short read or other magic means the file is not SQLite: no version.
    if (!whole || std::memcmp(header, "SQLite format 3", 16) != 0)
        return std::nullopt;
    // Read high byte first: bytes 00 00 01 02 give 258.
    return static_cast<std::uint32_t>(header[24]) << 24 | static_cast<std::uint32_t>(header[25]) << 16 | static_cast<std::uint32_t>(header[26]) << 8
        | header[27];
}

}
