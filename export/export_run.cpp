#include "export/export_run.h"

#include "export/table_writer.h"
#include "logging/long_term_log.h"
#include "logging/record_file.h"
#include "logging/records.h"
#include "logging/rolling_log.h"
#include "platform/clock.h"
#include "platform/durable_file.h"
#include "platform/panel_paths.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"
#include "warnings/warning_table.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/stat.h>

namespace halcyr::exporter {

namespace fs = std::filesystem;
using platform::LocalTime;
using platform::starts_with_ignoring_case;

namespace {

constexpr std::uint64_t kLargestLogFile = 16 * 1024 * 1024;     // a long-term log is 5 MiB at most
constexpr std::uint64_t kLargestHistoryText = 64 * 1024 * 1024;
constexpr std::string_view kSqliteMagic { "SQLite format 3\0", 16 };

struct HistoryRow {
    warnings::HistoryEntry entry;
    bool ids_known = true; // the text file keeps no ids; they come from the code in the text
};
struct DatedLongTerm {
    LocalTime when;
    logging::LongTermRecord record;
};
struct DatedSample {
    LocalTime when;
    logging::SampleRecord record;
};

struct Loaded {
    std::vector<HistoryRow> history;
    std::vector<warnings::JournalEntry> journal;
    std::vector<DatedLongTerm> long_term;
    std::vector<DatedSample> samples;
    std::size_t partial_records = 0;
};

// The kind a file's name says it holds, if it says.
std::optional<Kind> kind_by_name(const fs::path& file)
{
    const std::string name = file.filename().string();
    if (logging::rolling_name_time(name, logging::kShortTermLog.prefix))
        return Kind::ShortTerm;
    if (logging::rolling_name_time(name, logging::kGraphLog.prefix))
        return Kind::Graph;
    if (starts_with_ignoring_case(name, logging::LongTermLog::kCopyPrefix))
        return Kind::LongTerm;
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

std::optional<LocalTime> modification_time(const fs::path& file)
{
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0)
        return std::nullopt;
    std::tm tm {};
    localtime_r(&st.st_mtime, &tm);
    return LocalTime { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
}

// The time stamp after `prefix` in names like LongTermDataLog07_03_05_15_07_42.DAT.
std::optional<LocalTime> stamp_after(const fs::path& file, std::string_view prefix)
{
    return logging::rolling_name_time(file.filename().string(), prefix);
}

std::optional<std::string> read_whole(const fs::path& file, std::uint64_t limit, std::string& error)
{
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
        error = fs::exists(file, ec) ? "not a file" : "no such file";
        return std::nullopt;
    }
    if (fs::file_size(file, ec) > limit) {
        error = "too large to be one";
        return std::nullopt;
    }
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || !in.is_open()) {
        error = "cannot be read";
        return std::nullopt;
    }
    return bytes;
}

int tod_seconds(int hour, int minute, int second) { return hour * 3600 + minute * 60 + second; }

// ---------------------------------------------------------------------------
// History

std::optional<int> parse_number(std::string_view text)
{
    if (text.empty() || text.size() > 6)
        return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// "Mar 05, 2007" and "3:07 PM", as the panel writes them.
std::optional<LocalTime> parse_history_date_time(std::string_view date, std::string_view time)
{
    static constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };
    if (date.size() < 10 || date[3] != ' ' || date.substr(6, 2) != ", ")
        return std::nullopt;
    LocalTime t;
    t.month = 0;
    for (std::size_t m = 0; m < kMonths.size(); ++m)
        if (date.substr(0, 3) == kMonths[m])
            t.month = static_cast<int>(m) + 1;
    std::optional<int> day = parse_number(date.substr(4, 2));
    std::optional<int> year = parse_number(date.substr(8));
    const std::size_t colon = time.find(':');
    const std::size_t blank = time.find(' ');
    if (t.month == 0 || !day || !year || colon == std::string_view::npos || blank != colon + 3)
        return std::nullopt;
    std::optional<int> hour = parse_number(time.substr(0, colon));
    std::optional<int> minute = parse_number(time.substr(colon + 1, 2));
    const std::string_view marker = time.substr(blank + 1);
    if (!hour || !minute || *hour < 1 || *hour > 12 || (marker != "AM" && marker != "PM"))
        return std::nullopt;
    t.day = *day;
    t.year = *year;
    t.hour = *hour % 12 + (marker == "PM" ? 12 : 0);
    t.minute = *minute;
    t.second = 0;
    if (!platform::valid_local_time(t))
        return std::nullopt;
    return t;
}

int hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Node and warning id from "0E05 - ..." at the start of a warning text.
bool ids_from_code(const std::string& text, warnings::HistoryEntry& e)
{
    if (text.size() < 4)
        return false;
    int d[4];
    for (int i = 0; i < 4; ++i)
        if ((d[i] = hex_digit(text[static_cast<std::size_t>(i)])) < 0)
            return false;
    if (text.size() > 4 && text.compare(4, 3, " - ") != 0)
        return false;
    e.node_id = static_cast<std::uint8_t>(d[0] * 16 + d[1]);
    e.warning_id = static_cast<std::uint8_t>(d[2] * 16 + d[3]);
    return true;
}

bool load_history_text(const fs::path& file, const std::string& bytes, Loaded& loaded, std::string& why)
{
    std::size_t line_number = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t end = bytes.find('\n', at);
        if (end == std::string::npos)
            end = bytes.size();
        std::string_view line(bytes.data() + at, end - at);
        at = end + 1;
        ++line_number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        // text;node;date;time; - the text is taken as the rest, from the right.
        std::array<std::size_t, 4> cut {};
        std::size_t from = line.size();
        bool ok = line.back() == ';';
        for (int i = 3; ok && i >= 0; --i) {
            std::size_t p = from == 0 ? std::string_view::npos : line.rfind(';', from - 1);
            ok = p != std::string_view::npos;
            if (ok) {
                cut[static_cast<std::size_t>(i)] = p;
                from = p;
            }
        }
        std::optional<LocalTime> when;
        if (ok)
            when = parse_history_date_time(line.substr(cut[1] + 1, cut[2] - cut[1] - 1), line.substr(cut[2] + 1, cut[3] - cut[2] - 1));
        if (!when) {
            why = file.string() + " is not a shutdown history: line " + std::to_string(line_number)
                + " is not \"WARNING;NODE;Mon dd, yyyy;h:mm AM;\"";
            return false;
        }
        HistoryRow row;
        row.entry.text = std::string(line.substr(0, cut[0]));
        row.entry.node_name = std::string(line.substr(cut[0] + 1, cut[1] - cut[0] - 1));
        row.entry.time = *when;
        row.ids_known = ids_from_code(row.entry.text, row.entry);
        loaded.history.push_back(std::move(row));
    }
    return true;
}

