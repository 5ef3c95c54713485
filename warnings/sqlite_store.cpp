#include "warnings/sqlite_store.h"

#include "platform/regular_file.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace halcyr::warnings::sqlite {

namespace fs = std::filesystem;

namespace {

// SQLite opens the file itself, and its rollback journal beside it: each
// must be a regular file or not there, looked at just before (a FIFO there
// would block SQLite's open or its first write for ever).
DbError check_store_files(const fs::path& file)
{
    for (const char* companion : { "", "-journal", "-wal", "-shm" }) {
        fs::path path = file;
        path += companion;
        if (const platform::FileResult r = platform::regular_or_missing(path); !r.ok)
            return { SQLITE_CANTOPEN, r.error };
    }
    return {};
}

// SQLite's no-follow refuses a link anywhere in the path, and the root may
// lie under one (or "Hard Disk" be one): it gets the folder's real path,
// and only the file's own name is never followed.
fs::path real_folder_path(const fs::path& file)
{
    std::error_code ec;
    const fs::path folder = fs::canonical(file.parent_path().empty() ? fs::path(".") : file.parent_path(), ec);
    return ec ? file : folder / file.filename();
}

}

Connection::Connection(const fs::path& file, bool read_only, const StoreKind& kind)
    : m_kind(kind)
{
    if ((m_error = check_store_files(file)).failed())
        return;
    int flags = (read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOFOLLOW;
    int rc = sqlite3_open_v2(real_folder_path(file).c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK) {
        m_error = error_from(rc, "cannot open " + file.string());
        return;
    }
    // A writer on another connection is waited for, not failed.
    sqlite3_busy_timeout(m_db, 5000);
    // EXTRA, not FULL: a transaction commits by removing its rollback
    // journal, and only a sync of the folder makes that removal last. Without
    // it a power cut soon after the commit leaves the journal behind, and
    // the next open rolls back the transaction the caller was told was kept.
    m_error = exec("PRAGMA synchronous = EXTRA");
}

DbError Connection::error_from(int rc, const std::string& what) const
{
    std::string why = m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc);
    return { rc & 0xFF, (what.empty() ? std::string(m_kind.title) : what) + ": " + why };
}

DbError Connection::exec(const char* sql)
{
    int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? DbError {} : error_from(rc);
}

std::optional<int> Connection::query_int(const char* sql, DbError& error)
{
    Statement st(m_db, sql);
    if (st.prepared() != SQLITE_OK) {
        error = error_from(st.prepared());
        return std::nullopt;
    }
    int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW) {
        error = error_from(rc);
        return std::nullopt;
    }
    return sqlite3_column_int(st.get(), 0);
}

StoreState check_store(Connection& db, bool may_create, DbError& error)
{
    const StoreKind& kind = db.kind();
    std::optional<int> app = db.query_int("PRAGMA application_id", error);
    if (!app)
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    if (*app == kind.application_id) {
        std::optional<int> version = db.query_int("PRAGMA user_version", error);
        if (!version)
            return StoreState::Failed;
        return *version <= kind.schema_version ? StoreState::Ours : StoreState::Foreign;
    }
    if (*app != 0 || !may_create)
        return StoreState::Foreign;

    if ((error = db.exec("BEGIN IMMEDIATE")).failed())
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    // Another connection may have made it meanwhile.
    app = db.query_int("PRAGMA application_id", error);
    std::optional<int> tables = app ? db.query_int("SELECT count(*) FROM sqlite_schema", error) : std::nullopt;
    if (!app || !tables) {
        db.exec("ROLLBACK");
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    }
    if (*app == kind.application_id) {
        db.exec("ROLLBACK");
        return StoreState::Ours;
    }
    if (*tables > 0) {
        db.exec("ROLLBACK");
        return StoreState::Foreign;
    }
    if ((error = db.exec(kind.schema)).failed() || (error = db.exec("COMMIT")).failed()) {
        db.exec("ROLLBACK");
        return StoreState::Failed;
    }
    return StoreState::Ours;
}

namespace {

std::string stamp(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d_%02d-%02d-%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

}

std::optional<fs::path> move_aside(const fs::path& file, const platform::LocalTime& now)
{
    std::error_code ec;
    fs::path aside;
    for (int n = 0; n < 100; ++n) {
        aside = file;
        aside += ".unreadable-" + stamp(now) + (n ? "-" + std::to_string(n) : "");
        if (!fs::exists(aside, ec))
            break;
    }
    fs::rename(file, aside, ec);
    if (ec)
        return std::nullopt;
    for (const char* companion : { "-journal", "-wal", "-shm" }) {
        fs::path from = file;
        from += companion;
        fs::path to = aside;
        to += companion;
        if (fs::exists(from, ec))
            fs::rename(from, to, ec);
    }
    platform::sync_folder(file.parent_path());
    return aside;
}

PrivateFolder::~PrivateFolder()
{
    std::error_code ec;
    if (!m_path.empty())
        fs::remove_all(m_path, ec);
}

bool PrivateFolder::make(std::string& error)
{
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    if (ec) {
        error = "no temporary folder: " + ec.message();
        return false;
    }
    std::string pattern = (base / "halcyr-store-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
        error = platform::errno_text("cannot make a private folder in", base);
        return false;
    }
    m_path = pattern;
    return true;
}

namespace {

// SQLite's lock bytes in a database file: every reader holds a read lock on
// the shared range, and a writer must hold all of it before it changes the
// database file itself, which is also how a hot journal is rolled back.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

// An open file description of a regular file, never through a symlink.
class ReadFile {
public:
    ReadFile(const fs::path& file, std::string& error)
    {
        m_fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0) {
            m_missing = errno == ENOENT;
            error = platform::errno_text("cannot open", file);
            return;
        }
        struct stat st {};
        if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error = file.string() + " is not a regular file";
            close();
            return;
        }
        m_size = static_cast<std::uintmax_t>(st.st_size);
    }
    ~ReadFile() { close(); }
    ReadFile(const ReadFile&) = delete;
    ReadFile& operator=(const ReadFile&) = delete;

