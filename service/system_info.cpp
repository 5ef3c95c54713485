/*
 * Gathers the figures for the system information lines: the build's version, physical memory, and
 * the clock as a time and a date. Memory comes from /proc/meminfo through
 * memory_figures_from_meminfo. It falls back to sysinfo(2) when the file cannot be read or lacks
 * either figure. system_info_lines turns the three into five display strings.
 */
#include "service/system_info.h"

#include "platform/small_file.h"
#include "service/build_info.h"
#include "service/time_date.h"

#include <array>
#include <charconv>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include <sys/sysinfo.h>

namespace halcyr::service {

namespace {

constexpr std::array<std::string_view, 7> kDays { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

// figure is a pointer to member, so one function formats either total_bytes or free_bytes.
std::string memory_line(const char* label, const std::optional<MemoryFigures>& memory, std::uint64_t MemoryFigures::*figure)
{
    if (!memory)
        return std::string(label) + "not known";
    char text[64];
    // The longest label, 20 digits and " Bytes" come to 43 characters, well inside the 64-byte
    // buffer.
    std::snprintf(text, sizeof text, "%s%" PRIu64 " Bytes", label, (*memory).*figure);
    return text;
}

}

const char* program_version() { return kProgramVersion; }

std::optional<MemoryFigures> memory_figures_from_meminfo(std::string_view meminfo)
{
    // Lines such as "MemAvailable:    8123456 kB".
    auto kilobytes = [meminfo](std::string_view name) -> std::optional<std::uint64_t> {
        std::size_t at = 0;
        // at steps past each newline, and a last line without a newline is still read.
        while (at < meminfo.size()) {
            std::size_t end = meminfo.find('\n', at);
            if (end == std::string_view::npos)
                end = meminfo.size();
            std::string_view line = meminfo.substr(at, end - at);
            at = end + 1;
            // The name must be followed directly by ':', so a longer key sharing the prefix is not
            // taken.
            if (!line.starts_with(name) || line.size() == name.size() || line[name.size()] != ':')
                continue;
            line.remove_prefix(name.size() + 1);
            while (!line.empty() && line.front() == ' ')
                line.remove_prefix(1);
            std::uint64_t value = 0;
            const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
            // The first matching line decides. No digits, bad digits, or a value whose byte count
            // would pass 64 bits gives nullopt rather than a search of later lines.
            if (error != std::errc() || rest == line.data() || value > UINT64_MAX / 1024)
                return std::nullopt;
            // Exactly " kB" must follow. For example, "MemAvailable:    8123456 kB" gives 8123456
            // × 1024 = 8318418944 bytes.
            if (std::string_view(rest, static_cast<std::size_t>(line.data() + line.size() - rest)) != " kB")
                return std::nullopt;
            return value * 1024;
        }
        return std::nullopt;
    };
    const std::optional<std::uint64_t> total = kilobytes("MemTotal");
    const std::optional<std::uint64_t> available = kilobytes("MemAvailable");
    if (!total || !available)
        return std::nullopt;
    return MemoryFigures { *total, *available };
}

std::optional<MemoryFigures> read_memory_figures()
{
    constexpr std::size_t kMeminfoLimit = 64 * 1024;
    const platform::SmallFile meminfo = platform::read_small_file("/proc/meminfo", kMeminfoLimit);
    if (meminfo.status == platform::SmallFile::Status::Read)
        if (std::optional<MemoryFigures> figures = memory_figures_from_meminfo(meminfo.bytes))
            return figures;
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return std::nullopt;
    // A mem_unit of 0 is taken as 1, so the products are not forced to 0.
    const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    // Free here is freeram, the unused pages, not the MemAvailable figure the file gives.
    return MemoryFigures { static_cast<std::uint64_t>(info.totalram) * unit, static_cast<std::uint64_t>(info.freeram) * unit };
}

std::array<std::string, 5> system_info_lines(const std::string& version, const platform::LocalTime& now,
    const std::optional<MemoryFigures>& memory)
{
    char time[32];
    // Hour 0 shows as 12 AM, 12 as 12 PM, and 13 as 1 PM.
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour12, now.minute, now.second, now.hour < 12 ? "AM" : "PM");

    // Starts empty, so an invalid time leaves the date line blank instead of indexing the tables
    // with a bad month or weekday.
    char date[48] = "";
    // For example, Friday 3 May 2024 gives "Friday  May 03, 2024", with two spaces after the day
    // name.
    if (platform::valid_local_time(now))
        std::snprintf(date, sizeof date, "%s  %s %02d, %d", kDays[static_cast<std::size_t>(day_of_week(now))].data(),
            kMonths[static_cast<std::size_t>(now.month - 1)].data(), now.day, now.year);

    return { "VER: " + version, time, date, memory_line("RAM MEMORY SIZE: ", memory, &MemoryFigures::total_bytes),
        memory_line("FREE RAM MEMORY: ", memory, &MemoryFigures::free_bytes) };
}

}
