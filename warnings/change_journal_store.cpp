/*
 * Keeps a journal of parameter changes in an SQLite file. Each request for a parameter row becomes
 * an entry with the bytes before and the bytes requested, and link events move it to sent,
 * confirmed, superseded or unconfirmed. ChangeJournal::apply writes a batch of events in one
 * transaction, tracking each row's open entry id in an OpenEntries map that is copied back to
 * m_open only after the store write succeeds. open_run and close_run end entries a run left open;
 * a "-closed" mark beside the file lets them skip that work, and apply removes the mark before any
 * entry can be left open. The readers open the file read-only and rebuild entries, and
 * journal_value_text formats stored bytes by the parameter's field encoding.
 */
#include "warnings/change_journal_store.h"

#include "link/status_image.h"
#include "warnings/sqlite_store.h"

#include <cstdio>

namespace halcyr::warnings {

namespace fs = std::filesystem;
using platform::FileResult;
using sqlite::Connection;
using sqlite::DbError;
using sqlite::Statement;

namespace {

// The partial index covers exactly the rows end_open_entries updates: ended_at still NULL and
// outcome pending or unconfirmed.
constexpr const char* kSchema = R"sql(
CREATE TABLE change_journal (
    id INTEGER PRIMARY KEY,
    parameter_id INTEGER NOT NULL,
    parameter TEXT NOT NULL,
    before BLOB NOT NULL,     -- the bytes the board reported when the change was requested
    requested BLOB NOT NULL,  -- the bytes asked for
    requested_at TEXT NOT NULL, -- the panel's local time, 'YYYY-MM-DD HH:MM:SS'
    first_sent_at TEXT,
    confirmed_at TEXT,
    link_lost_at TEXT,
    ended_at TEXT,            -- superseded, or the panel stopped with it open
    outcome TEXT NOT NULL     -- pending, confirmed, superseded, unconfirmed, sent
);
CREATE INDEX change_journal_open ON change_journal (id) WHERE ended_at IS NULL AND outcome IN ('pending', 'unconfirmed');
PRAGMA application_id = 1212369486;
PRAGMA user_version = 1;
)sql";

// "HCJN": tells the journal from the history and from a stranger's database.
const sqlite::StoreKind kJournalKind { "change journal", 0x48434A4E, 1, kSchema };
// Keeps the number in kJournalKind equal to the application_id that the schema writes.
static_assert(0x48434A4E == 1212369486);

// The column order fixes the indexes 0 to 10 used by read_entries and visit_journal_file.
constexpr const char* kColumns = "id, parameter_id, parameter, before, requested, requested_at, first_sent_at, confirmed_at, link_lost_at, ended_at, outcome";

// The reverse of outcome_name. An unknown name gives nullopt, which callers turn into Pending.
std::optional<JournalOutcome> outcome_from_name(std::string_view name)
{
    for (JournalOutcome o : { JournalOutcome::Pending, JournalOutcome::Confirmed, JournalOutcome::Superseded, JournalOutcome::Unconfirmed, JournalOutcome::Sent })
        if (name == outcome_name(o))
            return o;
    return std::nullopt;
}

// NULL means the time was never reached; any other value is parsed.
std::optional<platform::LocalTime> optional_time(sqlite3_stmt* st, int column)
{
    if (sqlite3_column_type(st, column) == SQLITE_NULL)
        return std::nullopt;
    return sqlite::parse_time_text(sqlite3_column_text(st, column));
}

std::vector<std::uint8_t> blob(sqlite3_stmt* st, int column)
{
    const auto* p = static_cast<const std::uint8_t*>(sqlite3_column_blob(st, column));
    const int n = sqlite3_column_bytes(st, column);
    // A NULL or zero-length blob becomes an empty vector.
    return p && n > 0 ? std::vector<std::uint8_t>(p, p + n) : std::vector<std::uint8_t> {};
}

// Reads every row the query returns. If the statement will not prepare, the list is empty with the
// error set. If a step fails partway, the rows read so far stay and the error is set.
JournalList read_entries(Connection& db, const std::string& sql)
{
    JournalList list;
    Statement st(db.get(), sql);
    if (st.prepared() != SQLITE_OK) {
        list.error = db.error_from(st.prepared()).text;
        return list;
    }
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        JournalEntry e;
        e.id = sqlite3_column_int64(st.get(), 0);
        // The column value is cut to 16 bits by the cast.
        e.parameter_id = static_cast<std::uint16_t>(sqlite3_column_int(st.get(), 1));
        e.parameter = sqlite::column_text(st.get(), 2);
        e.before = blob(st.get(), 3);
        e.requested = blob(st.get(), 4);
        // requested_at is NOT NULL in the schema, so it is parsed without a NULL check.
        e.requested_at = sqlite::parse_time_text(sqlite3_column_text(st.get(), 5));
        e.first_sent_at = optional_time(st.get(), 6);
        e.confirmed_at = optional_time(st.get(), 7);
        e.link_lost_at = optional_time(st.get(), 8);
        e.ended_at = optional_time(st.get(), 9);
        // An outcome this panel does not know (a newer one wrote it) reads as still open.
        e.outcome = outcome_from_name(sqlite::column_text(st.get(), 10)).value_or(JournalOutcome::Pending);
        list.entries.push_back(std::move(e));
    }
    if (rc != SQLITE_DONE)
        list.error = db.error_from(rc).text;
    return list;
}

