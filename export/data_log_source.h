#pragma once

#include "export/file_kind.h"
#include "export/source.h"
#include "platform/clock.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string>

namespace halcyr::exporter {

// A data log above this size is not one: a long-term log is 5 MiB at most,
// a graph log file 152 KiB.
constexpr std::uint64_t kLargestLogFile = 16 * 1024 * 1024;

// "record 3 (bytes 32 to 47): " + why.
std::string record_place(std::uint64_t index, std::size_t size, const std::string& why);

// The record `decode` makes of the bytes, or nothing with the reason. A
// block of zeros, what a file system can leave in place of data it never
// wrote before a crash, is never a record.
template <std::size_t Size, typename Decode>
auto decode_record(const std::uint8_t* bytes, std::string& why, Decode&& decode)
{
    const std::span<const std::uint8_t, Size> record(bytes, Size);
    if (std::all_of(record.begin(), record.end(), [](std::uint8_t b) { return b == 0; })) {
        why = "all bytes are 0";
        return decltype(decode(record, &why)) {};
    }
    return decode(record, &why);
}

// The first pass over a data log of `Size`-byte records: refuses a file that
// is a database or too large, counts the bad records into `left_out` and
// hands each good one, decoded, to `good`. `decode(bytes, why)` gives the
// record or nothing. A file given by the user that holds records but not
// one good one is refused as not of this kind.
template <std::size_t Size, typename Decode, typename Good>
bool check_records(const InputFile& file, Kind kind, bool found_by_name, LeftOut& left_out, std::string& why, Decode&& decode, Good&& good)
{
    const std::string path = file.path().string();
    if (is_sqlite_file(file)) {
        why = path + " is a database, not a " + kind_title(kind);
        return false;
    }
    if (file.size() > kLargestLogFile) {
        why = path + ": too large to be one " + kind_title(kind);
        return false;
    }
    std::uint64_t good_records = 0;
    left_out.record_size = Size;
    std::optional<std::size_t> torn = for_each_record_chunk(file, Size, [&](std::uint64_t first, const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::string reason;
            auto record = decode(bytes + i * Size, reason);
            if (record) {
                ++good_records;
                good(*record);
            } else if (left_out.bad_records++ == 0) {
                left_out.first_bad = record_place(first + i, Size, reason);
            }
        }
    }, why);
    if (!torn)
        return false;
    left_out.partial_bytes = *torn;
    if (good_records == 0 && left_out.bad_records > 0 && !found_by_name) {
        why = path + " is not a " + kind_title(kind) + ": " + left_out.first_bad;
        return false;
    }
    return true;
}

// The second pass: each good record, decoded, to `good`, in file order.
template <std::size_t Size, typename Decode, typename Good>
bool write_records(const InputFile& file, std::string& why, Decode&& decode, Good&& good)
{
    return for_each_record_chunk(file, Size, [&](std::uint64_t, const std::uint8_t* bytes, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            std::string reason;
            if (auto record = decode(bytes + i * Size, reason))
                good(*record);
        }
    }, why).has_value();
}

// The local time of the file's modification.
platform::LocalTime modification_time(const InputFile& file);

}
