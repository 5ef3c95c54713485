#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace halcyr::platform {

// Reads one of the panel's small files (settings, help texts, firmware)
// whatever stands at its path: only a regular file is read, so a FIFO or a
// device there never blocks the caller or feeds it without end, and only up
// to a limit.
struct SmallFile {
    enum class Status { Read, Missing, NotARegularFile, TooLarge, Unreadable };
    Status status = Status::Missing;
    std::string bytes;      // what was read
    std::uintmax_t size = 0; // the file's size, for a regular file
};

enum class OverLimit {
    Refuse,   // a larger file gives TooLarge and no bytes
    Truncate, // a larger file gives its first `limit` bytes
};

SmallFile read_small_file(const std::filesystem::path& path, std::size_t limit, OverLimit over = OverLimit::Refuse);

// A few words for a log line: "is not a regular file", "is larger than 65536 bytes".
std::string problem_text(const SmallFile& file, std::size_t limit);

}