// Runs one prepared statement with its parameters bound by `bind`.
template <typename Bind>
DbError run(Connection& db, const char* sql, Bind&& bind)
{
    Statement st(db.get(), sql);
    if (st.prepared() != SQLITE_OK)
        return db.error_from(st.prepared());
    bind(st.get());
    const int rc = sqlite3_step(st.get());
    return rc == SQLITE_DONE ? DbError {} : db.error_from(rc, "cannot write the change journal");
}

void bind_time(sqlite3_stmt* st, int index, const platform::LocalTime& t)
{
    const std::string text = sqlite::time_text(t);
    // SQLITE_TRANSIENT makes SQLite copy the text, because `text` is destroyed when bind_time
    // returns, before the statement steps.
    sqlite3_bind_text(st, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// A change that is a command the board carries out and never echoes: a
// one-shot row, or SAVE SETTINGS / RESTORE SETTINGS, which set only the
// command bits of user_settings.
bool is_command(const link::JournalEvent& e)
{
    if (link::kParameterRows[e.row].one_shot())
        return true;
    constexpr std::uint8_t bits = link::kUserSettingsCommandBits;
    // user_settings is a command only when the new value sets at least one command bit and differs
    // from before in command bits alone. A change that also flips any other bit is journaled as an
    // ordinary change.
    return e.row == link::row::user_settings && (e.value[0] & bits) != 0 && ((e.value[0] ^ e.before[0]) & ~bits) == 0;
}

// Applies one event; `open` is what is open, updated as the event says.
DbError apply_event(Connection& db, const link::JournalEvent& e, OpenEntries& open)
{
    using link::JournalEventKind;
    // Checks the row before it indexes kParameterRows and the open arrays. LinkLost carries no
    // row, so it skips the check.
    if (e.kind != JournalEventKind::LinkLost && e.row >= link::kParameterRowCount)
        return {}; // not a row of this panel's table: nothing to say about it
    // A reference into the map, so assignments to entry below update the open state. LinkLost
    // binds slot 0 only to make the reference valid and never uses it.
    std::int64_t& entry = open.id[e.kind == JournalEventKind::LinkLost ? 0 : e.row];

    switch (e.kind) {
    case JournalEventKind::Requested: {
        // A new request for a row that already has an open entry ends that entry as superseded at
        // the new request's time, then inserts the new one.
        if (entry != 0) {
            DbError error = run(db, "UPDATE change_journal SET outcome = 'superseded', ended_at = ? WHERE id = ?", [&](sqlite3_stmt* st) {
                bind_time(st, 1, e.at);
                sqlite3_bind_int64(st, 2, entry);
            });
            if (error.failed())
                return error;
        }
        const link::ParameterRow& row = link::kParameterRows[e.row];
        // Both blobs take this count, so no more bytes are bound than the value array holds.
        const int count = std::min<int>(e.count, static_cast<int>(e.value.size()));
        const bool command = is_command(e);
        // Asked for while the link is lost: as the changes it found on
        // their way, it waits for the link with the time it was lost. A
        // command is only ever sent.
        const bool lost = e.link_down && !command;
        DbError error = run(db,
            "INSERT INTO change_journal (parameter_id, parameter, before, requested, requested_at, link_lost_at, outcome) VALUES (?, ?, ?, ?, ?, ?, ?)",
            [&](sqlite3_stmt* st) {
                sqlite3_bind_int(st, 1, row.id);
                sqlite3_bind_text(st, 2, row.name.data(), static_cast<int>(row.name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_blob(st, 3, e.before.data(), count, SQLITE_TRANSIENT);
                sqlite3_bind_blob(st, 4, e.value.data(), count, SQLITE_TRANSIENT);
                bind_time(st, 5, e.at);
                // Parameter 6 stays unbound, and so NULL, for an entry asked while the link is up.
                // Otherwise it takes the first loss time seen, or the request's own time if none
                // is known.
                if (lost)
                    bind_time(st, 6, open.link_lost_at.value_or(e.at));
                sqlite3_bind_text(st, 7, lost ? "unconfirmed" : "pending", -1, SQLITE_STATIC);
            });
        if (error.failed())
            return error;
        // The new row id becomes the row's open entry, and the command flag decides how Sent
        // treats it.
        entry = sqlite3_last_insert_rowid(db.get());
        open.command[e.row] = command;
        return {};
    }
    case JournalEventKind::Sent: {
        if (entry == 0)
            return {};
        // A command closes on its first send with outcome 'sent', since the board never echoes it.
        // Other changes stay open for a Confirmed event. COALESCE keeps the first send's time
        // across resends.
        const bool once = open.command[e.row];
        DbError error = run(db,
            once ? "UPDATE change_journal SET first_sent_at = COALESCE(first_sent_at, ?), outcome = 'sent' WHERE id = ?"
                 : "UPDATE change_journal SET first_sent_at = COALESCE(first_sent_at, ?) WHERE id = ?",
            [&](sqlite3_stmt* st) {
                bind_time(st, 1, e.at);
                sqlite3_bind_int64(st, 2, entry);
            });
        if (!error.failed() && once)
            entry = 0;
        return error;
    }
    case JournalEventKind::Confirmed: {
        if (entry == 0)
            return {};
        DbError error = run(db, "UPDATE change_journal SET outcome = 'confirmed', confirmed_at = ? WHERE id = ?", [&](sqlite3_stmt* st) {
            bind_time(st, 1, e.at);
            sqlite3_bind_int64(st, 2, entry);
        });
        // The row is freed in the map only after the write succeeded, so a failed write leaves the
        // entry open.
        if (!error.failed())
            entry = 0;
        return error;
    }
    case JournalEventKind::LinkLost:
        // Requests made later while the link is down take this time as their link_lost_at.
        open.link_lost_at = e.at;
        // Still open: the panel keeps sending them, so an echo after the
        // link is back still confirms them.
        for (std::int64_t id : open.id) {
            if (id == 0)
                continue;
            // Only pending entries change. An entry already unconfirmed keeps its outcome and its
            // earlier link_lost_at.
            DbError error = run(db,
                "UPDATE change_journal SET outcome = 'unconfirmed', link_lost_at = COALESCE(link_lost_at, ?) WHERE id = ? AND outcome = 'pending'",
                [&](sqlite3_stmt* st) {
                    bind_time(st, 1, e.at);
                    sqlite3_bind_int64(st, 2, id);
                });
            if (error.failed())
                return error;
        }
        return {};
    }
    return {};
}

// BEGIN IMMEDIATE takes the write lock at the start. If the work or the COMMIT fails, the
// transaction is rolled back and that first error is returned; the ROLLBACK's own result is
// ignored.
DbError in_transaction(Connection& db, const std::function<DbError()>& work)
{
    DbError error = db.exec("BEGIN IMMEDIATE");
    if (error.failed())
        return error;
    if ((error = work()).failed() || (error = db.exec("COMMIT")).failed())
        db.exec("ROLLBACK");
    return error;
}

// Writes each byte as two uppercase hex digits, separated by spaces: {1, 160, 255} gives "01 A0
// FF", and no bytes give "".
std::string hex_bytes(std::span<const std::uint8_t> bytes)
{
    std::string text;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        if (!text.empty())
            text += ' ';
        text += b;
    }
    return text;
}

}

std::string journal_time_text(const platform::LocalTime& t) { return sqlite::time_text(t); }

const char* outcome_name(JournalOutcome outcome)
{
    switch (outcome) {
    case JournalOutcome::Pending: return "pending";
    case JournalOutcome::Confirmed: return "confirmed";
    case JournalOutcome::Superseded: return "superseded";
    case JournalOutcome::Unconfirmed: return "unconfirmed";
    case JournalOutcome::Sent: return "sent";
    }
    // Reached only for a value outside the listed outcomes.
    return "pending";
}

// Decodes by the field's encoding only when the byte count equals the field size and parameter_id
// sits on an element boundary of the field; otherwise it falls back to hex. Bytes {0x34, 0x12}
// give 4660 as LE16 and 13330 as BE16, {0xFF, 0xFF} gives -1 as LE16Signed, and {5, 7} gives
// "5:07" as MinSec.
std::string journal_value_text(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes)
{
    using link::Encoding;
    const link::Field* field = link::field_at(parameter_id);
    if (!field || bytes.empty() || bytes.size() != field->size || (parameter_id - field->offset) % field->size != 0)
        return hex_bytes(bytes);
    const unsigned lo = bytes[0];
    const unsigned hi = bytes.size() > 1 ? bytes[1] : 0;
    // Two values up to 255 with a colon, or "0x" and two digits, fit well within 24 characters.
    char text[24];
    switch (field->encoding) {
    case Encoding::U8: return std::to_string(lo);
    case Encoding::Bits:
        if (bytes.size() != 1)
            break;
        std::snprintf(text, sizeof text, "0x%02X", lo);
        return text;
    case Encoding::LE16: return std::to_string(lo | hi << 8);
    case Encoding::LE16Signed: return std::to_string(static_cast<std::int16_t>(lo | hi << 8));
    case Encoding::BE16: return std::to_string(lo << 8 | hi);
    case Encoding::BE16Signed: return std::to_string(static_cast<std::int16_t>(lo << 8 | hi));
    case Encoding::MinSec:
        std::snprintf(text, sizeof text, "%u:%02u", lo, hi);
        return text;
    case Encoding::LE32:
    // LE32 and Raw, like a Bits value longer than one byte, are shown as hex.
    case Encoding::Raw: break;
    }
    return hex_bytes(bytes);
}

// The mark file's path is the journal's path plus "-closed". keep is raised to at least 1, and an
// empty log writes lines to stderr.
ChangeJournal::ChangeJournal(fs::path file, const platform::Clock& clock, Log log, std::size_t keep)
    : m_file(std::move(file))
    , m_closed_mark(m_file.string() + "-closed")
    , m_clock(clock)
    , m_log(std::move(log))
    , m_keep(std::max<std::size_t>(keep, 1))
{
    if (!m_log)
        m_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
}

ChangeJournal::ChangeJournal(const platform::PanelPaths& paths, const platform::Clock& clock, Log log, std::size_t keep)
    : ChangeJournal(paths.resolve(kPanelPath), clock, std::move(log), keep)
{
}

// Sends each line to the log and also to m_on_set_aside when one is set. The returned function
// captures this, so the journal must outlive it.
ChangeJournal::Log ChangeJournal::set_aside_log() const
{
    return [this](const std::string& line) {
        m_log(line);
        if (m_on_set_aside)
            m_on_set_aside(line);
    };
}

// Clears the in-memory map first, then gives every entry still open the outcome 'unconfirmed' and
// the current time as ended_at.
FileResult ChangeJournal::end_open_entries()
{
    m_open = {};
    const platform::LocalTime now = m_clock.local_time();
    return sqlite::with_store(m_file, kJournalKind, m_clock, set_aside_log(), [&](Connection& db) {
        return run(db,
            "UPDATE change_journal SET outcome = 'unconfirmed', ended_at = ? WHERE ended_at IS NULL AND outcome IN ('pending', 'unconfirmed')",
            [&](sqlite3_stmt* st) { bind_time(st, 1, now); });
    });
}

// Writes the empty mark only after the entries are ended. m_nothing_open becomes true only if the
// mark was written too; if ending fails, it keeps its old value.
FileResult ChangeJournal::end_run()
{
    FileResult r = end_open_entries();
    if (r.ok) {
        // Without the mark the next start opens the file: slower, never wrong.
        const FileResult marked = platform::replace_file(m_closed_mark, {});
        if (!marked.ok)
            m_log("change journal: " + marked.error);
        m_nothing_open = marked.ok;
    }
    return r;
}

// Syncs the folder after removing the mark, so the removal outlasts a power cut. A failure is only
// logged.
void ChangeJournal::take_closed_mark_away()
{
    std::error_code ec;
    const bool removed = fs::remove(m_closed_mark, ec);
    if (ec || (removed && !platform::sync_folder(m_closed_mark.parent_path())))
        m_log("change journal: cannot remove " + m_closed_mark.string() + (ec ? ": " + ec.message() : std::string())
            + "; entries left open by a power cut may stay open");
}

// Nothing needs ending when there is no journal file or the mark is present. Otherwise the last
// run may have stopped with entries open, so they are ended now.
FileResult ChangeJournal::open_run()
{
    m_open = {};
    std::error_code ec;
    m_nothing_open = !fs::exists(m_file, ec) || fs::exists(m_closed_mark, ec);
    return m_nothing_open ? FileResult::done() : end_run();
}

// Skips the write when nothing was applied since the last end.
FileResult ChangeJournal::close_run() { return m_nothing_open ? FileResult::done() : end_run(); }

FileResult ChangeJournal::apply(std::span<const link::JournalEvent> events)
{
    if (events.empty())
        return FileResult::done();
    // Gone before an entry can be left open, so that a power cut from here
    // on makes the next start end them.
    if (m_nothing_open) {
        take_closed_mark_away();
        m_nothing_open = false;
    }
    OpenEntries open = m_open;
    const FileResult r = sqlite::with_store(m_file, kJournalKind, m_clock, set_aside_log(), [&](Connection& db) {
        // Each run of the callback starts again from m_open, so an attempt whose transaction
        // rolled back leaves nothing behind in the map.
        open = m_open;
        return in_transaction(db, [&]() -> DbError {
            bool inserted = false;
            for (const link::JournalEvent& e : events) {
                if (DbError error = apply_event(db, e, open); error.failed())
                    return error;
                inserted |= e.kind == link::JournalEventKind::Requested;
            }
            // Only a Requested event inserts a row, so the table is trimmed only then.
            if (!inserted)
                return {};
            // Ids only grow, so the newest entries are the highest ones.
            return run(db, "DELETE FROM change_journal WHERE id <= (SELECT max(id) FROM change_journal) - ?",
                [&](sqlite3_stmt* st) { sqlite3_bind_int64(st, 1, static_cast<sqlite3_int64>(m_keep)); });
        });
    });
    // The map takes the batch's changes only when the store write succeeded.
    if (r.ok)
        m_open = open;
    return r;
}

// A missing file gives an empty list with no error. Otherwise it returns up to limit entries,
// newest first.
JournalList ChangeJournal::newest(std::size_t limit) const
{
    std::error_code ec;
    if (!fs::exists(m_file, ec))
        return {};
    sqlite::ReadOnlyOpen opened;
    sqlite::open_read_only(m_file, kJournalKind, opened);
    if (!opened.db)
        return { {}, opened.error };
    return read_entries(*opened.db, std::string("SELECT ") + kColumns + " FROM change_journal ORDER BY id DESC LIMIT " + std::to_string(limit));
}

// Reads the whole file oldest first. An open failure gives an empty list with the error text.
JournalList read_journal_file(const fs::path& file)
{
    sqlite::ReadOnlyOpen opened;
    sqlite::open_read_only(file, kJournalKind, opened);
    if (!opened.db)
        return { {}, opened.error };
    return read_entries(*opened.db, std::string("SELECT ") + kColumns + " FROM change_journal ORDER BY id");
}

// Calls row once per entry in id order and stops early, returning an empty string, when row
// returns false. It returns the error text on failure. The same StoredJournalRow is reused across
// entries.
std::string visit_journal_file(const fs::path& file, const std::function<bool(const StoredJournalRow&)>& row)
{
    sqlite::ReadOnlyOpen opened;
    sqlite::open_read_only(file, kJournalKind, opened);
    if (!opened.db)
        return opened.error;
    Statement st(opened.db->get(), std::string("SELECT ") + kColumns + " FROM change_journal ORDER BY id");
    if (st.prepared() != SQLITE_OK)
        return opened.db->error_from(st.prepared()).text;
    StoredJournalRow r;
    // NULL is a time not yet reached; any other text that is no time is counted.
    auto time = [&](int column) -> std::optional<platform::LocalTime> {
        if (sqlite3_column_type(st.get(), column) == SQLITE_NULL)
            return std::nullopt;
        std::optional<platform::LocalTime> t = sqlite::read_time_text(sqlite3_column_text(st.get(), column));
        r.unreadable_times += t ? 0 : 1;
        return t;
    };
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        // The count of unreadable times is per row, so it is reset before the time columns are
        // read.
        r.unreadable_times = 0;
        // Read as a 64-bit column value, not cut to 16 bits as read_entries does.
        r.parameter_id = sqlite3_column_int64(st.get(), 1);
        r.parameter = sqlite::column_text(st.get(), 2);
        r.before = blob(st.get(), 3);
        r.requested = blob(st.get(), 4);
        r.requested_at = time(5);
        r.first_sent_at = time(6);
        r.confirmed_at = time(7);
        r.link_lost_at = time(8);
        r.ended_at = time(9);
        r.outcome = outcome_from_name(sqlite::column_text(st.get(), 10)).value_or(JournalOutcome::Pending);
        if (!row(r))
            return {};
    }
    return rc == SQLITE_DONE ? std::string() : opened.db->error_from(rc).text;
}

}
