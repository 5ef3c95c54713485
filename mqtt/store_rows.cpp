/*
 * Reads the rows of the panel's two SQLite stores that lie beyond a given id, in id order. Each
 * public reader hands read_after its table's query and a per-row decoder. read_after opens a
 * ReadOnly connection and checks the file's application id. It then reads the newest id and the
 * rows inside one read transaction, so both come from the same snapshot. ReadOnly ends that
 * transaction and closes the connection when it leaves scope, so every early return releases the
 * lock.
 */
#include "mqtt/store_rows.h"

#include "platform/regular_file.h"
#include "warnings/history_schema.h"

#include <sqlite3.h>

#include <functional>

namespace halcyr::mqtt {

namespace {

using warnings::kHistoryApplicationId;
constexpr int kJournalApplicationId = 0x48434A4E; // the change journal's mark, "HCJN"

// One read-only connection: open() must succeed before single() or rows() is used, and the
// destructor commits any open transaction before closing, which ends the read lock.
class ReadOnly {
public:
    ~ReadOnly()
    {
        if (m_in_transaction)
            sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close_v2(m_db);
    }

    // Empty when open and the file carries `application_id`; `missing` when there is no file.
    std::string open(const std::filesystem::path& file, int application_id, bool& missing)
    {
        missing = false;
        std::error_code ec;
        // symlink_status does not follow a link, so a dangling link counts as present and goes on
        // to the checks below instead of being reported missing.
        if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) {
            missing = true;
            return {};
        }
        if (platform::FileResult r = platform::regular_or_missing(file); !r.ok)
            return r.error;
        if (sqlite3_open_v2(file.c_str(), &m_db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
            return failure("cannot open");
        // A writer holds its lock for one short transaction; a read that
        // finds one waits a little and otherwise comes back next time.
        sqlite3_busy_timeout(m_db, 200);
        // A deferred BEGIN takes its read lock at the first read and keeps it until the
        // destructor's COMMIT, so the newest id and the rows read later see the same snapshot.
        if (sqlite3_exec(m_db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK)
            return failure("cannot read");
        m_in_transaction = true;
        std::int64_t id = 0;
        if (!single("PRAGMA application_id", id))
            return failure("cannot read");
        // A file with no application id set reads as 0 and is refused here like any other
        // mismatch.
        if (id != application_id)
            return file.string() + " is not one of the panel's stores";
        return {};
    }

    // Returns true only when the query yields a row, putting its first column in value; with no
    // row, value becomes 0.
    bool single(const char* sql, std::int64_t& value)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(st);
        value = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        return rc == SQLITE_ROW;
    }

    // Runs `sql` with the id and limit bound, handing each row to `row` until it returns false.
    std::string rows(const char* sql, std::int64_t after, std::size_t limit, const std::function<bool(sqlite3_stmt*)>& row)
    {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &st, nullptr) != SQLITE_OK)
            return failure("cannot read");
        sqlite3_bind_int64(st, 1, after);
        sqlite3_bind_int64(st, 2, static_cast<sqlite3_int64>(limit));
        int rc;
        // A callback that returns false is turned into SQLITE_DONE so that stopping early is not
        // an error; any other step result, such as SQLITE_BUSY once the 200 ms wait runs out, is.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            if (!row(st)) {
                rc = SQLITE_DONE;
                break;
            }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE ? std::string() : failure("cannot read");
    }

private:
    std::string failure(const char* what) const
    {
        // Names the database file and SQLite's last message; with no connection handle there is
        // neither to name.
        return std::string(what) + " " + (m_db ? sqlite3_db_filename(m_db, "main") : "the store") + ": " + (m_db ? sqlite3_errmsg(m_db) : "out of memory");
    }

    sqlite3* m_db = nullptr;
    bool m_in_transaction = false;
};

std::string text_column(sqlite3_stmt* st, int column)
{
    const unsigned char* text = sqlite3_column_text(st, column);
    // The byte count is taken after sqlite3_column_text so it measures the text form, and it
    // bounds the copy so embedded NUL bytes survive; a NULL column gives an empty string.
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(st, column))) : std::string();
}

