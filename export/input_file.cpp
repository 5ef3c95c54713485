/*
 * Opens an input read-only as a regular file and reads it by offset. open refuses links,
 * directories and other non-files, and it records the size, device, inode and modification time at
 * that moment. The descriptor has one owner: a move leaves the source holding -1, so only one
 * destructor closes it.
 */
#include "export/input_file.h"

#include "platform/durable_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::exporter {

std::optional<InputFile> InputFile::open(const std::filesystem::path& file, std::string& error)
{
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; a
    // regular file's reads are not affected by it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int why = errno;
        if (why == ENOENT)
            error = "no such file";
        else if (why == ELOOP)
            error = "a symbolic link, not a file";
        else
            error = platform::errno_text("cannot open", file);
        return std::nullopt;
    }
    struct stat st {};
    // fstat on the opened descriptor checks the very file that was opened, so a directory, FIFO or
    // device is refused here.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "not a file";
        return std::nullopt;
    }
    InputFile in;
    in.m_path = file;
    in.m_fd = fd;
    // The size is fixed here, and for_each_line compares later reads against it.
    in.m_size = static_cast<std::uint64_t>(st.st_size);
    in.m_device = static_cast<std::uint64_t>(st.st_dev);
    in.m_inode = static_cast<std::uint64_t>(st.st_ino);
    in.m_modified = st.st_mtime;
    return in;
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_path(std::move(other.m_path))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_size(other.m_size)
    , m_device(other.m_device)
    , m_inode(other.m_inode)
    , m_modified(other.m_modified)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_size = other.m_size;
        m_device = other.m_device;
        m_inode = other.m_inode;
        m_modified = other.m_modified;
    }
    return *this;
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::optional<std::size_t> InputFile::read_at(std::uint64_t offset, char* into, std::size_t size) const
{
    std::size_t got = 0;
    // pread takes its own offset, so reads do not depend on a shared position. Short reads are
    // continued and EINTR is retried, while end of file stops early and returns the count so far.
    while (got < size) {
        const ssize_t n = ::pread(m_fd, into + got, size - got, static_cast<off_t>(offset + got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    return got;
}

}
