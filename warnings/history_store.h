#pragma once

#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
// file, works in one transaction with synchronous=FULL and closes it again,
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
    static constexpr const char* kExportPanelPath = "\\Hard Disk2\\DryerShutdownHistory.txt";

    // `log` gets one line per event worth telling; standard error when empty.
    HistoryStore(std::filesystem::path file, const platform::Clock& clock, Log log = {});
    // The store at the panel's path under this root.
    HistoryStore(const platform::PanelPaths& paths, const platform::Clock& clock, Log log = {});

    // Start-up: makes the file and its table when there is no file. A file
    // already there is checked (and one that is not a history moved aside)
    // when it is first used, so that a start does not open it.
    platform::FileResult create();

    // The intake's warning, with the text and node name of the warning table
    // and the clock's time.
    platform::FileResult record_warning(unsigned node_id, unsigned warning_id);
    // Entries as given, all in one transaction.
    platform::FileResult record(std::span<const HistoryEntry> entries);

    HistoryList list(HistoryOrder order) const;

    // Deletes every row in one transaction; the file stays.
    platform::FileResult clear();

    // Writes the history oldest first as the semicolon text file, replacing
    // `file` whole (temporary file, sync, rename).
    HistoryExport export_to(const std::filesystem::path& file) const;

    const std::filesystem::path& file() const { return m_file; }

private:
    std::filesystem::path m_file;
    const platform::Clock& m_clock;
    Log m_log;
};

// Reads a history file without changing it, for halcyr-export: a missing
// file, one that is not a history database, or a failed read gives an error.
HistoryList read_history_file(const std::filesystem::path& file, HistoryOrder order);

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