std::vector<std::uint8_t> blob_column(sqlite3_stmt* st, int column)
{
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, column));
    // A NULL column and a zero-length blob both give an empty vector, since SQLite returns a null
    // pointer for either.
    return bytes ? std::vector<std::uint8_t>(bytes, bytes + sqlite3_column_bytes(st, column)) : std::vector<std::uint8_t>();
}

template<typename Row>
StoreRead<Row> read_after(const std::filesystem::path& file, int application_id, const char* sql, std::int64_t after_id, std::size_t limit,
    const std::function<bool(sqlite3_stmt*, Row&)>& take)
{
    StoreRead<Row> out;
    ReadOnly db;
    bool missing = false;
    if ((out.error = db.open(file, application_id, missing)).size() || missing)
        return out;
    std::int64_t newest = 0;
    // Only the history's application id picks shutdown_history; every other id reads
    // change_journal.
    const std::string newest_sql = application_id == kHistoryApplicationId ? "SELECT coalesce(max(id), 0) FROM shutdown_history"
                                                                            : "SELECT coalesce(max(id), 0) FROM change_journal";
    if (!db.single(newest_sql.c_str(), newest)) {
        out.error = "cannot read " + file.string();
        return out;
    }
    out.newest_id = newest;
    // Example: after_id 10, limit 50 and ids 1 to 100 in the store give rows 11 to 60 and
    // newest_id 100.
    out.error = db.rows(sql, after_id, limit, [&](sqlite3_stmt* st) {
        Row row;
        if (!take(st, row))
            return false;
        out.rows.push_back(std::move(row));
        return true;
    });
    // On a failed read, the rows gathered before the failure are dropped, so a result with an
    // error never carries a partial batch.
    if (!out.ok())
        out.rows.clear();
    return out;
}

}

StoreRead<WarningRow> read_warnings_after(const std::filesystem::path& file, std::int64_t after_id, std::size_t limit)
{
    return read_after<WarningRow>(file, kHistoryApplicationId,
        "SELECT id, warning_text, node_name, recorded_at, node_id, warning_id FROM shutdown_history WHERE id > ? ORDER BY id LIMIT ?", after_id,
        limit, [](sqlite3_stmt* st, WarningRow& row) {
            row.id = sqlite3_column_int64(st, 0);
            row.text = text_column(st, 1);
            row.node_name = text_column(st, 2);
            row.time = text_column(st, 3);
            row.node_id = sqlite3_column_int(st, 4);
            row.warning_id = sqlite3_column_int(st, 5);
            return true;
        });
}

StoreRead<JournalRow> read_ended_journal_after(const std::filesystem::path& file, std::int64_t after_id, std::size_t limit)
{
    return read_after<JournalRow>(file, kJournalApplicationId,
        "SELECT id, parameter_id, parameter, before, requested, requested_at, first_sent_at, confirmed_at, link_lost_at, ended_at, outcome"
        " FROM change_journal WHERE id > ? ORDER BY id LIMIT ?",
        after_id, limit, [](sqlite3_stmt* st, JournalRow& row) {
            // Outcome and end time are read first so the row can be judged before the rest of it
            // is decoded.
            row.outcome = text_column(st, 10);
            row.ended_at = text_column(st, 9);
            // Confirmed and sent entries are done; the others once they have an end time.
            if (row.outcome != "confirmed" && row.outcome != "sent" && row.ended_at.empty())
                return false;
            row.id = sqlite3_column_int64(st, 0);
            row.parameter_id = sqlite3_column_int(st, 1);
            row.parameter = text_column(st, 2);
            row.before = blob_column(st, 3);
            row.requested = blob_column(st, 4);
            row.requested_at = text_column(st, 5);
            row.first_sent_at = text_column(st, 6);
            row.confirmed_at = text_column(st, 7);
            row.link_lost_at = text_column(st, 8);
            return true;
        });
}

}
