/*
 * Packs the status image into the two fixed byte layouts of the data logs and reads them back.
 * Both layouts share the first ten bytes: a grain temperature and four sensor values, two bytes
 * each. The long-term record follows with the meter roll speed, the bin number and the time of
 * day; the sample record follows with the speed value, the time of day, and the month and day.
 * Decoding reverses the packing and checks that the time, and for samples the date and the bytes
 * kept at zero, are possible. The GrainTempCarry passed to the writers holds the last selected
 * grain temperature from one record to the next.
 */
#include "logging/records.h"

namespace halcyr::logging {

namespace off = link::offset;

namespace {

// Bytes of the selected grain temperature sensor, high byte first; the
// image keeps them low byte first.
void put_grain_temp(const link::StatusImage& image, std::uint8_t* out, GrainTempCarry& carry)
{
    // The select value indexes this table; only 0, 1 and 2 choose a sensor.
    static constexpr std::size_t kSensor[] = { off::grain_temp_1, off::grain_temp_2, off::grain_temp_3 };
    const std::uint8_t select = image.u8(off::grain_temp_select);
    // An out-of-range select leaves carry as it was, so the record repeats the last reading taken.
    if (select < 3) {
        const std::size_t at = kSensor[select];
        // The image holds the low byte first, so at + 1 is the high byte and goes first.
        carry = { image.u8(at + 1), image.u8(at) };
    }
    out[0] = carry[0];
    out[1] = carry[1];
}

// The four sensor values the two layouts share, bytes 2 to 9.
void put_sensor_values(const link::StatusImage& image, std::uint8_t* out)
{
    static constexpr std::size_t kFields[] = { off::incoming_grain_temp, off::incoming_moisture, off::discharge_grain_temp, off::discharge_moisture };
    // Value i goes to bytes 2 + 2i and 3 + 2i, so the fourth value ends at byte 9.
    for (std::size_t i = 0; i < 4; ++i) {
        out[2 + 2 * i] = image.u8(kFields[i]);
        out[3 + 2 * i] = image.u8(kFields[i] + 1);
    }
}

int be16(const std::uint8_t* b) { return b[0] << 8 | b[1]; }
// Reinterprets the 16 bits as two's complement: bytes FF FE give -2.
int be16_signed(const std::uint8_t* b) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(be16(b))); }

bool time_of_day_ok(int hour, int minute, int second, std::string* why)
{
    // Only upper bounds are checked, since callers pass byte values that cannot be negative.
    if (hour < 24 && minute < 60 && second < 60)
        return true;
    if (why)
        *why = "time of day " + std::to_string(hour) + ":" + std::to_string(minute) + ":" + std::to_string(second) + " does not exist";
    return false;
}

}

LongTermBytes long_term_record(const link::StatusImage& image, const platform::LocalTime& now, GrainTempCarry& carry)
{
    // Zero-filled first, so any byte not set below stays 0.
    LongTermBytes r {};
    put_grain_temp(image, r.data(), carry);
    put_sensor_values(image, r.data());
    r[10] = image.u8(off::meter_roll_speed);
    r[11] = image.u8(off::meter_roll_speed + 1);
    r[12] = image.u8(off::printer_bin_number);
    // Only the time of day is stored; this layout holds no date.
    r[13] = static_cast<std::uint8_t>(now.hour);
    r[14] = static_cast<std::uint8_t>(now.minute);
    r[15] = static_cast<std::uint8_t>(now.second);
    return r;
}

SampleBytes sample_record(const link::StatusImage& image, const platform::LocalTime& now, GrainTempCarry& carry)
{
    SampleBytes r {};
    put_grain_temp(image, r.data(), carry);
    put_sensor_values(image, r.data());
    // Only one byte of the speed value is taken, into byte 11; bytes 10 and 12 stay 0, which
    // decode_sample checks.
    r[11] = image.u8(off::mc_speed_value);
    r[13] = static_cast<std::uint8_t>(now.hour);
    r[14] = static_cast<std::uint8_t>(now.minute);
    r[15] = static_cast<std::uint8_t>(now.second);
    r[16] = static_cast<std::uint8_t>(now.month);
    r[17] = static_cast<std::uint8_t>(now.day);
    return r;
}

std::optional<LongTermRecord> decode_long_term(std::span<const std::uint8_t, kLongTermRecordSize> b, std::string* why)
{
    LongTermRecord r;
    // Temperatures are read signed; moisture and speed are read unsigned.
    r.dryer_grain_temp = be16_signed(&b[0]);
    r.incoming_grain_temp = be16_signed(&b[2]);
    r.incoming_moisture = be16(&b[4]);
    r.discharge_grain_temp = be16_signed(&b[6]);
    r.discharge_moisture = be16(&b[8]);
    r.meter_roll_speed = be16(&b[10]);
    r.printer_bin_number = b[12];
    r.hour = b[13];
    r.minute = b[14];
    r.second = b[15];
    // Only the time is checked; the bin number and the sensor values are taken as they come.
    if (!time_of_day_ok(r.hour, r.minute, r.second, why))
        return std::nullopt;
    return r;
}

// No checks here, so this also reads records that decode_sample would refuse.
SampleRecord sample_fields(std::span<const std::uint8_t, kSampleRecordSize> b)
{
    SampleRecord r;
    r.dryer_grain_temp = be16_signed(&b[0]);
    r.incoming_grain_temp = be16_signed(&b[2]);
    r.incoming_moisture = be16(&b[4]);
    r.discharge_grain_temp = be16_signed(&b[6]);
    r.discharge_moisture = be16(&b[8]);
    r.mc_speed_value = be16(&b[10]);
    r.hour = b[13];
    r.minute = b[14];
    r.second = b[15];
    r.month = b[16];
    r.day = b[17];
    return r;
}

std::optional<SampleRecord> decode_sample(std::span<const std::uint8_t, kSampleRecordSize> b, std::string* why)
{
    SampleRecord r = sample_fields(b);
    // sample_record writes bytes 10 and 12 as 0; any other value means the bytes are not such a
    // record.
    if (b[10] != 0 || b[12] != 0) {
        if (why)
            *why = "bytes 10 and 12 are not 0";
        return std::nullopt;
    }
    if (!time_of_day_ok(r.hour, r.minute, r.second, why))
        return std::nullopt;
    // February 29 exists in some year; the year comes from elsewhere.
    static constexpr int kDays[] = { 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    // February allows 29 here. Month 2 with day 30 is refused, and so is month 0.
    if (r.month < 1 || r.month > 12 || r.day < 1 || r.day > kDays[r.month - 1]) {
        if (why)
            *why = "date " + std::to_string(r.month) + "/" + std::to_string(r.day) + " does not exist";
        return std::nullopt;
    }
    return r;
}

}
