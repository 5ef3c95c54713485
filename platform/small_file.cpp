#include "platform/small_file.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::platform {

SmallFile read_small_file(const std::filesystem::path& path, std::size_t limit, OverLimit over)
{
    SmallFile file;
    if (path.empty())
        return file;
    // Non-blocking: opening a FIFO for reading would otherwise wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        file.status = errno == ENOENT || errno == ENOTDIR ? SmallFile::Status::Missing : SmallFile::Status::Unreadable;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        file.status = SmallFile::Status::Unreadable;
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        file.status = SmallFile::Status::NotARegularFile;
        return file;
    }
    file.size = static_cast<std::uintmax_t>(st.st_size);
    // One byte past the limit tells a file that grew since fstat().
    const std::size_t want = over == OverLimit::Refuse ? limit + 1 : limit;
    if (over == OverLimit::Refuse && file.size > limit) {
        ::close(fd);
        file.status = SmallFile::Status::TooLarge;
        return file;
    }
    file.bytes.resize(want);
    std::size_t got = 0;
    while (got < want) {
        ssize_t n = ::read(fd, file.bytes.data() + got, want - got);
        if (n > 0) {
            got += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            ::close(fd);
            file.bytes.clear();
            file.status = SmallFile::Status::Unreadable;
            return file;
        }
        break;
    }
    ::close(fd);
    file.bytes.resize(got);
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
    return "cannot be read";
}

}
