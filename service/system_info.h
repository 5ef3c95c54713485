#pragma once

#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// System information (dialog 440): this program's version from the build,
// the panel's clock, and the machine's memory.
namespace halcyr::service {

// The version the build was configured as, e.g. "0.1 (98ed786)": the
// project's version and, from a git checkout, `git describe` of it.
const char* program_version();

struct MemoryFigures {
    std::uint64_t total_bytes = 0;
    std::uint64_t free_bytes = 0;
};

// The machine's physical memory now. Free is what is available to a new
// program without swapping (MemAvailable of /proc/meminfo: the free pages
// and the caches the kernel gives back), not the pages that happen to be
// unused; where the kernel does not say, the free pages of sysinfo(2).
// nullopt when neither can be read.
std::optional<MemoryFigures> read_memory_figures();

// MemTotal and MemAvailable of a /proc/meminfo text; nullopt without both.
std::optional<MemoryFigures> memory_figures_from_meminfo(std::string_view meminfo);

// The five lines of the dialog, top to bottom:
//   "VER: 0.1 (98ed786)", "2:07:42 PM", "Friday  May 03, 2024",
//   "RAM MEMORY SIZE: 4294967296 Bytes", "FREE RAM MEMORY: 1073741824 Bytes"
// Memory is counted in 64 bits: machines have more than 2 GiB.
std::array<std::string, 5> system_info_lines(const std::string& version, const platform::LocalTime& now,
    const std::optional<MemoryFigures>& memory);

}