bool load_history(const fs::path& file, Loaded& loaded, std::string& why)
{
    std::string error;
    std::ifstream probe(file, std::ios::binary);
    char head[16] = {};
    probe.read(head, sizeof head);
    if (probe.gcount() == static_cast<std::streamsize>(sizeof head) && std::string_view(head, sizeof head) == kSqliteMagic) {
        warnings::HistoryList list = warnings::read_history_file(file, warnings::HistoryOrder::ByTime);
        if (!list.ok()) {
            why = list.error;
            return false;
        }
        for (warnings::HistoryEntry& e : list.entries)
            loaded.history.push_back({ std::move(e), true });
        return true;
    }
    std::optional<std::string> bytes = read_whole(file, kLargestHistoryText, error);
    if (!bytes) {
        why = file.string() + ": " + error;
        return false;
    }
    return load_history_text(file, *bytes, loaded, why);
}

// ---------------------------------------------------------------------------
// Data logs

// Reads a data log's whole records, refusing anything that cannot be one.
template<std::size_t Size, typename Decode>
bool load_records(const fs::path& file, Kind kind, Loaded& loaded, std::ostream& messages, std::string& why, Decode&& decode)
{
    std::string error;
    std::optional<std::string> bytes = read_whole(file, kLargestLogFile, error);
    if (!bytes) {
        why = file.string() + ": " + error + (error == "too large to be one" ? std::string(" ") + kind_title(kind) : "");
        return false;
    }
    if (bytes->starts_with(kSqliteMagic)) {
        why = file.string() + " is a database, not a " + kind_title(kind);
        return false;
    }
    const std::size_t whole = bytes->size() / Size;
    for (std::size_t i = 0; i < whole; ++i) {
        std::span<const std::uint8_t, Size> record(reinterpret_cast<const std::uint8_t*>(bytes->data()) + i * Size, Size);
        std::string reason;
        if (!decode(record, reason)) {
            why = file.string() + " is not a " + kind_title(kind) + ": record " + std::to_string(i + 1) + " (bytes " + std::to_string(i * Size)
                + " to " + std::to_string(i * Size + Size - 1) + "): " + reason;
            return false;
        }
    }
    if (const std::size_t torn = bytes->size() % Size; torn != 0) {
        ++loaded.partial_records;
        messages << file.string() << ": a partial last record (" << torn << " of " << Size << " bytes) was left out\n";
    }
    return true;
}

