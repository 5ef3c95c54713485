// An LD_PRELOAD library that records every change a program makes under one
// folder, with its data, to a trace file: opens that create or cut a file,
// writes, truncations, syncs, renames, links, unlinks and new folders. The
// power-cut check rebuilds the folder from the trace as it could stand after
// a cut at any point.
//
// POWERCUT_ROOT names the folder, POWERCUT_TRACE the trace file. Each record
// is a type byte and its fields; numbers are little-endian, strings and data
// carry a 32-bit length first, paths are relative to the root:
//   'O' path ino:u64 created:u8 truncated:u8   a regular file opened
//   'W' ino:u64 offset:u64 data                 bytes written
//   'T' ino:u64 length:u64                      a file cut or grown
//   'S' ino:u64 folder:u8 path                  fsync or fdatasync (path of a folder)
//   'R' from to                                 rename
//   'L' from to                                 a second name (link)
//   'U' path                                    unlink
//   'D' path                                    mkdir
//   'M' text                                    the program's own mark (powercut_mark)
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

// Zero is kUnknown, so a slot zeroed at load or by forget() is looked up afresh through /proc on
// its next use; kOther slots are never looked up again until the descriptor is forgotten.
enum { kUnknown = 0, kTracked = 1, kOther = 2 };
// Descriptors numbered kMaxFd or above have no slot: every helper checks the range and leaves them
// untraced.
enum { kMaxFd = 4096 };

// One slot per descriptor number. Records name files by inode, so 'W', 'T' and 'S' records keep
// naming the same file after a rename; the path is kept only for folders, whose sync record
// carries it.
struct fd_info {
    unsigned char state;
    unsigned char folder;
    uint64_t ino;
    char* path; // relative to the root; folders only
};

// Recursive because the lock is taken again while held: write() holds it around wrote(), and
// tracked() calls opened() from inside wrote(), synced() and truncated().
static pthread_mutex_t g_lock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;
static struct fd_info g_fds[kMaxFd];
static char g_root[PATH_MAX];
static size_t g_root_len;
// g_trace stays -1 and g_ready 0 unless setup opens the trace; emit() clears g_ready on a failed
// write, which turns every wrapper into a plain pass-through.
static int g_trace = -1;
static int g_ready;

// Filled by setup() with the next definition of each name after this library (RTLD_NEXT), so each
// wrapper can call the real function.
static ssize_t (*real_write)(int, const void*, size_t);
static ssize_t (*real_pwrite)(int, const void*, size_t, off_t);
static ssize_t (*real_pwrite64)(int, const void*, size_t, off64_t);
static ssize_t (*real_writev)(int, const struct iovec*, int);
static int (*real_open)(const char*, int, ...);
static int (*real_open64)(const char*, int, ...);
static int (*real_openat)(int, const char*, int, ...);
static int (*real_openat64)(int, const char*, int, ...);
static FILE* (*real_fopen)(const char*, const char*);
static FILE* (*real_fopen64)(const char*, const char*);
static int (*real_close)(int);
static int (*real_fsync)(int);
static int (*real_fdatasync)(int);
static int (*real_ftruncate)(int, off_t);
static int (*real_ftruncate64)(int, off64_t);
static int (*real_rename)(const char*, const char*);
static int (*real_renameat)(int, const char*, int, const char*);
static int (*real_renameat2)(int, const char*, int, const char*, unsigned);
static int (*real_link)(const char*, const char*);
static int (*real_linkat)(int, const char*, int, const char*, int);
static int (*real_unlink)(const char*);
static int (*real_unlinkat)(int, const char*, int);
static int (*real_remove)(const char*);
static int (*real_mkdir)(const char*, mode_t);
static int (*real_mkdirat)(int, const char*, mode_t);

// The POSIX way to take a function from dlsym without a cast between kinds of pointer.
#define RESOLVE(name) *(void**)(&real_##name) = dlsym(RTLD_NEXT, #name)

