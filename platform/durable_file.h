#pragma once

#include <cstdint>
#include <filesystem>

#include <sys/types.h>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::platform {

// What a file operation that can fail gives back: done, or why not, in
// words ready for a message box or a log line.
struct FileResult {
    bool ok = false;
    std::string error;

    static FileResult done() { return { true, {} }; }
    static FileResult failed(std::string why) { return { false, std::move(why) }; }
};

// "cannot open X: No such file or directory", from errno.
std::string errno_text(std::string_view what, const std::filesystem::path& file);

// Makes the entries of `folder` (a new file, a rename, a removal) survive a
// power cut; a synced file is not reachable after one until its folder is.
bool sync_folder(const std::filesystem::path& folder);

// A name for a temporary file beside `target`, in its folder and so on its
// file system, that no other writer of this process or another uses:
// "HalcyrDryer.exe.tmp-PID-N".
std::filesystem::path temporary_beside(const std::filesystem::path& target);

// Replaces a file whole. The bytes go to a temporary file beside the target,
// which is synced and then renamed over it, and the folder is synced: a
// power cut leaves the old file or the new one, never a mix or a stale tail.
// Until commit() the target is untouched; a writer dropped without commit()
// removes its temporary file.
class FileReplacement {
public:
    // `mode` is the new file's permission bits (less the umask).
    explicit FileReplacement(std::filesystem::path target, mode_t mode = 0644);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once anything has failed; error() says what.
    bool write(std::string_view bytes);
    FileResult commit();
    // As commit(), for a file that must not be there yet: a file found at
    // the target (made meanwhile by another) is left as it is, and the
    // result says "exists already".
    FileResult commit_new();

    const std::string& error() const { return m_error; }

private:
    bool flush();
    // Writes out and syncs the temporary file, then renames it over the
    // target or, for a new file, links it there.
    FileResult finish(bool replace);

    std::filesystem::path m_target;
    std::filesystem::path m_temp;
    int m_fd = -1;
    std::string m_buffer;
    std::string m_error;
};

FileResult replace_file(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0644);

// A process killed between making a FileReplacement's temporary file
// (TARGET.tmp-PID-N) and its rename leaves it behind. Removes those of
// `target` whose process is gone, and returns them. Only regular files of
// exactly that pattern are removed, never a link's target; a temporary of a
// process still running is left to it. This process's own count as left by
// an earlier one with the same id: call it at start, before writing.
std::vector<std::filesystem::path> remove_stale_temporaries(const std::filesystem::path& target);
// Makes a file that is not there yet, whole or not at all; never replaces one.
FileResult write_new_file(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0644);

// FNV-1a over bytes, continued from `digest`: tells whether a file still
// holds bytes seen earlier without keeping them.
constexpr std::uint64_t kDigestStart = 0xcbf29ce484222325ULL;
std::uint64_t digest_bytes(std::string_view bytes, std::uint64_t digest = kDigestStart);

struct CopyResult {
    FileResult result;
    std::uint64_t bytes = 0;               // copied
    std::uint64_t digest = kDigestStart;   // of the bytes copied
};

// Copies the whole records of `source` present when the copy starts (its
// size rounded down to record_size; 1 copies every byte) into `target`, which
// must not exist yet: an existing file is never overwritten. Bytes appended
// to the source meanwhile are not copied. The copy and its folder are synced
// before it counts as done, so "copied" means on the medium, not in a cache.
// `mode` is the new file's permission bits (less the umask).
CopyResult copy_to_new_file(const std::filesystem::path& source, const std::filesystem::path& target,
    std::uint64_t record_size = 1, mode_t mode = 0644);

}