    bool ok() const { return m_fd >= 0; }
    bool missing() const { return m_missing; }
    int fd() const { return m_fd; }
    std::uintmax_t size() const { return m_size; }

private:
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    int m_fd = -1;
    bool m_missing = false;
    std::uintmax_t m_size = 0;
};

// Takes a read lock on the shared range as a reader would, so that no
// writer (a panel rolling the journal back) changes the file while it is
// copied. An open file description lock: closing another descriptor of the
// file in this process (SQLite's) does not drop it, and it ends with `file`.
bool hold_as_reader(const ReadFile& file)
{
    struct flock lock {};
    lock.l_type = F_RDLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    // A writer holds it only while it writes: wait for it as a connection would.
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (::fcntl(file.fd(), F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EAGAIN && errno != EACCES)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

bool copy_bytes(const ReadFile& in, const fs::path& source, const fs::path& target, std::string& error)
{
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        error = platform::errno_text("cannot make", target);
        return false;
    }
    char buffer[1 << 16];
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::pread(in.fd(), buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            if (!ok)
                error = platform::errno_text("cannot read", source);
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<std::size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                error = platform::errno_text("cannot write", target);
                ok = false;
            } else {
                done += w;
            }
        }
        at += n;
        if (!ok)
            break;
        if (static_cast<std::uintmax_t>(at) > kLargestPrivateCopy) {
            error = "larger than " + std::to_string(kLargestPrivateCopy >> 20) + " MiB";
            ok = false;
            break;
        }
    }
    ::close(out);
    return ok;
}

// Copies the store and its journal into `folder` under the store's name,
// as one reader would see them.
bool copy_with_journal(const fs::path& file, const fs::path& folder, fs::path& copy, std::string& error)
{
    ReadFile db(file, error);
    if (!db.ok())
        return false;
    if (db.size() > kLargestPrivateCopy) {
        error = "larger than " + std::to_string(kLargestPrivateCopy >> 20) + " MiB";
        return false;
    }
    if (!hold_as_reader(db)) {
        error = "another program keeps writing it";
        return false;
    }
    fs::path journal = file;
    journal += "-journal";
    std::string journal_error;
    ReadFile rollback(journal, journal_error);
    if (!rollback.ok() && !rollback.missing()) {
        error = journal_error;
        return false;
    }
    copy = folder / file.filename();
    fs::path copied_journal = copy;
    copied_journal += "-journal";
    // Without its journal (rolled back meanwhile by another) the file is whole.
    return copy_bytes(db, file, copy, error) && (!rollback.ok() || copy_bytes(rollback, journal, copied_journal, error));
}

StoreState open_state(Connection& db, DbError& error)
{
    error = db.open_error();
    if (error.failed())
        return error.unreadable() ? StoreState::Foreign : StoreState::Failed;
    return check_store(db, false, error);
}

}

void open_read_only(const fs::path& file, const StoreKind& kind, ReadOnlyOpen& out)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(file, ec))) {
        out.error = file.string() + ": no such file";
        return;
    }
    out.db.emplace(file, true, kind);
    DbError error;
    StoreState state = open_state(*out.db, error);
    if (state == StoreState::Failed && out.db->get() && sqlite3_extended_errcode(out.db->get()) == SQLITE_READONLY_ROLLBACK) {
        out.db.reset();
        std::string why;
        fs::path copy;
        if (!out.copy.make(why) || !copy_with_journal(file, out.copy.path(), copy, why)) {
            out.error = file.string() + ": its last write was cut off, and a copy to roll back cannot be made: " + why;
            return;
        }
        out.db.emplace(copy, false, kind);
        state = open_state(*out.db, error);
    }
    switch (state) {
    case StoreState::Ours: return;
    case StoreState::Foreign: out.error = file.string() + " is not a " + kind.title + " database"; break;
    case StoreState::Failed: out.error = error.text; break;
    }
    out.db.reset();
}

std::string time_text(const platform::LocalTime& t)
{
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
    return text;
}

platform::LocalTime parse_time_text(const unsigned char* text) { return read_time_text(text).value_or(platform::LocalTime {}); }

std::optional<platform::LocalTime> read_time_text(const unsigned char* text)
{
    platform::LocalTime t;
    if (!text || std::sscanf(reinterpret_cast<const char*>(text), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second) != 6
        || !platform::valid_local_time(t))
        return std::nullopt;
    return t;
}

std::string column_text(sqlite3_stmt* st, int column)
{
    const unsigned char* t = sqlite3_column_text(st, column);
    return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
}

}
