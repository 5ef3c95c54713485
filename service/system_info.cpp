#include "service/system_info.h"

#include "service/build_info.h"
#include "service/time_date.h"

#include <array>
#include <cinttypes>
#include <cstdio>
#include <string_view>

#include <sys/sysinfo.h>

namespace halcyr::service {

namespace {

constexpr std::array<std::string_view, 7> kDays { "Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday" };
constexpr std::array<std::string_view, 12> kMonths { "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec" };

std::string memory_line(const char* label, const std::optional<MemoryFigures>& memory, std::uint64_t MemoryFigures::*figure)
{
    if (!memory)
        return std::string(label) + "not known";
    char text[64];
    std::snprintf(text, sizeof text, "%s%" PRIu64 " Bytes", label, (*memory).*figure);
    return text;
}

}

const char* program_version() { return kProgramVersion; }

std::optional<MemoryFigures> read_memory_figures()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return std::nullopt;
    const std::uint64_t unit = info.mem_unit == 0 ? 1 : info.mem_unit;
    return MemoryFigures { static_cast<std::uint64_t>(info.totalram) * unit, static_cast<std::uint64_t>(info.freeram) * unit };
}

std::array<std::string, 5> system_info_lines(const std::string& version, const platform::LocalTime& now,
    const std::optional<MemoryFigures>& memory)
{
    char time[32];
    const int hour12 = now.hour % 12 == 0 ? 12 : now.hour % 12;
    std::snprintf(time, sizeof time, "%d:%02d:%02d %s", hour12, now.minute, now.second, now.hour < 12 ? "AM" : "PM");

    char date[48] = "";
    if (platform::valid_local_time(now))
        std::snprintf(date, sizeof date, "%s  %s %02d, %d", kDays[static_cast<std::size_t>(day_of_week(now))].data(),
            kMonths[static_cast<std::size_t>(now.month - 1)].data(), now.day, now.year);

    return { "VER: " + version, time, date, memory_line("RAM MEMORY SIZE: ", memory, &MemoryFigures::total_bytes),
        memory_line("FREE RAM MEMORY: ", memory, &MemoryFigures::free_bytes) };
}

}
