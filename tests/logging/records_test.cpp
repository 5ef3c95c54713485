/*
 * Checks how a link status image becomes the 16-byte long-term record and the 18-byte sample
 * record. Values go high byte first, followed by the time of day, and for samples the date too.
 * The bytes are then decoded and their fields checked. The grain temperature comes from the sensor
 * the select byte names. A carry holds the last good reading for selections outside 0 to 2.
 */
#include "logging/records.h"

#include <gtest/gtest.h>

#include <vector>

namespace halcyr::logging {
namespace {

namespace off = link::offset;

// An image where every logged byte holds a value of its own.
link::StatusImage logged_values(std::uint8_t select)
{
    // Grain temperatures sit low byte first in the image, and the records turn them around.
    link::StatusImage image;
    auto& b = image.bytes();
    b[off::grain_temp_1] = 0x11; // low byte first in the image
    b[off::grain_temp_1 + 1] = 0x01;
    b[off::grain_temp_2] = 0x22;
    b[off::grain_temp_2 + 1] = 0x02;
    b[off::grain_temp_3] = 0x33;
    b[off::grain_temp_3 + 1] = 0x03;
    b[off::grain_temp_select] = select;
    b[off::incoming_grain_temp] = 0xFF; // -125: -12.5 F, high byte first
    b[off::incoming_grain_temp + 1] = 0x83;
    b[off::incoming_moisture] = 0x00; // 255: 25.5 %
    b[off::incoming_moisture + 1] = 0xFF;
    b[off::discharge_grain_temp] = 0x04; // 1055: 105.5 F
    b[off::discharge_grain_temp + 1] = 0x1F;
    b[off::discharge_moisture] = 0x00; // 155: 15.5 %
    b[off::discharge_moisture + 1] = 0x9B;
    b[off::meter_roll_speed] = 0x01; // 300
    b[off::meter_roll_speed + 1] = 0x2C;
    b[off::printer_bin_number] = 42;
    b[off::mc_speed_value] = 77;
    return image;
}

constexpr platform::LocalTime kAt { 2007, 3, 5, 15, 7, 42 };

TEST(LogRecords, LongTermRecordTakesTheSelectedSensorHighByteFirst)
{
    struct Case {
        std::uint8_t select;
        std::uint8_t high, low;
    };
    // Select values 0, 1 and 2 pick the first, second and third sensor.
    const Case cases[] = { { 0, 0x01, 0x11 }, { 1, 0x02, 0x22 }, { 2, 0x03, 0x33 } };
    for (const Case& c : cases) {
        GrainTempCarry carry {};
        LongTermBytes r = long_term_record(logged_values(c.select), kAt, carry);
        EXPECT_EQ(r, (LongTermBytes { c.high, c.low, 0xFF, 0x83, 0x00, 0xFF, 0x04, 0x1F, 0x00, 0x9B, 0x01, 0x2C, 42, 15, 7, 42 }))
            << "select " << int { c.select };
    }
}

TEST(LogRecords, AnUndefinedSensorSelectionKeepsThePreviousValueAndStartsFromZero)
{
    GrainTempCarry carry {};
    std::vector<std::pair<std::uint8_t, std::uint8_t>> got;
    // Select 7 comes before any good reading, so it gives 0. Select 9 repeats the second sensor's
    // value taken just before.
    for (std::uint8_t select : { 7, 1, 9, 2 }) {
        SampleBytes r = sample_record(logged_values(select), kAt, carry);
        got.emplace_back(r[0], r[1]);
    }
    EXPECT_EQ(got, (std::vector<std::pair<std::uint8_t, std::uint8_t>> { { 0, 0 }, { 0x02, 0x22 }, { 0x02, 0x22 }, { 0x03, 0x33 } }));
}

TEST(LogRecords, SampleRecordLayoutAndItsReading)
{
    GrainTempCarry carry {};
    SampleBytes r = sample_record(logged_values(0), kAt, carry);
    // The sample record leaves bytes 10 and 12 zero, puts the speed value 77 in byte 11, and adds
    // the month and day in bytes 16 and 17.
    EXPECT_EQ(r, (SampleBytes { 0x01, 0x11, 0xFF, 0x83, 0x00, 0xFF, 0x04, 0x1F, 0x00, 0x9B, 0, 77, 0, 15, 7, 42, 3, 5 }));

    std::optional<SampleRecord> s = decode_sample(r);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->dryer_grain_temp, 0x111);
    EXPECT_EQ(s->incoming_grain_temp, -125);
    EXPECT_EQ(s->incoming_moisture, 255);
    EXPECT_EQ(s->discharge_grain_temp, 1055);
    EXPECT_EQ(s->discharge_moisture, 155);
    EXPECT_EQ(s->mc_speed_value, 77);
    EXPECT_EQ((std::vector<int> { s->month, s->day, s->hour, s->minute, s->second }), (std::vector<int> { 3, 5, 15, 7, 42 }));

    std::optional<LongTermRecord> l = decode_long_term(long_term_record(logged_values(0), kAt, carry));
    ASSERT_TRUE(l);
    EXPECT_EQ(l->meter_roll_speed, 300);
    EXPECT_EQ(l->printer_bin_number, 42);
}

TEST(LogRecords, BytesThatCannotBeARecordAreRefusedWithAReason)
{
    GrainTempCarry carry {};
    const SampleBytes good = sample_record(logged_values(0), kAt, carry);
    struct Case {
        std::size_t at;
        std::uint8_t value;
    };
    // Each row breaks one byte: hour 24, minute 60, second 60, month 0 or 13, day 0, or a nonzero
    // byte 10 or 12. Each must be refused with a reason.
    const Case cases[] = { { 13, 24 }, { 14, 60 }, { 15, 60 }, { 16, 0 }, { 16, 13 }, { 17, 0 }, { 10, 1 }, { 12, 1 } };
    for (const Case& c : cases) {
        SampleBytes bad = good;
        bad[c.at] = c.value;
        std::string why;
        EXPECT_FALSE(decode_sample(bad, &why)) << "byte " << c.at << " = " << int { c.value };
        EXPECT_FALSE(why.empty());
    }
    // The day is checked against its month, so day 30 is refused in February.
    SampleBytes february_30 = good;
    february_30[16] = 2;
    february_30[17] = 30;
    EXPECT_FALSE(decode_sample(february_30));

    LongTermBytes late = long_term_record(logged_values(0), kAt, carry);
    // Hour 25 in byte 13 makes the long-term bytes fail to decode.
    late[13] = 25;
    EXPECT_FALSE(decode_long_term(late));
}

}
}