// All real functions are resolved before the environment is read, so the wrappers still pass calls
// through when tracing stays off for want of POWERCUT_ROOT, POWERCUT_TRACE or a resolvable root.
static void setup(void)
{
    RESOLVE(write);
    RESOLVE(pwrite);
    RESOLVE(pwrite64);
    RESOLVE(writev);
    RESOLVE(open);
    RESOLVE(open64);
    RESOLVE(openat);
    RESOLVE(openat64);
    RESOLVE(fopen);
    RESOLVE(fopen64);
    RESOLVE(close);
    RESOLVE(fsync);
    RESOLVE(fdatasync);
    RESOLVE(ftruncate);
    RESOLVE(ftruncate64);
    RESOLVE(rename);
    RESOLVE(renameat);
    RESOLVE(renameat2);
    RESOLVE(link);
    RESOLVE(linkat);
    RESOLVE(unlink);
    RESOLVE(unlinkat);
    RESOLVE(remove);
    RESOLVE(mkdir);
    RESOLVE(mkdirat);
    const char* root = getenv("POWERCUT_ROOT");
    const char* trace = getenv("POWERCUT_TRACE");
    if (!root || !trace || !realpath(root, g_root))
        return;
    g_root_len = strlen(g_root);
    // real_open keeps the trace's own open out of the trace, and O_APPEND puts records after
    // anything already in the file.
    g_trace = real_open(trace, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // Marking the trace descriptor kOther keeps tracked() from ever looking it up as a file to
    // record.
    if (g_trace >= 0 && g_trace < kMaxFd)
        g_fds[g_trace].state = kOther;
    g_ready = g_trace >= 0;
}

// Every wrapper runs INIT(); pthread_once makes setup() run exactly once even when the first call
// races in from several threads.
static pthread_once_t g_once = PTHREAD_ONCE_INIT;
#define INIT() pthread_once(&g_once, setup)

// Sets up at load; the wrappers' own INIT() covers calls that arrive before this constructor has
// run.
__attribute__((constructor)) static void start(void) { INIT(); }

// The trace is written in whole records under the lock; a short write ends tracing.
static void emit(const void* data, size_t size)
{
    const char* p = data;
    // Retries on EINTR and continues after partial writes; an error or a zero-byte write stops
    // tracing for good, so nothing is appended after a cut-off record.
    while (g_ready && size > 0) {
        ssize_t n = real_write(g_trace, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            g_ready = 0;
            return;
        }
        p += n;
        size -= (size_t)n;
    }
}
// emit_u64 copies the value's bytes in host order, which matches the little-endian format on a
// little-endian host.
static void emit_u8(unsigned v) { unsigned char b = (unsigned char)v; emit(&b, 1); }
static void emit_u64(uint64_t v) { emit(&v, 8); }
static void emit_bytes(const void* data, size_t size)
{
    // The length prefix is 32 bits, so larger sizes wrap in the prefix while all bytes are still
    // written.
    uint32_t n = (uint32_t)size;
    emit(&n, 4);
    emit(data, size);
}
static void emit_str(const char* s) { emit_bytes(s, strlen(s)); }

// The path relative to the root into `out`, or 0 when it lies outside. The
// folder part is resolved (it exists); the last part is taken as it stands.
static int relative(int dirfd, const char* path, char* out)
{
    // A null or empty path is reported as outside the root.
    if (!path || !*path)
        return 0;
    char full[PATH_MAX * 2];
    // Builds an absolute path: an absolute path as given, otherwise joined to the working folder
    // or to the folder the descriptor names, read from /proc/self/fd.
    if (path[0] == '/') {
        snprintf(full, sizeof full, "%s", path);
    } else {
        char base[PATH_MAX];
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                return 0;
        } else {
            char link[64];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            ssize_t n = readlink(link, base, sizeof base - 1);
            if (n <= 0)
                return 0;
            base[n] = 0;
        }
        snprintf(full, sizeof full, "%s/%s", base, path);
    }
    size_t len = strlen(full);
    // Trailing slashes go so the last part is a name, e.g. "/r/a/" becomes "/r/a"; len > 1 keeps a
    // bare "/".
    while (len > 1 && full[len - 1] == '/')
        full[--len] = 0;
    // The folder part goes through realpath, following its links; the name is kept as given, so a
    // name not yet created, or a link itself, is still named. For example "/r/x/../new.db" gives
    // folder "/r" and "/r/new.db".
    char* slash = strrchr(full, '/');
    char folder[PATH_MAX];
    const char* name = slash + 1;
    *slash = 0;
    // An empty folder part means the name sat directly under "/".
    if (!realpath(full[0] ? full : "/", folder))
        return 0;
    char resolved[PATH_MAX * 2];
    // "." and ".." name folders themselves, so the whole path is resolved instead of appended.
    if (strcmp(name, ".") == 0 || strcmp(name, "..") == 0) {
        char tmp[PATH_MAX * 2];
        snprintf(tmp, sizeof tmp, "%s/%s", folder, name);
        if (!realpath(tmp, resolved))
            return 0;
    } else {
        // No separator is added after "/" so that no double slash appears.
        snprintf(resolved, sizeof resolved, "%s%s%s", folder, strcmp(folder, "/") == 0 ? "" : "/", name);
    }
    // The prefix must end at a separator: with root "/d/r", "/d/r" and "/d/r/x" match but "/d/rx"
    // does not. The root itself gives an empty relative path.
    if (strncmp(resolved, g_root, g_root_len) != 0 || (resolved[g_root_len] != 0 && resolved[g_root_len] != '/'))
        return 0;
    const char* rest = resolved + g_root_len;
    if (*rest == '/')
        ++rest;
    snprintf(out, PATH_MAX, "%s", rest);
    return 1;
}