bool load_long_term(const fs::path& file, Loaded& loaded, std::ostream& messages, std::string& why)
{
    std::vector<logging::LongTermRecord> records;
    auto decode = [&](std::span<const std::uint8_t, logging::kLongTermRecordSize> bytes, std::string& reason) {
        std::optional<logging::LongTermRecord> r = logging::decode_long_term(bytes, &reason);
        if (r)
            records.push_back(*r);
        return r.has_value();
    };
    if (!load_records<logging::kLongTermRecordSize>(file, Kind::LongTerm, loaded, messages, why, decode))
        return false;

    std::optional<LocalTime> end = stamp_after(file, logging::LongTermLog::kCopyPrefix);
    if (!end)
        end = modification_time(file);
    if (!end) {
        why = file.string() + ": cannot read its modification time";
        return false;
    }
    // Count the days back from the end: the time of day going up, walking
    // back, means the day before.
    std::vector<DatedLongTerm> dated(records.size());
    std::int64_t day = platform::naive_seconds({ end->year, end->month, end->day, 0, 0, 0 });
    int later_tod = tod_seconds(end->hour, end->minute, end->second);
    for (std::size_t i = records.size(); i-- > 0;) {
        const logging::LongTermRecord& r = records[i];
        const int tod = tod_seconds(r.hour, r.minute, r.second);
        if (tod > later_tod)
            day -= 86400;
        later_tod = tod;
        dated[i] = { platform::from_naive_seconds(day + tod), r };
    }
    loaded.long_term.insert(loaded.long_term.end(), dated.begin(), dated.end());
    return true;
}

bool load_samples(const fs::path& file, Kind kind, Loaded& loaded, std::ostream& messages, std::string& why)
{
    std::vector<logging::SampleRecord> records;
    auto decode = [&](std::span<const std::uint8_t, logging::kSampleRecordSize> bytes, std::string& reason) {
        std::optional<logging::SampleRecord> r = logging::decode_sample(bytes, &reason);
        if (r)
            records.push_back(*r);
        return r.has_value();
    };
    if (!load_records<logging::kSampleRecordSize>(file, kind, loaded, messages, why, decode))
        return false;

    const logging::RollingLogKind& log = kind == Kind::Graph ? logging::kGraphLog : logging::kShortTermLog;
    std::optional<LocalTime> started = logging::rolling_name_time(file.filename().string(), log.prefix);
    std::optional<LocalTime> modified = started ? std::nullopt : modification_time(file);
    if (!started && !modified) {
        why = file.string() + ": cannot read its modification time";
        return false;
    }
    for (const logging::SampleRecord& r : records) {
        const int month_day = r.month * 100 + r.day;
        int year;
        if (started)
            year = started->year + (month_day < started->month * 100 + started->day ? 1 : 0);
        else
            year = modified->year - (month_day > modified->month * 100 + modified->day ? 1 : 0);
        loaded.samples.push_back({ LocalTime { year, r.month, r.day, r.hour, r.minute, r.second }, r });
    }
    return true;
}

bool load_journal(const fs::path& file, Loaded& loaded, std::string& why)
{
    warnings::JournalList list = warnings::read_journal_file(file);
    if (!list.ok()) {
        why = list.error;
        return false;
    }
    loaded.journal.insert(loaded.journal.end(), std::make_move_iterator(list.entries.begin()), std::make_move_iterator(list.entries.end()));
    return true;
}

