#include "logging/long_term_log.h"

#include "platform/small_file.h"

#include <cerrno>
#include <system_error>

#include <unistd.h>

namespace halcyr::logging {

namespace fs = std::filesystem;
using platform::FileResult;

LongTermLog::LongTermLog(fs::path file, const platform::Clock& clock)
    : m_file(std::move(file))
    , m_clock(clock)
{
}

LongTermLog::LongTermLog(const platform::PanelPaths& paths, const platform::Clock& clock)
    : LongTermLog(paths.resolve(kPanelPath), clock)
{
}

int LongTermLog::used_percent_of(std::uint64_t size)
{
    if (size >= kCapacity)
        return 100;
    // The same as truncating 100 - (capacity - size) / capacity x 100, without
    // the rounding of floating point at the exact percentages.
    return static_cast<int>(size * 100 / kCapacity);
}

int LongTermLog::used_percent() const { return used_percent_of(file_size_or_zero(m_file)); }

LongTermLog::AppendOutcome LongTermLog::append(const LongTermBytes& record, bool write_enable)
{
    AppendOutcome out;
    const int before = used_percent();
    out.used_percent = before;
    if (before >= 100) {
        out.status = Append::Full;
        return out;
    }
    if (!write_enable) {
        out.status = Append::NotEnabled;
        return out;
    }
    std::error_code ec;
    fs::create_directories(m_file.parent_path(), ec);
    AppendResult r = append_record(m_file, record, CreateMode::OpenOrCreate);
    if (!r.result.ok) {
        out.status = Append::CannotOpen;
        out.error = r.result.error;
        return out;
    }
    out.status = Append::Written;
    out.used_percent = used_percent_of(r.size);
    return out;
}

LongTermLog::Copy LongTermLog::copy_to(const fs::path& folder) const
{
    Copy copy;
    copy.file = folder / (std::string(kCopyPrefix) + name_stamp(m_clock.local_time()) + ".DAT");
    platform::CopyResult r = platform::copy_to_new_file(m_file, copy.file, kRecordSize);
    copy.result = r.result;
    copy.bytes = r.bytes;
    copy.digest = r.digest;
    return copy;
}

FileResult LongTermLog::delete_copied(const Copy& copy)
{
    if (!copy.result.ok)
        return FileResult::failed("nothing was copied");
    // A log grows to its capacity and a record past it at most.
    const platform::SmallFile log = platform::read_small_file(m_file, 2 * kCapacity);
    switch (log.status) {
    case platform::SmallFile::Status::Read: break;
    case platform::SmallFile::Status::Missing: return FileResult::failed(m_file.string() + " is gone; nothing to delete");
    default: return FileResult::failed(m_file.string() + " " + platform::problem_text(log, 2 * kCapacity) + "; nothing deleted");
    }
    const std::string& bytes = log.bytes;
    // The log must still begin with exactly the bytes on the card; if it was
    // deleted and started again meanwhile, none of it was copied.
    if (bytes.size() < copy.bytes || platform::digest_bytes(std::string_view(bytes).substr(0, copy.bytes)) != copy.digest)
        return FileResult::failed(m_file.string() + " was started again after the copy; nothing deleted");
    if (bytes.size() == copy.bytes) {
        if (::unlink(m_file.c_str()) != 0)
            return FileResult::failed(platform::errno_text("cannot delete", m_file));
        platform::sync_folder(m_file.parent_path());
        return FileResult::done();
    }
    // Records came in after the copy started: they become the new log.
    return platform::replace_file(m_file, std::string_view(bytes).substr(copy.bytes));
}

FileResult LongTermLog::delete_file()
{
    if (::unlink(m_file.c_str()) != 0 && errno != ENOENT)
        return FileResult::failed(platform::errno_text("cannot delete", m_file));
    platform::sync_folder(m_file.parent_path());
    return FileResult::done();
}

}
