#include "logging/rolling_log.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <system_error>
#include <tuple>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::logging {

namespace fs = std::filesystem;
using platform::FileResult;
using platform::starts_with_ignoring_case;

namespace {

std::int64_t nanoseconds(const struct timespec& t) { return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; }

// A file named more than a week after the clock's time was named from a
// clock set ahead and set right since: it is older than every file named
// from the clock, and new names do not follow it.
bool named_ahead(const LogFile& f, std::int64_t now)
{
    constexpr std::int64_t kWeek = 7 * 86400;
    return platform::naive_seconds(f.named_time) > now + kWeek;
}

// Reads `count` records from record `first` of the file into `out`.
std::string read_records(const fs::path& file, std::uint64_t first, std::size_t count, SampleBytes* out)
{
    if (count == 0)
        return {};
    platform::RegularFile opened = platform::RegularFile::open(file, platform::FileAccess::Read);
    if (!opened.ok())
        return opened.error();
    const int fd = opened.fd();
    const std::size_t bytes = count * kSampleRecordSize;
    auto* data = reinterpret_cast<char*>(out);
    static_assert(sizeof(SampleBytes) == kSampleRecordSize);
    std::size_t got = 0;
    std::string error;
    while (got < bytes) {
        ssize_t n = ::pread(fd, data + got, bytes - got, static_cast<off_t>(first * kSampleRecordSize + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = platform::errno_text("cannot read", file);
            break;
        }
        if (n == 0) {
            error = "cannot read " + file.string() + ": it became shorter";
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return error;
}

}

std::optional<platform::LocalTime> rolling_name_time(std::string_view name, std::string_view prefix)
{
    constexpr std::string_view kExtension = ".DAT";
    constexpr std::size_t kStamp = 17;
    if (name.size() != prefix.size() + kStamp + kExtension.size() || !starts_with_ignoring_case(name, prefix)
        || !starts_with_ignoring_case(name.substr(prefix.size() + kStamp), kExtension))
        return std::nullopt;
    return parse_name_stamp(name.substr(prefix.size(), kStamp));
}

RollingLog::RollingLog(const platform::PanelPaths& paths, const RollingLogKind& kind, const platform::Clock& clock)
    : RollingLog(paths.resolve(kind.folder), kind, clock)
{
}

RollingLog::RollingLog(fs::path folder, const RollingLogKind& kind, const platform::Clock& clock)
    : m_folder(std::move(folder))
    , m_kind(kind)
    , m_clock(clock)
{
}

std::vector<LogFile> RollingLog::files(std::vector<std::string>* strangers) const
{
    std::vector<LogFile> found;
    std::error_code ec;
    for (fs::directory_iterator it(m_folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::optional<platform::LocalTime> named = rolling_name_time(it->path().filename().string(), m_kind.prefix);
        if (!named)
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0)
            continue;
        if (!S_ISREG(st.st_mode)) {
            // A folder, FIFO or link of that name is no log file: it is
            // neither read, written nor removed.
            if (strangers)
                strangers->push_back(it->path().filename().string() + " is " + platform::file_type_name(st.st_mode));
            continue;
        }
        LogFile f;
        f.path = it->path();
        f.named_time = *named;
        f.modified_ns = nanoseconds(st.st_mtim);
        f.size = static_cast<std::uint64_t>(st.st_size);
        found.push_back(std::move(f));
    }
    const std::int64_t now = platform::naive_seconds(m_clock.local_time());
    auto age = [now](const LogFile& f) { return std::tuple(!named_ahead(f, now), platform::naive_seconds(f.named_time), f.modified_ns, f.path.filename().string()); };
    std::sort(found.begin(), found.end(), [&](const LogFile& a, const LogFile& b) { return age(a) < age(b); });
    return found;
}

fs::path RollingLog::new_file_path(const std::vector<LogFile>& existing) const
{
    const std::int64_t now = platform::naive_seconds(m_clock.local_time());
    std::int64_t at = now;
    // After the clock was set back a little a new file still has to be the
    // newest; a name from a clock that was set far ahead is not followed.
    if (!existing.empty() && !named_ahead(existing.back(), now))
        at = std::max(at, platform::naive_seconds(existing.back().named_time) + 1);
    std::error_code ec;
    fs::path path;
    for (int tries = 0; tries < 100; ++tries, ++at) {
        path = m_folder / (std::string(m_kind.prefix) + name_stamp(platform::from_naive_seconds(at)) + ".DAT");
        // Whatever is at a name, a dangling link too, keeps it taken.
        if (!fs::exists(fs::symlink_status(path, ec)))
            break;
    }
    return path;
}

RollingLog::Appended RollingLog::append(const SampleBytes& record)
{
    Appended out;
    std::vector<LogFile> found = files(&out.left_alone);
    std::size_t keep = 2;
    const bool ahead = !found.empty() && named_ahead(found.back(), platform::naive_seconds(m_clock.local_time()));
    if (!found.empty() && found.back().size < m_kind.full_size && !ahead) {
        out.file = found.back().path;
        AppendResult r = append_record(out.file, record, CreateMode::OpenOrCreate);
        out.result = r.result;
    } else {
        std::error_code ec;
        fs::create_directories(m_folder, ec);
        out.file = new_file_path(found);
        AppendResult r = append_record(out.file, record, CreateMode::NewOnly);
        out.result = r.result;
        out.started_file = r.created;
        if (r.created)
            keep = 1; // the new file and the newest of the others
    }
    while (found.size() > keep) {
        std::error_code ec;
        if (fs::remove(found.front().path, ec))
            out.removed.push_back(found.front().path);
        found.erase(found.begin());
    }
    if (!out.removed.empty())
        platform::sync_folder(m_folder);
    return out;
}

std::span<const LogFile> RollingLog::readable(std::span<const LogFile> found)
{
    return found.size() > 2 ? found.last(2) : found;
}

std::uint64_t RollingLog::record_count() const
{
    std::vector<LogFile> found = files();
    std::uint64_t count = 0;
    for (const LogFile& f : readable(found))
        count += f.records();
    return count;
}

RollingLog::Records RollingLog::read(std::size_t count, std::size_t skip) const
{
    std::vector<LogFile> found = files();
    return read(found, count, skip);
}

RollingLog::Records RollingLog::read(std::span<const LogFile> all, std::size_t count, std::size_t skip)
{
    Records out;
    const std::span<const LogFile> found = readable(all);
    std::uint64_t total = 0;
    for (const LogFile& f : found)
        total += f.records();
    if (total == 0 || count == 0)
        return out;

    const std::uint64_t end = total > skip ? total - skip : 0;
    std::uint64_t first = 0;
    std::uint64_t length = std::min<std::uint64_t>(count, total);
    if (end >= count)
        first = end - count;
    out.records.resize(static_cast<std::size_t>(length));

    // The files in turn, as if they were one, older first. Each counts in
    // whole records, so a torn tail in the older file shifts nothing.
    std::uint64_t file_start = 0;
    std::size_t filled = 0;
    for (const LogFile& f : found) {
        const std::uint64_t file_end = file_start + f.records();
        const std::uint64_t from = std::max(first, file_start);
        const std::uint64_t to = std::min(first + length, file_end);
        if (from < to) {
            std::string error = read_records(f.path, from - file_start, static_cast<std::size_t>(to - from), &out.records[filled]);
            if (!error.empty()) {
                out.records.clear();
                out.error = error;
                return out;
            }
            filled += static_cast<std::size_t>(to - from);
        }
        file_start = file_end;
    }
    return out;
}

FileResult RollingLog::delete_all()
{
    std::string error;
    for (const LogFile& f : files()) {
        std::error_code ec;
        if (!fs::remove(f.path, ec) && ec && error.empty())
            error = "cannot delete " + f.path.string() + ": " + ec.message();
    }
    platform::sync_folder(m_folder);
    return error.empty() ? FileResult::done() : FileResult::failed(error);
}

LogFilesWatch::LogFilesWatch(const RollingLog& log)
    : m_log(log)
{
}

LogFilesWatch::FolderStamp LogFilesWatch::folder_stamp() const
{
    struct stat st {};
    if (::stat(m_log.folder().c_str(), &st) != 0)
        return {};
    return { true, static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino), nanoseconds(st.st_mtim) };
}

bool LogFilesWatch::files_unchanged() const
{
    for (const LogFile& f : RollingLog::readable(m_files)) {
        struct stat st {};
        if (::lstat(f.path.c_str(), &st) != 0 || static_cast<std::uint64_t>(st.st_size) != f.size || nanoseconds(st.st_mtim) != f.modified_ns)
            return false;
    }
    return true;
}

const std::vector<LogFile>& LogFilesWatch::files()
{
    // The time stamps are the kernel's wall clock, whatever the panel's clock says.
    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const FolderStamp folder = folder_stamp();
    if (m_listed && m_settled && folder == m_folder && files_unchanged())
        return m_files;

    m_files = m_log.files();
    ++m_generation;
    m_listed = true;
    m_folder = folder;
    // Stamps set in the same instant as this look, as far as the file
    // system can tell, may not change with the next change.
    const std::int64_t settle = kSettleSeconds * 1000000000;
    auto settled = [&](std::int64_t stamp) { return std::llabs(nanoseconds(now) - stamp) >= settle; };
    m_settled = !folder.exists || settled(folder.modified_ns);
    for (const LogFile& f : RollingLog::readable(m_files))
        m_settled = m_settled && settled(f.modified_ns);
    return m_files;
}

}
