/*
 * Helpers for the data log readers: text saying where a bad record lies, and a file's modification
 * time as local time.
 */
#include "export/data_log_source.h"

#include <ctime>

namespace halcyr::exporter {

std::string record_place(std::uint64_t index, std::size_t size, const std::string& why)
{
    return "record " + std::to_string(index + 1) + " (bytes " + std::to_string(index * size) + " to " + std::to_string(index * size + size - 1)
        + "): " + why;
}

platform::LocalTime modification_time(const InputFile& file)
{
    const std::time_t at = file.modified();
    std::tm tm {};
    localtime_r(&at, &tm);
    // tm_year counts from 1900 and tm_mon from 0.
    return { tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec };
}

}
