#pragma once

#include "link/change_journal.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::warnings {

// How a requested change ended, or that it has not yet.
enum class JournalOutcome : std::uint8_t {
    Pending,     // on its way: the board has not echoed it yet
    Confirmed,   // the board's echo ended it
    Superseded,  // a later change of the same parameter replaced it before the echo
    Unconfirmed, // the link was lost, or the panel stopped, before the echo
    Sent,        // a command sent once; the board never echoes it
};

const char* outcome_name(JournalOutcome outcome); // "pending", "confirmed", ...

struct JournalEntry {
    std::int64_t id = 0; // grows with every entry
    std::uint16_t parameter_id = 0;
    std::string parameter; // the parameter table's name: "plenum_1_setpoint"
    std::vector<std::uint8_t> before;    // the bytes the board reported when it was requested
    std::vector<std::uint8_t> requested; // the bytes asked for
    platform::LocalTime requested_at;
    std::optional<platform::LocalTime> first_sent_at; // first frame that carried it
    std::optional<platform::LocalTime> confirmed_at;  // the echo
    std::optional<platform::LocalTime> link_lost_at;  // the link was lost while it was on its way
    std::optional<platform::LocalTime> ended_at;      // superseded, or the panel stopped, at this time
    JournalOutcome outcome = JournalOutcome::Pending;
    bool operator==(const JournalEntry&) const = default;
};

struct JournalList {
    std::vector<JournalEntry> entries;
    std::string error;
    bool ok() const { return error.empty(); }
};

// 'YYYY-MM-DD HH:MM:SS', as the journal stores and exports times.
std::string journal_time_text(const platform::LocalTime& t);

// The value of a parameter's bytes in the board's own units, read by the
// status field that holds them: "190" (whole degrees F), "155" (tenths),
// "2:05" (minutes and seconds), "0x80" (flags); bytes that are not one
// whole field come as hex bytes, "01 02 03 04".
std::string journal_value_text(std::uint16_t parameter_id, std::span<const std::uint8_t> bytes);

// What the journal writer knows of this run: the entry still open for each
// parameter row (0 for none), whether it is a command that ends once sent,
// and when the link was last lost.
struct OpenEntries {
    std::array<std::int64_t, link::kParameterRowCount> id {};
    std::array<bool, link::kParameterRowCount> command {};
    std::optional<platform::LocalTime> link_lost_at;
};

// The change journal: every change the panel requests, when it first went
// out and how it ended. One SQLite file beside the shutdown history, kept
// in the same way (one connection and one transaction per operation,
// synchronous=EXTRA, a file that is not ours moved aside), holding the
// newest `keep` entries.
//
// One thread applies events (the journal writer); it keeps which entry of
// this run is still open for each parameter row. Reading is for anyone.
class ChangeJournal {
public:
    using Log = std::function<void(const std::string&)>;

    static constexpr const char* kPanelPath = "\\Hard Disk\\ChangeJournalDB";
    static constexpr std::size_t kKeep = 100000;

    ChangeJournal(std::filesystem::path file, const platform::Clock& clock, Log log = {}, std::size_t keep = kKeep);
    ChangeJournal(const platform::PanelPaths& paths, const platform::Clock& clock, Log log = {}, std::size_t keep = kKeep);

    // Start and end of a run: makes the file when missing, and entries a
    // run left open (the panel stopped, or lost power, before their echo)
    // end as never confirmed, at this moment.
    //
    // A run that has ended every entry leaves a mark beside the file (its
    // name with "-closed"), taken away before anything is written again. A
    // start that finds the mark, or no file, knows no entry was left open
    // and opens nothing, nor does the end of a run that wrote nothing; the
    // file is made by the first write.
    platform::FileResult open_run();
    platform::FileResult close_run();

    // Events in the order the link made them, in one transaction. On
    // failure nothing of them is stored.
    platform::FileResult apply(std::span<const link::JournalEvent> events);

    // The newest `limit` entries, newest first.
    JournalList newest(std::size_t limit) const;

    const std::filesystem::path& file() const { return m_file; }

    // Also told, after the log line, when the file could not be read and
    // was set aside for a new one (the operator's notice).
    void on_set_aside(Log tell) { m_on_set_aside = std::move(tell); }

private:
    // The log of an operation on the store: only moves aside reach it.
    Log set_aside_log() const;

    platform::FileResult end_open_entries();
    platform::FileResult end_run();
    void take_closed_mark_away();

    std::filesystem::path m_file;
    std::filesystem::path m_closed_mark;
    // No entry is open, and nothing has been written since that was known.
    bool m_nothing_open = false;
    const platform::Clock& m_clock;
    Log m_log;
    Log m_on_set_aside;
    std::size_t m_keep;
    OpenEntries m_open;
};

// Reads a journal file without changing it, oldest entry first, for
// halcyr-export: a missing file, one that is not a journal, or a failed
// read gives an error.
JournalList read_journal_file(const std::filesystem::path& file);

// An entry as it is stored, for a reader that must not bend what it cannot
// read (halcyr-export): the id at its stored size, no time for a text that
// is none (counted in unreadable_times).
struct StoredJournalRow {
    std::int64_t parameter_id = 0;
    std::string parameter;
    std::vector<std::uint8_t> before;
    std::vector<std::uint8_t> requested;
    std::optional<platform::LocalTime> requested_at;
    std::optional<platform::LocalTime> first_sent_at;
    std::optional<platform::LocalTime> confirmed_at;
    std::optional<platform::LocalTime> link_lost_at;
    std::optional<platform::LocalTime> ended_at;
    int unreadable_times = 0;
    JournalOutcome outcome = JournalOutcome::Pending;
};
// Hands `row` each entry of a journal file, oldest first, one at a time,
// until it returns false; the error as read_journal_file's.
std::string visit_journal_file(const std::filesystem::path& file, const std::function<bool(const StoredJournalRow&)>& row);

}
