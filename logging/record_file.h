#pragma once

#include "platform/clock.h"
#include "platform/durable_file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace halcyr::logging {

enum class CreateMode {
    OpenOrCreate, // append to the file, making it when missing
    NewOnly,      // make a new file; an existing one is never touched
};

struct AppendResult {
    platform::FileResult result;
    bool created = false;      // the file did not exist before
    std::uint64_t torn_bytes = 0; // a partial record cut from the end first
    std::uint64_t size = 0;    // the file's size afterwards
};

// Appends one fixed-size record and syncs it (fdatasync) before returning,
// so a power cut loses at most the record being written. A partial record
// left at the end by an earlier cut is cut back first, so every record
// stays at a multiple of its size. The file is never read; on a failed or
// short write it is cut back to whole records. Anything but a regular file
// at the name (a FIFO, a link, a folder) is refused and left untouched.
AppendResult append_record(const std::filesystem::path& file, std::span<const std::uint8_t> record, CreateMode mode);

// The size of a file without opening or creating it; 0 when there is none
// or it is not a regular file (a link is not followed).
std::uint64_t file_size_or_zero(const std::filesystem::path& file);

// The time stamp in the data log file names, "yy_MM_dd_HH_mm_ss":
// 07_03_05_15_07_42.
std::string name_stamp(const platform::LocalTime& t);
// The stamp at the start of `text` as a time (years 2000 to 2099); nullopt
// when it is not one.
std::optional<platform::LocalTime> parse_name_stamp(std::string_view text);

}
