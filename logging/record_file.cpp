/*
 * Appends fixed-size records to data log files, flushing each write to disk before returning, and
 * writes and reads the date-time stamp used in the log file names. append_record trims any torn
 * tail so records stay aligned, writes with pwrite at an explicit offset, syncs, and on a partial
 * write tries to cut back to whole records. file_size_or_zero and parse_name_stamp only read; they
 * neither create nor change a file.
 */
#include "logging/record_file.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <cstdio>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::logging {

namespace fs = std::filesystem;
using platform::FileResult;

AppendResult append_record(const fs::path& file, std::span<const std::uint8_t> record, CreateMode mode)
{
    AppendResult out;
    // An empty record would make size % record.size() below a division by zero.
    if (record.empty()) {
        out.result = FileResult::failed("empty record");
        return out;
    }
    // Only a regular file of ours is cut back and appended to; whatever
    // else stands at the name is left as it is.
    platform::RegularFile opened = platform::RegularFile::open(file, platform::FileAccess::Write,
        mode == CreateMode::NewOnly ? platform::FileCreate::New : platform::FileCreate::IfMissing);
    if (!opened.ok()) {
        out.result = opened.result();
        return out;
    }
    out.created = opened.created();
    const int fd = opened.fd();
    const std::uint64_t size = static_cast<std::uint64_t>(opened.info().st_size);
    // Rounds down to whole records. With 16-byte records and a 40-byte file, whole is 32, the 8
    // torn bytes are cut, and the new record goes at offset 32.
    const std::uint64_t whole = size - size % record.size();
    std::string error;
    if (whole != size) {
        if (::ftruncate(fd, static_cast<off_t>(whole)) != 0)
            error = platform::errno_text("cannot cut the partial record from", file);
        else
            out.torn_bytes = size - whole;
    }

    std::size_t written = 0;
    while (error.empty() && written < record.size()) {
        // Writing at whole + written, rather than at the file offset, keeps each retry at the
        // right place.
        ssize_t n = ::pwrite(fd, record.data() + written, record.size() - written, static_cast<off_t>(whole + written));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as a failure, so the loop cannot spin without progress.
        if (n <= 0)
            error = platform::errno_text("cannot write", file);
        else
            written += static_cast<std::size_t>(n);
    }
    if (error.empty() && ::fdatasync(fd) != 0)
        error = platform::errno_text("cannot sync", file);
    // Only a partial write is cut back. If the write completed and only the sync failed, the
    // record stays and size includes it.
    if (!error.empty() && written > 0 && written < record.size()) {
        // Leave no partial record behind if the disk lets us.
        if (::ftruncate(fd, static_cast<off_t>(whole)) == 0)
            written = 0;
    }
    opened.close();
    // The folder is synced only for a new file, whose name the folder now holds.
    if (out.created)
        platform::sync_folder(file.parent_path());
    // If the cut-back failed, written keeps the partial count, so size includes the torn tail left
    // on disk.
    out.size = whole + written;
    out.result = error.empty() ? FileResult::done() : FileResult::failed(error);
    return out;
}

std::uint64_t file_size_or_zero(const fs::path& file)
{
    struct stat st {};
    // lstat does not follow links, so a link to a regular file still gives 0.
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    return static_cast<std::uint64_t>(st.st_size);
}

std::string name_stamp(const platform::LocalTime& t)
{
    char text[40];
    // Years keep only their last two digits; fields wider than two digits still fit the 40-byte
    // buffer.
    std::snprintf(text, sizeof text, "%02d_%02d_%02d_%02d_%02d_%02d", t.year % 100, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

std::optional<platform::LocalTime> parse_name_stamp(std::string_view text)
{
    // "yy_MM_dd_HH_mm_ss": six two-digit numbers joined by underscores.
    constexpr std::size_t kLength = 17;
    // Only the first 17 characters are read; anything after the stamp is ignored.
    if (text.size() < kLength)
        return std::nullopt;
    int values[6];
    for (std::size_t i = 0; i < 6; ++i) {
        // The digit pairs start at 0, 3, ..., 15, with underscores at 2, 5, ..., 14; the sixth
        // pair has no following underscore to check.
        const std::size_t at = i * 3;
        const char a = text[at], b = text[at + 1];
        if (a < '0' || a > '9' || b < '0' || b > '9' || (i < 5 && text[at + 2] != '_'))
            return std::nullopt;
        values[i] = (a - '0') * 10 + (b - '0');
    }
    // The two-digit year becomes 2000 plus its value; valid_local_time then decides whether the
    // fields form a real time.
    platform::LocalTime t { 2000 + values[0], values[1], values[2], values[3], values[4], values[5] };
    if (!platform::valid_local_time(t))
        return std::nullopt;
    return t;
}

}
