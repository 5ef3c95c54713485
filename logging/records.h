#pragma once

#include "link/status_image.h"
#include "platform/clock.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace halcyr::logging {

// The long-term log's 16-byte record and the 18-byte sample record of the
// short-term and graph logs. Two-byte values are stored high byte first.
constexpr std::size_t kLongTermRecordSize = 16;
constexpr std::size_t kSampleRecordSize = 18;
using LongTermBytes = std::array<std::uint8_t, kLongTermRecordSize>;
using SampleBytes = std::array<std::uint8_t, kSampleRecordSize>;

// The two bytes of the dryer grain temperature a record takes over from the
// previous one when the board's sensor selection is none of 0, 1, 2. A log
// starts from 0.
using GrainTempCarry = std::array<std::uint8_t, 2>;

LongTermBytes long_term_record(const link::StatusImage& image, const platform::LocalTime& now, GrainTempCarry& carry);
SampleBytes sample_record(const link::StatusImage& image, const platform::LocalTime& now, GrainTempCarry& carry);

// A record read back, in the units the panel shows: temperatures at the
// inlet and discharge in tenths of a degree F, moisture in tenths of a
// percent, the dryer grain temperature in whole degrees F.
struct LongTermRecord {
    int dryer_grain_temp = 0;
    int incoming_grain_temp = 0;
    int incoming_moisture = 0;
    int discharge_grain_temp = 0;
    int discharge_moisture = 0;
    int meter_roll_speed = 0; // tenths of RPM (hundredths on a KV series dryer)
    int printer_bin_number = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

struct SampleRecord {
    int dryer_grain_temp = 0;
    int incoming_grain_temp = 0;
    int incoming_moisture = 0;
    int discharge_grain_temp = 0;
    int discharge_moisture = 0;
    int mc_speed_value = 0; // metering-roll output in percent
    int hour = 0;
    int minute = 0;
    int second = 0;
    int month = 0;
    int day = 0;
    bool operator==(const SampleRecord&) const = default;
};

// The fields of a sample record as they are, without checking them: what
// the status chart shows of whatever a file holds.
SampleRecord sample_fields(std::span<const std::uint8_t, kSampleRecordSize> bytes);

// nullopt, with the reason, for bytes that cannot be such a record (a time
// of day out of range, a date that does not exist, a byte that is always 0
// holding something else): such a file is not one of these logs.
std::optional<LongTermRecord> decode_long_term(std::span<const std::uint8_t, kLongTermRecordSize> bytes, std::string* why = nullptr);
std::optional<SampleRecord> decode_sample(std::span<const std::uint8_t, kSampleRecordSize> bytes, std::string* why = nullptr);

}