// Frees a folder's path and zeroes the slot back to kUnknown.
static void forget(int fd)
{
    if (fd < 0 || fd >= kMaxFd)
        return;
    free(g_fds[fd].path);
    memset(&g_fds[fd], 0, sizeof g_fds[fd]);
}

// After a successful open of `path`: track the descriptor when it lies under the root.
static void opened(int fd, int dirfd, const char* path, int flags, int existed)
{
    if (!g_ready || fd < 0 || fd >= kMaxFd)
        return;
    pthread_mutex_lock(&g_lock);
    // The number may still hold a record from a close this library did not see, so it is cleared
    // before the new file is recorded.
    forget(fd);
    char rel[PATH_MAX];
    struct stat st;
    // Outside the root, or unreadable by fstat, the descriptor is marked kOther.
    if (!relative(dirfd, path, rel) || fstat(fd, &st) != 0) {
        g_fds[fd].state = kOther;
    } else {
        g_fds[fd].state = kTracked;
        g_fds[fd].ino = st.st_ino;
        g_fds[fd].folder = S_ISDIR(st.st_mode);
        // Folders get no 'O' record; their path is kept for later 'S' records. Descriptors that
        // are neither folders nor regular files are tracked without an 'O' record.
        if (g_fds[fd].folder) {
            g_fds[fd].path = strdup(rel);
        } else if (S_ISREG(st.st_mode)) {
            emit_u8('O');
            emit_str(rel);
            emit_u64(st.st_ino);
            // created is set only when O_CREAT was given and the name was absent before the call;
            // truncated only when O_TRUNC came with write access.
            emit_u8((flags & O_CREAT) && !existed);
            emit_u8((flags & O_TRUNC) != 0 && (flags & O_ACCMODE) != O_RDONLY);
        }
    }
    pthread_mutex_unlock(&g_lock);
}

