#pragma once

#include "logging/record_file.h"
#include "logging/records.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::logging {

// Where a rolling log lives and when its files are full.
struct RollingLogKind {
    const char* folder;    // panel path
    const char* prefix;    // file name before the time stamp
    std::uint64_t full_size;
    const char* name;      // for messages
};

inline constexpr RollingLogKind kShortTermLog { "\\Hard Disk\\ShortTermDataLog", "DATA_LOG_24HR", 2592, "short-term data log" };
inline constexpr RollingLogKind kGraphLog { "\\Hard Disk\\GraphDataLog", "GRAPH_DATA_LOG_24HR", 155520, "graph data log" };

// The status chart counts at most this many short-term records.
constexpr std::size_t kShortTermRecordsAvailableLimit = 144;

// One file of a rolling log, as found on disk.
struct LogFile {
    std::filesystem::path path;
    platform::LocalTime named_time; // the time stamp in its name
    std::int64_t modified_ns = 0;
    std::uint64_t size = 0;
    std::uint64_t records() const { return size / kSampleRecordSize; }
};

// `prefix` + "yy_MM_dd_HH_mm_ss.DAT" (letter case aside): the time in the
// name, or nullopt for any other name.
std::optional<platform::LocalTime> rolling_name_time(std::string_view file_name, std::string_view prefix);

// The short-term or the graph data log: 18-byte records in files named
// after the moment each was started. Records go to the newest file until
// it is full (at its size or past it); then a new file starts, and only the
// two newest files are kept. A file's age is the time in its name, then its
// modification time: Linux keeps no creation time and directory order is
// arbitrary. A new file never takes the name of an existing one and is
// named later than every file there, even after the clock was set back a
// little. A file named more than a week ahead of the clock was named from a
// clock set ahead and set right since: it counts as older than the others,
// records no longer go to it, and a new file is named from the clock, so
// that one wrong setting does not name every file after it in the future.
// Reads never delete.
class RollingLog {
public:
    RollingLog(const platform::PanelPaths& paths, const RollingLogKind& kind, const platform::Clock& clock);
    RollingLog(std::filesystem::path folder, const RollingLogKind& kind, const platform::Clock& clock);

    struct Appended {
        platform::FileResult result;
        std::filesystem::path file;    // written to
        bool started_file = false;
        std::vector<std::filesystem::path> removed; // older files beyond the newest two
        std::vector<std::string> left_alone;        // "X is a named pipe": entries named as log files that are not
    };
    Appended append(const SampleBytes& record);

    // Every file of this log in the folder, oldest first. Only regular
    // files count (a link is not followed); `strangers` gets a few words on
    // each other entry that has a log file's name.
    std::vector<LogFile> files(std::vector<std::string>* strangers = nullptr) const;

    // Whole records in the two newest files.
    std::uint64_t record_count() const;

    struct Records {
        std::vector<SampleBytes> records; // oldest first
        std::string error;                // a file could not be opened or read
        bool ok() const { return error.empty(); }
    };
    // Up to `count` consecutive records, oldest first, the last of them
    // `skip` records before the newest (skip 0 ends with the newest), read
    // from the two newest files as if they were one. A window reaching past
    // the oldest record starts at the oldest and holds up to `count`.
    Records read(std::size_t count, std::size_t skip) const;
    // The same over files found before (files() or part of it): a reader
    // that looked at the files to see whether anything changed reads
    // exactly what it looked at.
    static Records read(std::span<const LogFile> found, std::size_t count, std::size_t skip);

    // The two newest of `found` (oldest first): the files records are read from.
    static std::span<const LogFile> readable(std::span<const LogFile> found);

    // CLEAR TABLE: deletes every file of this log.
    platform::FileResult delete_all();

    const std::filesystem::path& folder() const { return m_folder; }
    const RollingLogKind& kind() const { return m_kind; }

private:
    std::filesystem::path new_file_path(const std::vector<LogFile>& existing) const;

    std::filesystem::path m_folder;
    RollingLogKind m_kind;
    const platform::Clock& m_clock;
};

// The files of a rolling log for a reader that looks every second. Listing
// the folder and reading a file's size take a dozen system calls; this
// lists again only when a stat of the folder (a file added, removed or
// renamed, by this program or another) or of the two newest files (written
// to) tells that something changed. A time stamp read less than
// kSettleSeconds after it was set is not relied on: a second change within
// the file system's time stamp resolution would leave it as it was, so the
// folder is listed again until the stamps have settled.
class LogFilesWatch {
public:
    static constexpr std::int64_t kSettleSeconds = 3;

    explicit LogFilesWatch(const RollingLog& log);

    // The log's files as they are now, oldest first (as RollingLog::files()).
    const std::vector<LogFile>& files();
    // Moves on whenever files() looks again because the files may have
    // changed: what was read from them at one generation holds until the next.
    std::uint64_t generation() const { return m_generation; }

private:
    struct FolderStamp {
        bool exists = false;
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t modified_ns = 0;
        bool operator==(const FolderStamp&) const = default;
    };
    FolderStamp folder_stamp() const;
    // Whether the files last found are still as they were, each by one stat.
    bool files_unchanged() const;

    const RollingLog& m_log;
    bool m_listed = false;
    bool m_settled = false;
    FolderStamp m_folder;
    std::vector<LogFile> m_files;
    std::uint64_t m_generation = 0;
};

}
