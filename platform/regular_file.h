#pragma once

#include "platform/durable_file.h"

#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

namespace halcyr::platform {

// Every file the panel keeps or reads under its root is opened here. Whoever
// can write there may have left anything at a store's name: a FIFO (whose
// open or write would block the caller for ever), a device, a folder, or a
// symbolic link to a file that is not ours (which the panel, running as
// root, would otherwise cut back and append to). The open never waits,
// never follows a symbolic link in the last component of the path, and
// hands out only a regular file; anything else is refused untouched.
// Folders on the way (a card linked in as "Hard Disk2") are followed.
enum class FileAccess { Read, Write, ReadWrite };
enum class FileCreate {
    No,        // only an existing file
    IfMissing, // made when nothing is at the path
    New,       // made, and only when nothing is at the path
};

class RegularFile {
public:
    enum class Status {
        Opened,
        Missing,    // nothing at the path (FileCreate::No)
        Exists,     // something at the path (FileCreate::New)
        NotRegular, // a FIFO, link, folder, device or socket: left alone
        Failed,     // the open failed: see error()
    };

    RegularFile() = default;
    ~RegularFile();
    RegularFile(RegularFile&& other) noexcept;
    RegularFile& operator=(RegularFile&& other) noexcept;
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    static RegularFile open(const std::filesystem::path& path, FileAccess access, FileCreate create = FileCreate::No, mode_t mode = 0644);

    bool ok() const { return m_fd >= 0; }
    int fd() const { return m_fd; }
    Status status() const { return m_status; }
    bool created() const { return m_created; }
    // The opened file's stat, taken from the descriptor.
    const struct stat& info() const { return m_stat; }
    // "cannot open X: Permission denied", "cannot open X: it is a named pipe, not a regular file; left alone".
    const std::string& error() const { return m_error; }
    // The errno of a failed open (Status::Failed), else 0.
    int error_number() const { return m_errno; }
    // The result as a FileResult (done when opened).
    FileResult result() const { return ok() ? FileResult::done() : FileResult::failed(m_error); }
    void close();

private:
    int m_fd = -1;
    Status m_status = Status::Missing;
    bool m_created = false;
    struct stat m_stat {};
    std::string m_error;
    int m_errno = 0;
};

// "a named pipe", "a symbolic link", "a folder", "a device", "a socket",
// "a regular file", for a mode from lstat().
const char* file_type_name(mode_t mode);

// What stands at `path` without following a link there: done when nothing
// or a regular file does, else why it must be left alone. For a path handed
// to a library that opens it itself (SQLite), checked just before.
FileResult regular_or_missing(const std::filesystem::path& path);

}
