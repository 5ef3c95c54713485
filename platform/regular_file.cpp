/*
 * Opens a path only when it turns out to be a regular file. lstat decides between creating and
 * opening, open refuses a final link or a waiting FIFO through O_NOFOLLOW and O_NONBLOCK, and
 * fstat on the descriptor checks again what was actually opened. A RegularFile owns the descriptor
 * and carries the outcome as a status, a message and an errno; a move hands the descriptor over
 * and leaves -1 behind.
 */
#include "platform/regular_file.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace halcyr::platform {

namespace {

int open_flags(FileAccess access)
{
    const int how = access == FileAccess::Read ? O_RDONLY : access == FileAccess::Write ? O_WRONLY : O_RDWR;
    // O_NONBLOCK: a FIFO put there after the check still never blocks the
    // open; for a regular file it changes nothing.
    return how | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW;
}

std::string refusal(const std::filesystem::path& path, const char* what)
{
    return "cannot open " + path.string() + ": it is " + what + ", not a regular file; left alone";
}

}

const char* file_type_name(mode_t mode)
{
    if (S_ISREG(mode))
        return "a regular file";
    if (S_ISFIFO(mode))
        return "a named pipe";
    if (S_ISLNK(mode))
        return "a symbolic link";
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a file";
}

RegularFile::~RegularFile() { close(); }

RegularFile::RegularFile(RegularFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_status(other.m_status)
    , m_created(other.m_created)
    , m_stat(other.m_stat)
    , m_error(std::move(other.m_error))
    , m_errno(other.m_errno)
{
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept
{
    if (this != &other) {
        // The old descriptor is closed before the other's is taken, so assigning over an open file
        // does not leak it.
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
        m_created = other.m_created;
        m_stat = other.m_stat;
        m_error = std::move(other.m_error);
        m_errno = other.m_errno;
    }
    return *this;
}

void RegularFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

RegularFile RegularFile::open(const std::filesystem::path& path, FileAccess access, FileCreate create, mode_t mode)
{
    RegularFile f;
    if (path.empty()) {
        f.m_status = Status::Missing;
        f.m_error = "no file name";
        return f;
    }
    // Two tries: a file made or removed by another between the look and
    // the open is looked at again once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0) {
            // A file where a folder should be on the way is as good as missing.
            const bool gone = errno == ENOENT || errno == ENOTDIR;
            // Any error other than ENOENT or ENOTDIR fails; ENOTDIR also fails when creation is
            // asked, since nothing can be made under a non-folder.
            if (!gone || (errno == ENOTDIR && create != FileCreate::No)) {
                f.m_status = Status::Failed;
                f.m_errno = errno;
                f.m_error = errno_text(create == FileCreate::No ? "cannot open" : "cannot create", path);
                return f;
            }
            if (create == FileCreate::No) {
                f.m_status = Status::Missing;
                f.m_error = path.string() + " does not exist";
                return f;
            }
            // O_EXCL never follows a link, nor opens what another made meanwhile.
            f.m_fd = ::open(path.c_str(), open_flags(access) | O_CREAT | O_EXCL, mode);
            // With IfMissing, EEXIST means something appeared after lstat, so the loop looks
            // again; a second EEXIST ends the loop with the keeps-changing message.
            if (f.m_fd < 0 && errno == EEXIST && create == FileCreate::IfMissing)
                continue;
            if (f.m_fd < 0) {
                f.m_status = errno == EEXIST ? Status::Exists : Status::Failed;
                f.m_errno = errno == EEXIST ? 0 : errno;
                f.m_error = errno == EEXIST ? path.string() + " exists already" : errno_text("cannot create", path);
                return f;
            }
            f.m_created = true;
        } else {
            if (create == FileCreate::New) {
                f.m_status = Status::Exists;
                f.m_error = path.string() + " exists already";
                return f;
            }
            if (!S_ISREG(st.st_mode)) {
                f.m_status = Status::NotRegular;
                f.m_error = refusal(path, file_type_name(st.st_mode));
                return f;
            }
            f.m_fd = ::open(path.c_str(), open_flags(access));
            if (f.m_fd < 0) {
                const int error = errno;
                // ENOENT on the first pass means the file went away after lstat; the next pass may
                // create it. On the second pass it is a failure.
                if (error == ENOENT && attempt == 0)
                    continue;
                // A link (ELOOP), FIFO without a reader (ENXIO) or folder
                // (EISDIR) swapped in since the look.
                f.m_status = error == ELOOP || error == ENXIO || error == EISDIR ? Status::NotRegular : Status::Failed;
                f.m_errno = f.m_status == Status::Failed ? error : 0;
                f.m_error = f.m_status == Status::NotRegular ? refusal(path, error == ELOOP ? "a symbolic link" : error == EISDIR ? "a folder" : "a named pipe")
                                                             : errno_text("cannot open", path);
                return f;
            }
        }
        // fstat describes the object the descriptor really holds, whatever the path names now, and
        // fills info().
        if (::fstat(f.m_fd, &f.m_stat) != 0) {
            f.m_errno = errno;
            f.m_error = errno_text("cannot read the size of", path);
            f.m_status = Status::Failed;
            f.close();
            return f;
        }
        // Catches what open lets through, such as a device, a socket or a FIFO opened for reading,
        // put there after lstat.
        if (!S_ISREG(f.m_stat.st_mode)) {
            f.m_error = refusal(path, file_type_name(f.m_stat.st_mode));
            f.m_status = Status::NotRegular;
            f.close();
            return f;
        }
        f.m_status = Status::Opened;
        return f;
    }
    f.m_status = Status::Failed;
    f.m_error = path.string() + " keeps changing; left alone";
    return f;
}

FileResult regular_or_missing(const std::filesystem::path& path)
{
    const RegularFile f = RegularFile::open(path, FileAccess::Read);
    // Nothing at the path counts as done, like a regular file; a refused or failed open gives its
    // message. The descriptor closes when f leaves scope.
    return f.ok() || f.status() == RegularFile::Status::Missing ? FileResult::done() : FileResult::failed(f.error());
}

}
