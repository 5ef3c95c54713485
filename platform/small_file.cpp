/*
 * Reads a file into memory only when it opens as a regular file, and never more than a limit.
 * read_small_file() maps RegularFile's open status to SmallFile's and takes the size from the
 * opened file's stat info. It then reads in a loop that retries EINTR and stops at end of file or
 * at the wanted count. problem_text() turns the resulting status into a short phrase for a log
 * line.
 */
#include "platform/small_file.h"

#include "platform/regular_file.h"

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::platform {

SmallFile read_small_file(const std::filesystem::path& path, std::size_t limit, OverLimit over)
{
    SmallFile file;
    // An empty path gives the default status Missing with no bytes.
    if (path.empty())
        return file;
    RegularFile opened = RegularFile::open(path, FileAccess::Read);
    if (!opened.ok()) {
        using S = RegularFile::Status;
        file.status = opened.status() == S::NotRegular ? SmallFile::Status::NotARegularFile
            : opened.status() == S::Missing ? SmallFile::Status::Missing
                                                               : SmallFile::Status::Unreadable;
        return file;
    }
    const int fd = opened.fd();
    file.size = static_cast<std::uintmax_t>(opened.info().st_size);
    // One byte past the limit tells a file that grew since fstat().
    const std::size_t want = over == OverLimit::Refuse ? limit + 1 : limit;
    // With Refuse, a stat size over the limit stops before any read: limit 65536 and size 70000
    // gives TooLarge.
    if (over == OverLimit::Refuse && file.size > limit) {
        file.status = SmallFile::Status::TooLarge;
        return file;
    }
    // Sized by the file, not by the limit, and grown only for a file that
    // grew since: a firmware file of a few kilobytes under a limit of
    // megabytes costs a few kilobytes.
    file.bytes.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(want, file.size + 1)));
    std::size_t got = 0;
    while (got < want) {
        // The buffer doubles, capped at want, only while a file keeps giving bytes past its stat
        // size.
        if (got == file.bytes.size())
            file.bytes.resize(std::min(want, file.bytes.size() * 2));
        ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            file.bytes.clear();
            file.status = SmallFile::Status::Unreadable;
            return file;
        }
        // A read of zero is end of file.
        break;
    }
    file.bytes.resize(got);
    // Only Refuse can get past the limit, since want is limit+1 then; with Truncate, want caps got
    // at limit.
    if (got > limit) {
        file.bytes.clear();
        file.status = SmallFile::Status::TooLarge;
        return file;
    }
    file.status = SmallFile::Status::Read;
    return file;
}

std::string problem_text(const SmallFile& file, std::size_t limit)
{
    switch (file.status) {
    case SmallFile::Status::Read: return "was read";
    case SmallFile::Status::Missing: return "does not exist";
    case SmallFile::Status::NotARegularFile: return "is not a regular file";
    case SmallFile::Status::TooLarge: return "is larger than " + std::to_string(limit) + " bytes";
    case SmallFile::Status::Unreadable: return "cannot be read";
    }
    // Reached only for a status value outside the enum.
    return "cannot be read";
}

}