bool load_file(Kind kind, const fs::path& file, Loaded& loaded, std::ostream& messages, std::string& why)
{
    if (std::optional<Kind> named = kind_by_name(file); named && *named != kind) {
        why = file.string() + " is named as a " + kind_title(*named) + ", not a " + kind_title(kind) + " (try: halcyr-export "
            + kind_name(*named) + ")";
        return false;
    }
    switch (kind) {
    case Kind::History: return load_history(file, loaded, why);
    case Kind::LongTerm: return load_long_term(file, loaded, messages, why);
    case Kind::ShortTerm:
    case Kind::Graph: return load_samples(file, kind, loaded, messages, why);
    case Kind::Journal: return load_journal(file, loaded, why);
    }
    return false;
}

// The files of this kind under a panel root, as the panel finds them.
std::vector<fs::path> files_under_root(Kind kind, const fs::path& root)
{
    platform::PanelPaths paths(root);
    platform::SystemClock clock;
    std::vector<fs::path> files;
    std::error_code ec;
    switch (kind) {
    case Kind::History:
        if (fs::exists(paths.resolve(warnings::HistoryStore::kPanelPath), ec))
            files.push_back(paths.resolve(warnings::HistoryStore::kPanelPath));
        break;
    case Kind::Journal:
        if (fs::exists(paths.resolve(warnings::ChangeJournal::kPanelPath), ec))
            files.push_back(paths.resolve(warnings::ChangeJournal::kPanelPath));
        break;
    case Kind::LongTerm:
        if (fs::exists(paths.resolve(logging::LongTermLog::kPanelPath), ec))
            files.push_back(paths.resolve(logging::LongTermLog::kPanelPath));
        break;
    case Kind::ShortTerm:
    case Kind::Graph:
        for (const logging::LogFile& f : logging::RollingLog(paths, kind == Kind::Graph ? logging::kGraphLog : logging::kShortTermLog, clock).files())
            files.push_back(f.path);
        break;
    }
    return files;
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

// ---------------------------------------------------------------------------
// Rows

std::string date_text(const LocalTime& t)
{
    char text[24];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
    return text;
}

std::string time_text(const LocalTime& t)
{
    char text[24];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

std::string bytes_text(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    char b[4];
    for (std::uint8_t v : bytes) {
        std::snprintf(b, sizeof b, "%02X", v);
        text += text.empty() ? "" : " ";
        text += b;
    }
    return text;
}

const std::vector<Column> kHistoryColumns {
    { "date", false }, { "time", false }, { "code", false }, { "node_id", true }, { "warning_id", true }, { "node_name", false }, { "warning_text", false },
};
const std::vector<Column> kJournalColumns {
    { "date", false }, { "time", false }, { "parameter_id", true }, { "parameter", false }, { "before", false }, { "requested", false },
    { "before_bytes", false }, { "requested_bytes", false }, { "first_sent_at", false }, { "confirmed_at", false }, { "link_lost_at", false },
    { "ended_at", false }, { "outcome", false },
};
const std::vector<Column> kLongTermColumns {
    { "date", false }, { "time", false }, { "dryer_grain_temp_F", true }, { "incoming_grain_temp_F", true }, { "incoming_moisture_pct", true },
    { "discharge_grain_temp_F", true }, { "discharge_moisture_pct", true }, { "meter_roll_speed_rpm", true }, { "printer_bin_number", true },
};
const std::vector<Column> kSampleColumns {
    { "date", false }, { "time", false }, { "dryer_grain_temp_F", true }, { "incoming_grain_temp_F", true }, { "incoming_moisture_pct", true },
    { "discharge_grain_temp_F", true }, { "discharge_moisture_pct", true }, { "meter_roll_output_pct", true },
};

void write_rows(Kind kind, const Loaded& loaded, TableWriter& writer)
{
    std::vector<std::string> cells;
    auto start = [&](const LocalTime& when) {
        cells.clear();
        cells.push_back(date_text(when));
        cells.push_back(time_text(when));
    };
    // The grain columns the long-term and sample records share.
    auto grain = [&](const auto& r) {
        cells.push_back(std::to_string(r.dryer_grain_temp));
        cells.push_back(tenths_text(r.incoming_grain_temp));
        cells.push_back(tenths_text(r.incoming_moisture));
        cells.push_back(tenths_text(r.discharge_grain_temp));
        cells.push_back(tenths_text(r.discharge_moisture));
    };
    switch (kind) {
    case Kind::History:
        for (const HistoryRow& row : loaded.history) {
            const warnings::HistoryEntry& e = row.entry;
            start(e.time);
            cells.push_back(row.ids_known ? warnings::warning_code(e.node_id, e.warning_id) : std::string());
            cells.push_back(row.ids_known ? std::to_string(e.node_id) : std::string());
            cells.push_back(row.ids_known ? std::to_string(e.warning_id) : std::string());
            cells.push_back(e.node_name);
            cells.push_back(e.text);
            writer.row(cells);
        }
        break;
    case Kind::Journal:
        for (const warnings::JournalEntry& e : loaded.journal) {
            start(e.requested_at);
            cells.push_back(std::to_string(e.parameter_id));
            cells.push_back(e.parameter);
            cells.push_back(warnings::journal_value_text(e.parameter_id, e.before));
            cells.push_back(warnings::journal_value_text(e.parameter_id, e.requested));
            cells.push_back(bytes_text(e.before));
            cells.push_back(bytes_text(e.requested));
            for (const std::optional<LocalTime>& t : { e.first_sent_at, e.confirmed_at, e.link_lost_at, e.ended_at })
                cells.push_back(t ? date_text(*t) + " " + time_text(*t) : std::string());
            cells.push_back(warnings::outcome_name(e.outcome));
            writer.row(cells);
        }
        break;
    case Kind::LongTerm:
        for (const DatedLongTerm& d : loaded.long_term) {
            const logging::LongTermRecord& r = d.record;
            start(d.when);
            grain(r);
            cells.push_back(tenths_text(r.meter_roll_speed));
            cells.push_back(std::to_string(r.printer_bin_number));
            writer.row(cells);
        }
        break;
    case Kind::ShortTerm:
    case Kind::Graph:
        for (const DatedSample& d : loaded.samples) {
            const logging::SampleRecord& r = d.record;
            start(d.when);
            grain(r);
            cells.push_back(std::to_string(r.mc_speed_value));
            writer.row(cells);
        }
        break;
    }
}

const std::vector<Column>& columns_of(Kind kind)
{
    switch (kind) {
    case Kind::History: return kHistoryColumns;
    case Kind::Journal: return kJournalColumns;
    case Kind::LongTerm: return kLongTermColumns;
    case Kind::ShortTerm:
    case Kind::Graph: break;
    }
    return kSampleColumns;
}

}

int run_export(const Options& options, std::ostream& out, std::ostream& messages)
{
    std::vector<fs::path> inputs;
    if (options.files.empty()) {
        const fs::path root = options.root.empty() ? platform::PanelPaths::default_root() : fs::path(options.root);
        inputs = files_under_root(options.kind, root);
        if (inputs.empty() && !options.absent_is_empty) {
            messages << "halcyr-export: no " << kind_title(options.kind) << " under " << root.string() << " (the panel keeps it at "
                     << where_on_panel(options.kind) << ")\n";
            return 1;
        }
    } else {
        inputs.assign(options.files.begin(), options.files.end());
    }

    Loaded loaded;
    bool refused = false;
    for (const fs::path& file : inputs) {
        std::string why;
        if (!load_file(options.kind, file, loaded, messages, why)) {
            messages << "halcyr-export: " << why << "\n";
            refused = true;
        }
    }
    if (refused) {
        messages << "halcyr-export: nothing written\n";
        return 1;
    }

    std::ostringstream to_file;
    std::ostream& sink = options.out.empty() ? out : to_file;
    {
        TableWriter writer(sink, options.json ? TableFormat::JsonLines : TableFormat::Csv, columns_of(options.kind));
        write_rows(options.kind, loaded, writer);
    }
    if (loaded.partial_records > 0)
        messages << "halcyr-export: " << loaded.partial_records << " partial record" << (loaded.partial_records == 1 ? "" : "s") << " left out\n";
    if (!options.out.empty()) {
        platform::FileResult written = platform::replace_file(options.out, to_file.view());
        if (!written.ok) {
            messages << "halcyr-export: " << written.error << "\n";
            return 1;
        }
        return 0;
    }
    out.flush();
    if (!out) {
        messages << "halcyr-export: cannot write the output\n";
        return 1;
    }
    return 0;
}

}