// A descriptor opened where this library did not see it (through the C
// library's own calls): looked up once.
static struct fd_info* tracked(int fd)
{
    if (!g_ready || fd < 0 || fd >= kMaxFd)
        return NULL;
    // Must be called with the lock held. A first sight is recorded as an 'O' for an O_RDWR open of
    // an existing file, so it carries created 0 and truncated 0.
    if (g_fds[fd].state == kUnknown) {
        char link[64], target[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        ssize_t n = readlink(link, target, sizeof target - 1);
        // Links for pipes, sockets and similar do not begin with '/', so those descriptors become
        // kOther.
        if (n > 0 && target[0] == '/') {
            target[n] = 0;
            opened(fd, AT_FDCWD, target, O_RDWR, 1);
        } else {
            g_fds[fd].state = kOther;
        }
    }
    return g_fds[fd].state == kTracked ? &g_fds[fd] : NULL;
}

static int exists(int dirfd, const char* path)
{
    struct stat st;
    // AT_SYMLINK_NOFOLLOW makes a dangling link count as an existing name.
    return fstatat(dirfd, path, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

static void wrote(int fd, const void* data, ssize_t n, uint64_t offset)
{
    // Failed or empty writes emit nothing, and folders never get a 'W' record.
    if (n <= 0)
        return;
    pthread_mutex_lock(&g_lock);
    struct fd_info* f = tracked(fd);
    if (f && !f->folder) {
        emit_u8('W');
        emit_u64(f->ino);
        emit_u64(offset);
        emit_bytes(data, (size_t)n);
    }
    pthread_mutex_unlock(&g_lock);
}

static uint64_t current_offset(int fd)
{
    // With O_APPEND the kernel writes at the end, so the file size is the offset rather than the
    // seek position; an unseekable descriptor gives 0.
    int fl = fcntl(fd, F_GETFL);
    if (fl >= 0 && (fl & O_APPEND)) {
        struct stat st;
        return fstat(fd, &st) == 0 ? (uint64_t)st.st_size : 0;
    }
    off_t at = lseek(fd, 0, SEEK_CUR);
    return at < 0 ? 0 : (uint64_t)at;
}

ssize_t write(int fd, const void* data, size_t size)
{
    INIT();
    // Untraced calls and writes to the trace itself go straight through without taking the lock.
    if (!g_ready || fd == g_trace)
        return real_write(fd, data, size);
    // A tracked descriptor's offset is read and written under the lock,
    // so that the recorded offset is the one written at.
    pthread_mutex_lock(&g_lock);
    if (!tracked(fd)) {
        pthread_mutex_unlock(&g_lock);
        return real_write(fd, data, size);
    }
    uint64_t offset = current_offset(fd);
    ssize_t n = real_write(fd, data, size);
    // errno is saved because the recording calls can change it; the caller sees the real call's
    // errno.
    int saved = errno;
    wrote(fd, data, n, offset);
    pthread_mutex_unlock(&g_lock);
    errno = saved;
    return n;
}

ssize_t writev(int fd, const struct iovec* iov, int count)
{
    INIT();
    if (!g_ready || fd == g_trace)
        return real_writev(fd, iov, count);
    // A tracked descriptor's offset is read and written under the lock,
    // so that the recorded offset is the one written at.
    pthread_mutex_lock(&g_lock);
    if (!tracked(fd)) {
        pthread_mutex_unlock(&g_lock);
        return real_writev(fd, iov, count);
    }
    uint64_t offset = current_offset(fd);
    ssize_t n = real_writev(fd, iov, count);
    int saved = errno;
    // The n bytes written fill the buffers in order, each recorded at the next offset: buffers of
    // 10 and 20 bytes with n = 15 give 10 bytes at offset o and 5 at o + 10.
    for (ssize_t left = n, i = 0; i < count && left > 0; ++i) {
        ssize_t part = (ssize_t)iov[i].iov_len < left ? (ssize_t)iov[i].iov_len : left;
        wrote(fd, iov[i].iov_base, part, offset);
        offset += (uint64_t)part;
        left -= part;
    }
    pthread_mutex_unlock(&g_lock);
    errno = saved;
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    INIT();
    // pwrite names its own offset, so the call is not held under the lock; wrote() takes it only
    // to record.
    ssize_t n = real_pwrite(fd, data, size, offset);
    int saved = errno;
    wrote(fd, data, n, (uint64_t)offset);
    errno = saved;
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    INIT();
    ssize_t n = real_pwrite64(fd, data, size, offset);
    int saved = errno;
    wrote(fd, data, n, (uint64_t)offset);
    errno = saved;
    return n;
}

static int open_common(int (*real)(int, const char*, int, ...), int dirfd, const char* path, int flags, mode_t mode)
{
    INIT();
    // Existence is checked before the call so the 'O' record can tell creation from reopening;
    // without O_CREAT, or while not tracing, existed is 1 and created stays 0.
    int existed = (flags & O_CREAT) && g_ready ? exists(dirfd, path) : 1;
    int fd = real(dirfd, path, flags, mode);
    int saved = errno;
    if (fd >= 0)
        opened(fd, dirfd, path, flags, existed);
    errno = saved;
    return fd;
}

// The mode is read from the variable arguments only when O_CREAT or O_TMPFILE is set, the only
// cases in which open takes one.
#define MODE_ARG(flags)                                  \
    mode_t mode = 0;                                     \
    if ((flags) & (O_CREAT | __O_TMPFILE)) {             \
        va_list ap;                                      \
        va_start(ap, flags);                             \
        mode = (mode_t)va_arg(ap, int);                  \
        va_end(ap);                                      \
    }

int open(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    INIT();
    // open and open64 go through the openat functions with AT_FDCWD so one path handles every
    // form.
    return open_common(real_openat, AT_FDCWD, path, flags, mode);
}
int open64(const char* path, int flags, ...)
{
    MODE_ARG(flags);
    INIT();
    return open_common(real_openat64, AT_FDCWD, path, flags, mode);
}
int openat(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    INIT();
    return open_common(real_openat, dirfd, path, flags, mode);
}
int openat64(int dirfd, const char* path, int flags, ...)
{
    MODE_ARG(flags);
    INIT();
    return open_common(real_openat64, dirfd, path, flags, mode);
}
// The fortified entry points take no mode argument, so 0 is passed.
int __open_2(const char* path, int flags) { INIT(); return open_common(real_openat, AT_FDCWD, path, flags, 0); }
int __open64_2(const char* path, int flags) { INIT(); return open_common(real_openat64, AT_FDCWD, path, flags, 0); }
// creat is recorded as an open with O_WRONLY, O_CREAT and O_TRUNC.
int creat(const char* path, mode_t mode) { INIT(); return open_common(real_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, mode); }

static FILE* fopen_common(FILE* (*real)(const char*, const char*), const char* path, const char* mode)
{
    INIT();
    // "w" counts as create-and-truncate, "a" as create without truncate; other modes, "r+"
    // included, give flags 0, so no existence check and an 'O' with created 0 and truncated 0.
    int flags = 0;
    if (mode[0] == 'w')
        flags = O_WRONLY | O_CREAT | O_TRUNC;
    else if (mode[0] == 'a')
        flags = O_WRONLY | O_CREAT;
    int existed = flags && g_ready ? exists(AT_FDCWD, path) : 1;
    FILE* f = real(path, mode);
    int saved = errno;
    if (f)
        opened(fileno(f), AT_FDCWD, path, flags, existed);
    errno = saved;
    return f;
}
// real_fopen is still null when fopen is called before setup; the comma expression runs INIT()
// first and then passes the resolved pointer.
FILE* fopen(const char* path, const char* mode) { return fopen_common(real_fopen ? real_fopen : (INIT(), real_fopen), path, mode); }
FILE* fopen64(const char* path, const char* mode) { return fopen_common(real_fopen64 ? real_fopen64 : (INIT(), real_fopen64), path, mode); }

int close(int fd)
{
    INIT();
    // The slot is cleared before the real close, so a number the kernel hands out again starts as
    // unknown; the trace's own slot is left marked kOther.
    pthread_mutex_lock(&g_lock);
    if (fd != g_trace)
        forget(fd);
    pthread_mutex_unlock(&g_lock);
    return real_close(fd);
}

static void synced(int fd, int result)
{
    // Only successful syncs are recorded; a file's sync carries an empty path, a folder's its path
    // under the root.
    if (result != 0)
        return;
    pthread_mutex_lock(&g_lock);
    struct fd_info* f = tracked(fd);
    if (f) {
        emit_u8('S');
        emit_u64(f->ino);
        emit_u8(f->folder);
        emit_str(f->folder && f->path ? f->path : "");
    }
    pthread_mutex_unlock(&g_lock);
}

int fsync(int fd)
{
    INIT();
    int r = real_fsync(fd);
    int saved = errno;
    synced(fd, r);
    errno = saved;
    return r;
}

int fdatasync(int fd)
{
    INIT();
    int r = real_fdatasync(fd);
    int saved = errno;
    synced(fd, r);
    errno = saved;
    return r;
}

static void truncated(int fd, int result, uint64_t length)
{
    // The new length is recorded whether the call cuts the file or grows it.
    if (result != 0)
        return;
    pthread_mutex_lock(&g_lock);
    struct fd_info* f = tracked(fd);
    if (f && !f->folder) {
        emit_u8('T');
        emit_u64(f->ino);
        emit_u64(length);
    }
    pthread_mutex_unlock(&g_lock);
}

int ftruncate(int fd, off_t length)
{
    INIT();
    int r = real_ftruncate(fd, length);
    int saved = errno;
    truncated(fd, r, (uint64_t)length);
    errno = saved;
    return r;
}

int ftruncate64(int fd, off64_t length)
{
    INIT();
    int r = real_ftruncate64(fd, length);
    int saved = errno;
    truncated(fd, r, (uint64_t)length);
    errno = saved;
    return r;
}

static void named(int type, const char* a, const char* b)
{
    // The lock keeps a record's type and strings together when several threads write records.
    pthread_mutex_lock(&g_lock);
    emit_u8((unsigned)type);
    emit_str(a);
    if (b)
        emit_str(b);
    pthread_mutex_unlock(&g_lock);
}

// Both paths are resolved before the call, while the folders still stand as
// they did. A name moved out from under the root counts as removed there.
#define NAME_CHANGE(type, call, fromfd, from, tofd, to)                         \
    INIT();                                                                     \
    char rel_a[PATH_MAX], rel_b[PATH_MAX];                                      \
    int in_a = g_ready && relative(fromfd, from, rel_a);                        \
    int in_b = g_ready && relative(tofd, to, rel_b);                            \
    int r = call;                                                               \
    int saved = errno;                                                          \
    if (r == 0 && in_a && in_b)                                                 \
        named(type, rel_a, rel_b);                                              \
    else if (r == 0 && in_a)                                                    \
        named('U', rel_a, NULL);                                                \
    errno = saved;                                                              \
    return r;

// Both names inside the root give 'R', only the source inside gives 'U' of the source, and only
// the target inside gives no record; link and linkat follow the same rule with 'L'.
int rename(const char* from, const char* to) { NAME_CHANGE('R', real_rename(from, to), AT_FDCWD, from, AT_FDCWD, to) }
int renameat(int fromfd, const char* from, int tofd, const char* to) { NAME_CHANGE('R', real_renameat(fromfd, from, tofd, to), fromfd, from, tofd, to) }
int renameat2(int fromfd, const char* from, int tofd, const char* to, unsigned flags) { NAME_CHANGE('R', real_renameat2(fromfd, from, tofd, to, flags), fromfd, from, tofd, to) }
int link(const char* from, const char* to) { NAME_CHANGE('L', real_link(from, to), AT_FDCWD, from, AT_FDCWD, to) }
int linkat(int fromfd, const char* from, int tofd, const char* to, int flags) { NAME_CHANGE('L', real_linkat(fromfd, from, tofd, to, flags), fromfd, from, tofd, to) }

#define ONE_NAME(type, call, dirfd, path)                \
    INIT();                                              \
    char rel[PATH_MAX];                                  \
    int in = g_ready && relative(dirfd, path, rel);      \
    int r = call;                                        \
    int saved = errno;                                   \
    if (r == 0 && in)                                    \
        named(type, rel, NULL);                          \
    errno = saved;                                       \
    return r;

// Only a successful call inside the root is recorded: unlink, unlinkat and remove as 'U', whether
// a file or a folder went, and mkdir and mkdirat as 'D'.
int unlink(const char* path) { ONE_NAME('U', real_unlink(path), AT_FDCWD, path) }
int unlinkat(int dirfd, const char* path, int flags) { ONE_NAME('U', real_unlinkat(dirfd, path, flags), dirfd, path) }
int remove(const char* path) { ONE_NAME('U', real_remove(path), AT_FDCWD, path) }
int mkdir(const char* path, mode_t mode) { ONE_NAME('D', real_mkdir(path, mode), AT_FDCWD, path) }
int mkdirat(int dirfd, const char* path, mode_t mode) { ONE_NAME('D', real_mkdirat(dirfd, path, mode), dirfd, path) }

// Exported with default visibility so that a traced program can find it with dlsym(RTLD_DEFAULT);
// marks enter the trace in order with file records under the same lock, placing each write before
// or after a mark.
__attribute__((visibility("default"))) void powercut_mark(const char* text)
{
    INIT();
    if (!g_ready)
        return;
    named('M', text, NULL);
}
