/*
 * Maps between kinds and what file names and messages say of them. kind_by_name guesses a kind
 * from a file's name. kind_title and where_on_panel give the words run_export uses when refusing,
 * and is_sqlite_file tells a database from a text copy by its first bytes.
 */
#include "export/file_kind.h"

#include "logging/long_term_log.h"
#include "logging/rolling_log.h"
#include "platform/panel_paths.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <string_view>

namespace halcyr::exporter {

using platform::starts_with_ignoring_case;

std::optional<Kind> kind_by_name(const std::filesystem::path& file)
{
    const std::string name = file.filename().string();
    // Rolling log names are tried first, through rolling_name_time with each rolling log's prefix.
    // A name that matches nothing here says no kind, and run_export lets such a file through as
    // the asked kind.
    if (logging::rolling_name_time(name, logging::kShortTermLog.prefix))
        return Kind::ShortTerm;
    if (logging::rolling_name_time(name, logging::kGraphLog.prefix))
        return Kind::Graph;
    if (starts_with_ignoring_case(name, logging::LongTermLog::kCopyPrefix))
        return Kind::LongTerm;
    // Both the database and its text copy name the history, and case is ignored, so
    // "shutdownhistorydb.bak" counts.
    if (starts_with_ignoring_case(name, "ShutdownHistoryDB") || starts_with_ignoring_case(name, "DryerShutdownHistory"))
        return Kind::History;
    if (starts_with_ignoring_case(name, "ChangeJournalDB"))
        return Kind::Journal;
    return std::nullopt;
}

const char* kind_title(Kind kind)
{
    switch (kind) {
    case Kind::History: return "shutdown history";
    case Kind::LongTerm: return "long-term data log";
    case Kind::ShortTerm: return "short-term data log";
    case Kind::Graph: return "graph data log";
    case Kind::Journal: return "change journal";
    }
    return "?";
}

const char* where_on_panel(Kind kind)
{
    switch (kind) {
    case Kind::History: return warnings::HistoryStore::kPanelPath;
    case Kind::LongTerm: return logging::LongTermLog::kPanelPath;
    case Kind::ShortTerm: return logging::kShortTermLog.folder;
    case Kind::Graph: return logging::kGraphLog.folder;
    case Kind::Journal: return warnings::ChangeJournal::kPanelPath;
    }
    return "";
}

bool is_sqlite_file(const InputFile& file)
{
    // Sixteen bytes including the final NUL; a file shorter than that is not taken as a database.
    constexpr std::string_view kSqliteMagic { "SQLite format 3\0", 16 };
    char head[16] = {};
    std::optional<std::size_t> got = file.read_at(0, head, sizeof head);
    return got && *got == sizeof head && std::string_view(head, sizeof head) == kSqliteMagic;
}

}
