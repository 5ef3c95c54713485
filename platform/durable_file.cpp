/*
 * Writes files so that a crash leaves either the old content or the complete new content. Bytes go
 * to a temporary beside the target and are synced; then the temporary is renamed over the target
 * or linked in as a new name, and the folder is synced so that change lasts. FileReplacement
 * buffers writes and keeps the first error, and only commit or commit_new finishes the file;
 * dropping it unfinished removes the temporary. remove_stale_temporaries clears temporaries of
 * processes that are gone, and copy_to_new_file copies whole records with a running digest.
 */
#include "platform/durable_file.h"

#include "platform/regular_file.h"

#include <atomic>
#include <limits>
#include <optional>
#include <cerrno>
#include <cstring>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;

std::atomic<unsigned> s_temp_counter { 0 };

// Loops over partial writes and retries on EINTR; any other failure returns false with errno left
// for errno_text.
bool write_all(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

fs::path folder_of(const fs::path& file)
{
    fs::path folder = file.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}

}

// Reads errno at the call, so it must follow the failing call before anything else can change
// errno.
std::string errno_text(std::string_view what, const fs::path& file)
{
    return std::string(what) + " " + file.string() + ": " + std::strerror(errno);
}

// Syncing the folder makes a name created, renamed or removed in it last, which syncing the file
// alone does not.
bool sync_folder(const fs::path& folder)
{
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::uint64_t digest_bytes(std::string_view bytes, std::uint64_t digest)
{
    // Each byte is XORed in, then the value is multiplied; passing the previous result back as
    // digest continues it, so digesting in chunks equals digesting the whole.
    for (char c : bytes) {
        digest ^= static_cast<unsigned char>(c);
        digest *= 0x100000001b3ULL;
    }
    return digest;
}

fs::path temporary_beside(const fs::path& target)
{
    fs::path temp = target;
    // The process id and a counter shared across threads keep names apart: "x.db" gives
    // "x.db.tmp-PID-0", then "x.db.tmp-PID-1".
    temp += ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(s_temp_counter.fetch_add(1));
    return temp;
}

FileReplacement::FileReplacement(fs::path target, mode_t mode)
    : m_target(std::move(target))
    , m_temp(temporary_beside(m_target))
{
    // O_EXCL refuses a name that already exists; on failure, the error is kept and later write and
    // commit calls fail with it.
    m_fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (m_fd < 0)
        m_error = errno_text("cannot create", m_temp);
}

FileReplacement::~FileReplacement()
{
    // An open descriptor here means no commit ran, so the temporary is discarded and the target is
    // left alone.
    if (m_fd >= 0) {
        ::close(m_fd);
        ::unlink(m_temp.c_str());
    }
}

bool FileReplacement::flush()
{
    if (m_fd < 0)
        return false;
    if (!write_all(m_fd, m_buffer.data(), m_buffer.size())) {
        m_error = errno_text("cannot write", m_temp);
        return false;
    }
    m_buffer.clear();
    return true;
}

bool FileReplacement::write(std::string_view bytes)
{
    if (!m_error.empty())
        return false;
    m_buffer.append(bytes);
    // Bytes wait in the buffer until it reaches 64 KiB, and only then is a write made.
    return m_buffer.size() < kBufferSize || flush();
}

FileResult FileReplacement::commit() { return finish(true); }

FileResult FileReplacement::commit_new() { return finish(false); }

FileResult FileReplacement::finish(bool replace)
{
    // Flushing and then fsync put every byte on disk before the name changes, so the target never
    // names a partial file.
    if (m_error.empty() && flush()) {
        if (::fsync(m_fd) != 0)
            m_error = errno_text("cannot sync", m_temp);
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_error.empty()) {
        // A second name for the new file fails where a file is already,
        // where a rename would replace it.
        if (replace ? ::rename(m_temp.c_str(), m_target.c_str()) != 0 : ::link(m_temp.c_str(), m_target.c_str()) != 0)
            m_error = !replace && errno == EEXIST ? m_target.string() + " exists already" : errno_text(replace ? "cannot replace" : "cannot create", m_target);
        else if (!replace)
            ::unlink(m_temp.c_str());
    }
    if (!m_error.empty()) {
        ::unlink(m_temp.c_str());
        return FileResult::failed(m_error);
    }
    // A failure here comes after the rename or link, so the target already holds the new content.
    if (!sync_folder(folder_of(m_target)))
        return FileResult::failed(errno_text("cannot sync the folder of", m_target));
    return FileResult::done();
}

FileResult replace_file(const fs::path& target, std::string_view bytes, mode_t mode)
{
    FileReplacement out(target, mode);
    out.write(bytes);
    return out.commit();
}

FileResult write_new_file(const fs::path& target, std::string_view bytes, mode_t mode)
{
    FileReplacement out(target, mode);
    out.write(bytes);
    return out.commit_new();
}

namespace {

// The process id in NAME.tmp-PID-N, for exactly that pattern.
std::optional<pid_t> temporary_owner(std::string_view name, std::string_view target)
{
    constexpr std::string_view kMark = ".tmp-";
    // Example: target "x.db" and name "x.db.tmp-42-3" give rest "42-3" and owner 42; "x.db.tmp-42"
    // has no dash and is skipped.
    if (!name.starts_with(target) || !name.substr(target.size()).starts_with(kMark))
        return std::nullopt;
    const std::string_view rest = name.substr(target.size() + kMark.size());
    const std::size_t dash = rest.find('-');
    auto digits = [](std::string_view text) {
        // Allowing at most ten digits keeps stoll in range; the bound below then rejects values
        // pid_t cannot hold.
        return !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string_view::npos;
    };
    if (dash == std::string_view::npos || !digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1)))
        return std::nullopt;
    const long long pid = std::stoll(std::string(rest.substr(0, dash)));
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

// Signal 0 only checks that the process exists; EPERM means it exists under another user, so it
// still counts as running.
bool process_running(pid_t pid) { return pid != ::getpid() && (::kill(pid, 0) == 0 || errno == EPERM); }

}

