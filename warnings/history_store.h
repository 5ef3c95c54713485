#pragma once

#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace halcyr::warnings {

// The shutdown history lists in three orders, all ascending; rows that tie
// keep the order they were recorded in.
enum class HistoryOrder : int {
    ByWarning = 0,  // text, node name, time
    ByNodeName = 1, // node name, text, time
    ByTime = 2,     // time, text, node name: oldest first
};

struct HistoryEntry {
    std::string text;      // "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED"
    std::string node_name; // "MAIN I/O"
    platform::LocalTime time; // the panel's local time, taken as it was
    std::uint8_t node_id = 0;
    std::uint8_t warning_id = 0;
    bool operator==(const HistoryEntry&) const = default;
};

// The whole history in one order, read until the query ends; error is empty
// when the read went through.
struct HistoryList {
    std::vector<HistoryEntry> entries;
    std::string error;
    bool ok() const { return error.empty(); }
};

// The history in one order as it stood when it was read: the rows' ids in
// that order, held (8 bytes a row), and the rows themselves read a window
// at a time, as a list shows them. It keeps its read-only connection (and
// any private copy it reads) until it goes.
class HistoryRows {
public:
    HistoryRows();
    ~HistoryRows();
    HistoryRows(HistoryRows&&) noexcept;
    HistoryRows& operator=(HistoryRows&&) noexcept;

    std::size_t size() const { return m_ids.size(); }
    // Empty when the history could be read.
    const std::string& error() const { return m_error; }
    bool ok() const { return m_error.empty(); }

    // Rows first .. first + count - 1 of the order, fewer at its end. A row
    // gone since the order was read (cleared, or dropped as the oldest)
    // comes back with no text.
    std::vector<HistoryEntry> window(std::size_t first, std::size_t count);

    struct Source;

private:
    friend HistoryRows read_history_rows(const std::filesystem::path& file, HistoryOrder order);
    std::unique_ptr<Source> m_source;
    std::vector<std::int64_t> m_ids;
    std::string m_error;
};

struct HistoryExport {
    platform::FileResult result;
    std::size_t lines = 0;
};

// The date and time of a history row in English whatever the locale:
// "Mar 05, 2007" and "3:07 PM".
std::string history_date(const platform::LocalTime& t);
std::string history_time(const platform::LocalTime& t);
// One line of the exported text file, line feed included:
// "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\n".
std::string history_export_line(const HistoryEntry& entry);

// The shutdown history: one SQLite database file. Every operation opens the
// file, works in one transaction with synchronous=EXTRA and closes it again,
// so no handle stays open between operations and a power cut loses at most
// the warning being written. Any thread may call any operation; each opens
// its own connection and waits for a writer of another one.
//
// A file at the path that is not a history database (another file, a
// damaged one, some other database) is moved aside with the time in its
// name, one line is logged, and a new history starts; nothing is deleted.
class HistoryStore {
public:
    using Log = std::function<void(const std::string&)>;

    static constexpr const char* kPanelPath = "\\Hard Disk\\ShutdownHistoryDB";
    // The newest warnings kept; recording one more drops the oldest.
    static constexpr std::size_t kKeep = 100000;
    static constexpr const char* kExportPanelPath = "\\Hard Disk2\\DryerShutdownHistory.txt";

    // `log` gets one line per event worth telling; standard error when empty.
    HistoryStore(std::filesystem::path file, const platform::Clock& clock, Log log = {}, std::size_t keep = kKeep);
    // The store at the panel's path under this root.
    HistoryStore(const platform::PanelPaths& paths, const platform::Clock& clock, Log log = {}, std::size_t keep = kKeep);

    // Start-up: makes the file and its table when there is no file. A file
    // already there is checked (and one that is not a history moved aside)
    // when it is first used, so that a start does not open it.
    platform::FileResult create();

    // The intake's warning, with the text and node name of the warning table
    // and the clock's time.
    platform::FileResult record_warning(unsigned node_id, unsigned warning_id);
    // Entries as given, all in one transaction.
    platform::FileResult record(std::span<const HistoryEntry> entries);
    // A row in place of `count` new warnings that were never handed over
    // to be recorded (the panel was too busy to take them), so that the
    // history shows the gap.
    platform::FileResult record_lost_warnings(std::uint32_t count);

    // The whole history in `order`, and the same as rows read a window at a
    // time. A store its last write left unfinished is rolled back first, or,
    // where the panel may not write (a read-only root), read from a private
    // copy; a history that still cannot be read gives the reason.
    HistoryList list(HistoryOrder order) const;
    HistoryRows rows(HistoryOrder order) const;

    // Deletes every row in one transaction; the file stays.
    platform::FileResult clear();

    // Writes the history oldest first as the semicolon text file, replacing
    // `file` whole (temporary file, sync, rename).
    HistoryExport export_to(const std::filesystem::path& file) const;

    const std::filesystem::path& file() const { return m_file; }

private:
    // Checks the file and rolls back a write that was cut off, where it may.
    void prepare_to_read() const;

    std::filesystem::path m_file;
    const platform::Clock& m_clock;
    Log m_log;
    std::size_t m_keep;
};

// Reads a history file without changing it, for halcyr-export: a missing
// file, one that is not a history database, or a failed read gives an error.
HistoryList read_history_file(const std::filesystem::path& file, HistoryOrder order);
HistoryRows read_history_rows(const std::filesystem::path& file, HistoryOrder order);

// The text of the row that stands for `count` warnings never recorded.
std::string lost_warnings_text(std::uint32_t count);

// A row as it is stored, for a reader that must not bend what it cannot
// read (halcyr-export): ids at their stored size, no time for a text that
// is none.
struct StoredHistoryRow {
    std::string text;
    std::string node_name;
    std::optional<platform::LocalTime> time;
    std::int64_t node_id = 0;
    std::int64_t warning_id = 0;
};
// Hands `row` each row of a history file, oldest first, one at a time,
// until it returns false; the error as read_history_file's.
std::string visit_history_file(const std::filesystem::path& file, const std::function<bool(const StoredHistoryRow&)>& row);

// A number that changes with every write to the history file (SQLite's
// file change counter), so a reader can tell the file has not changed since
// it last read it; nothing for a file that is missing or no database.
std::optional<std::uint32_t> history_file_version(const std::filesystem::path& file);

}