std::vector<fs::path> remove_stale_temporaries(const fs::path& target)
{
    std::vector<fs::path> removed;
    const std::string name = target.filename().string();
    std::error_code ec;
    for (fs::directory_iterator it(folder_of(target), ec), end; !ec && it != end; it.increment(ec)) {
        const std::optional<pid_t> owner = temporary_owner(it->path().filename().string(), name);
        if (!owner || process_running(*owner))
            continue;
        struct stat st {};
        // unlink() removes a link itself, never what it points to; a link
        // is not ours to remove all the same.
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (::unlink(it->path().c_str()) == 0)
            removed.push_back(it->path());
    }
    if (!removed.empty())
        sync_folder(folder_of(target));
    return removed;
}

CopyResult copy_to_new_file(const fs::path& source, const fs::path& target, std::uint64_t record_size, mode_t mode)
{
    CopyResult copy;
    if (record_size == 0)
        record_size = 1;
    RegularFile opened = RegularFile::open(source, FileAccess::Read);
    if (!opened.ok()) {
        copy.result = opened.result();
        return copy;
    }
    const int in = opened.fd();
    const std::uint64_t size = static_cast<std::uint64_t>(opened.info().st_size);
    // Only whole records are copied: a 1000-byte file with 64-byte records copies 960 bytes, and a
    // record_size of 0 is treated as 1.
    const std::uint64_t wanted = size - size % record_size;

    int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        copy.result = FileResult::failed(errno == EEXIST ? target.string() + " exists already" : errno_text("cannot create", target));
        return copy;
    }

    std::vector<char> buffer(kBufferSize);
    std::uint64_t done = 0;
    std::string error;
    while (done < wanted && error.empty()) {
        std::size_t chunk = static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), wanted - done));
        // pread at the running offset leaves the file position alone; a zero return before wanted
        // is reached means the file shrank.
        ssize_t n = ::pread(in, buffer.data(), chunk, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno_text("cannot read", source);
        else if (n == 0)
            error = source.string() + " became shorter while it was copied";
        else if (!write_all(out, buffer.data(), static_cast<std::size_t>(n)))
            error = errno_text("cannot write", target);
        else {
            copy.digest = digest_bytes(std::string_view(buffer.data(), static_cast<std::size_t>(n)), copy.digest);
            done += static_cast<std::uint64_t>(n);
        }
    }
    if (error.empty() && ::fsync(out) != 0)
        error = errno_text("cannot sync", target);
    ::close(out);
    if (error.empty() && !sync_folder(folder_of(target)))
        error = errno_text("cannot sync the folder of", target);
    if (!error.empty()) {
        ::unlink(target.c_str());
        copy.result = FileResult::failed(error);
        return copy;
    }
    copy.bytes = done;
    copy.result = FileResult::done();
    return copy;
}

}
