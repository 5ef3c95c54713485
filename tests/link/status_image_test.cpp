/*
 * Checks StatusImage accessors and the field table against bytes poked at known offsets: each case
 * sets a few bytes, then compares the decoded value, byte order, sign, array direction or table
 * lookup. The field-table tests use find_field, entry_offset, write_entry and read_entry together,
 * so an offset from one feeds the others. The last test checks the writable fields against
 * parameter_rows, so both tables must agree on every offset a parameter can be written at.
 */
#include "link/parameters.h"
#include "link/status_image.h"

#include "support/display_board.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace halcyr::link {
namespace {

using testing::Poke;

// Builds a default StatusImage and pokes only the listed bytes into it, so each case sees just the
// bytes it sets.
StatusImage image_with(const std::vector<Poke>& pokes)
{
    StatusImage image;
    testing::poke(image.bytes(), pokes);
    return image;
}

// Both byte orders occur in the image, and BE16 values are signed only for
// temperatures and calibration offsets.
TEST(StatusImageValues, EachFieldReadsInItsOwnByteOrder)
{
    // read returns int64 so signed 16-bit, unsigned 16-bit and 32-bit results all compare against
    // one expected type.
    struct Case {
        const char* what;
        Poke bytes;
        std::function<std::int64_t(const StatusImage&)> read;
        std::int64_t expected;
    };
    // Worked values: 0x2C,0x01 low byte first is 0x012C = 300; 0xD8,0xFF is 0xFFD8, which is -40
    // as signed 16-bit; 0x00,0x9B high byte first is 155. Raw bushels 0x00000E10 = 3600 shows as 1
    // bushel. Dry timer 0x02,0x05 is 2 min 5 s = 125.
    const Case cases[] = {
        { "plenum 1 temperature, low byte first", { 81, { 0x2C, 0x01 } }, [](auto& s) { return s.plenum_temperature(1); }, 300 },
        { "plenum 1 setpoint below zero", { 69, { 0xD8, 0xFF } }, [](auto& s) { return s.plenum_setpoint(1); }, -40 },
        { "grain temperature setpoint", { 149, { 0xB4, 0x00 } }, [](auto& s) { return s.grain_temp_setpoint(); }, 180 },
        { "incoming moisture, high byte first", { 191, { 0x00, 0x9B } }, [](auto& s) { return s.incoming_moisture(); }, 155 },
        { "moisture above 0x7FFF stays positive", { 189, { 0x80, 0x01 } }, [](auto& s) { return s.discharge_moisture(); }, 0x8001 },
        { "total bushels x 3600", { 164, { 0x10, 0x0E, 0x00, 0x00 } }, [](auto& s) { return s.total_bushels_raw(); }, 3600 },
        { "shown as bushels", { 164, { 0x10, 0x0E, 0x00, 0x00 } }, [](auto& s) { return s.total_bushels(); }, 1 },
        { "all four bushel bytes count", { 164, { 0x00, 0x00, 0x00, 0x01 } }, [](auto& s) { return s.total_bushels_raw(); }, 0x01000000 },
        { "dry moisture offset is signed", { 232, { 0xFF, 0xFB } }, [](auto& s) { return s.dry_moisture_offset(); }, -5 },
        { "wet temperature offset is signed", { 243, { 0xFF, 0x38 } }, [](auto& s) { return s.wet_temp_offset(); }, -200 },
        { "sensor grain temperature is signed", { 193, { 0xFF, 0xF6 } }, [](auto& s) { return s.discharge_grain_temp(); }, -10 },
        { "bushels per hour is unsigned", { 173, { 0x80, 0x00 } }, [](auto& s) { return s.bushels_per_hour(); }, 0x8000 },
        { "batch count is high byte first", { 221, { 0x01, 0x02 } }, [](auto& s) { return s.batch_count(); }, 0x0102 },
        { "center adjust time is unsigned, low byte first", { 290, { 0xFF, 0xFF } }, [](auto& s) { return s.center_adjust_time(); }, 65535 },
        { "min:sec is minutes then seconds", { 9, { 0x02, 0x05 } }, [](auto& s) { return s.dry_timer().total_seconds(); }, 125 },
    };
    // Every case builds a fresh image, so bytes poked for one case cannot reach the next.
    for (const Case& c : cases)
        EXPECT_EQ(c.read(image_with({ c.bytes })), c.expected) << c.what;
}

// The board stores per-plenum and per-fan/heater arrays with number 6 first.
TEST(StatusImageValues, PlenumOneIsTheLastEntryOfEachArray)
{
    struct Case {
        const char* field;
        std::size_t plenum_1, plenum_6;
        // read takes the plenum or fan/heater number, 1 to 6.
        std::function<int(const StatusImage&, int)> read;
    };
    // Plenum 1 sits at the higher offset. For two-byte entries, 69 against 59 means a step of 2
    // per entry; for one-byte entries, 100 against 95 means a step of 1.
    const Case cases[] = {
        { "plenum_1_setpoint", 69, 59, [](auto& s, int n) { return s.plenum_setpoint(n); } },
        { "plenum_1_temperature", 81, 71, [](auto& s, int n) { return s.plenum_temperature(n); } },
        { "burner_differential", 100, 95, [](auto& s, int n) { return s.burner_differential(n); } },
        { "burner_mode", 106, 101, [](auto& s, int n) { return s.burner_mode(n); } },
        { "burner_output", 130, 125, [](auto& s, int n) { return s.burner_output(n); } },
        { "plenum_sensor_flags", 136, 131, [](auto& s, int n) { return s.plenum_sensor_flags(n); } },
        { "burner_sequence", 148, 143, [](auto& s, int n) { return s.burner_sequence(n); } },
    };
    for (const Case& c : cases) {
        // Distinct markers at both ends show the accessor picks the right end of the array, not
        // just any set byte.
        StatusImage image = image_with({ { c.plenum_1, { 0x11 } }, { c.plenum_6, { 0x66 } } });
        EXPECT_EQ(c.read(image, 1), 0x11) << c.field;
        EXPECT_EQ(c.read(image, 6), 0x66) << c.field;
    }

    const Field* differential = find_field("burner_differential");
    ASSERT_NE(differential, nullptr);
    // entry_offset counts back from the plenum-1 offset, so entry n is at 100 - (n - 1): 2 gives
    // 99 and 6 gives 95. Numbers outside 1..6 give nullopt.
    EXPECT_EQ(entry_offset(*differential, 1), 100u);
    EXPECT_EQ(entry_offset(*differential, 2), 99u);
    EXPECT_EQ(entry_offset(*differential, 6), 95u);
    EXPECT_EQ(entry_offset(*differential, 0), std::nullopt);
    EXPECT_EQ(entry_offset(*differential, 7), std::nullopt);
}

TEST(StatusImageValues, ConfigurationIndexesPastTheirTables)
{
    struct Case {
        std::uint8_t index;
        int fan_heaters;
        std::optional<int> length_feet;
    };
    // Index 0..4 maps to 1, 2, ?, 4 and 6 fan/heaters, and any larger index stays at six. Length
    // starts at 8 ft for index 0 and reaches 34 ft at 11 and 40 at 14. From 15 up the length is
    // nullopt rather than held at the last entry.
    const Case cases[] = {
        { 0, 1, 8 },
        { 1, 2, 10 },
        { 3, 4, 14 },
        { 4, 6, 16 },           // there is no five
        { 5, 6, 18 },           // past the fan/heater table: six
        { 10, 6, 28 },
        { 11, 6, 34 },          // no 30 or 32 feet
        { 14, 6, 40 },
        { 15, 6, std::nullopt }, // past the length table
        { 255, 6, std::nullopt },
    };
    for (const Case& c : cases) {
        // The same index goes into both bytes, so one case checks both lookups.
        StatusImage image = image_with({ { offset::fan_heater_index, { c.index } }, { offset::dryer_length_index, { c.index } } });
        EXPECT_EQ(image.fan_heater_count(), c.fan_heaters) << int(c.index);
        EXPECT_EQ(image.dryer_length_feet(), c.length_feet) << int(c.index);
    }

    // Index 1 means two fan/heaters, so only plenums 1 and 2 exist; 0 is out of range.
    StatusImage two = image_with({ { offset::fan_heater_index, { 1 } } });
    EXPECT_TRUE(two.plenum_exists(2));
    EXPECT_FALSE(two.plenum_exists(3));
    EXPECT_FALSE(two.plenum_exists(0));
}

TEST(StatusImageValues, LiveCopyStartsAsNotFilling)
{
    // Only run_flags starts nonzero, at 0xA0.
    ImageBytes live = initial_live_copy();
    for (std::size_t i = 0; i < kImageSize; ++i)
        EXPECT_EQ(live[i], i == offset::run_flags ? 0xA0 : 0x00) << i;
}

TEST(FieldTable, WriteEntryRoundTripsAndRefusesWhatTheEncodingCannotHold)
{
    struct Case {
        const char* field;
        int index;
        std::int64_t value;
        std::vector<std::uint8_t> bytes; // at the entry's offset; empty: refused
    };
    // Empty bytes mark a value that must be refused. The limits follow the encoding: 0..255 for
    // one byte, -32768..32767 for signed 16-bit, 0..65535 for unsigned 16-bit, 0..0xFFFFFFFF for
    // four bytes. Min:sec holds minutes then seconds, so 255*60+59 = 15359 gives 0xFF,0x3B, and
    // 15360 would need 60 seconds.
    const Case cases[] = {
        { "fan_heater_index", 0, 4, { 0x04 } },
        { "fan_heater_index", 0, 256, {} },
        { "fan_heater_index", 0, -1, {} },
        { "burner_differential", 1, 25, { 25 } },
        { "meter_roll_knob", 2, 0x1E, { 0x1E } },
        { "plenum_1_temperature", 0, 300, { 0x2C, 0x01 } },
        { "plenum_1_temperature", 0, -40, { 0xD8, 0xFF } },
        { "plenum_1_temperature", 0, 32768, {} },
        { "plenum_1_temperature", 0, -32769, {} },
        { "center_adjust_time", 0, 3420, { 0x5C, 0x0D } },
        { "center_adjust_time", 0, 65535, { 0xFF, 0xFF } },
        { "center_adjust_time", 0, -1, {} },
        { "incoming_moisture", 0, 155, { 0x00, 0x9B } },
        { "incoming_moisture", 0, 65536, {} },
        { "dry_moisture_offset", 0, -5, { 0xFF, 0xFB } },
        { "dry_moisture_offset", 0, 32767, { 0x7F, 0xFF } },
        { "dry_moisture_offset", 0, 32768, {} },
        { "total_bushels", 0, 3600, { 0x10, 0x0E, 0x00, 0x00 } },
        { "total_bushels", 0, 0xFFFFFFFFLL, { 0xFF, 0xFF, 0xFF, 0xFF } },
        { "total_bushels", 0, 0x100000000LL, {} },
        { "dry_timer", 0, 125, { 0x02, 0x05 } },
        { "dry_timer", 0, 255 * 60 + 59, { 0xFF, 0x3B } },
        { "dry_timer", 0, 255 * 60 + 60, {} },
        { "dry_timer", 0, -1, {} },
    };
    for (const Case& c : cases) {
        const Field* field = find_field(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // Scalar fields take entry 0; array fields take their 1-based entry number.
        std::optional<std::size_t> at = entry_offset(*field, c.index);
        ASSERT_TRUE(at) << c.field;

        ImageBytes image {};
        // The 0xEE filler makes any stray write, or any change to the image by a refused write,
        // visible.
        image.fill(0xEE);
        const ImageBytes before = image;
        bool written = write_entry(image, *field, *at, c.value);
        EXPECT_EQ(written, !c.bytes.empty()) << c.field << " " << c.value;
        if (!written) {
            EXPECT_EQ(image, before) << c.field << ": a refused value must leave the image alone";
            continue;
        }
        for (std::size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(image[*at + i], c.bytes[i]) << c.field << " byte " << i;
        // Nothing outside the entry is touched.
        for (std::size_t i = 0; i < kImageSize; ++i)
            if (i < *at || i >= *at + c.bytes.size()) {
                ASSERT_EQ(image[i], 0xEE) << c.field << " wrote byte " << i;
            }
        // Reading back the bytes just written must give the value that was written.
        EXPECT_EQ(read_entry(image, *field, *at), c.value) << c.field;
    }
}

// A two-byte field placed at 299 would run past the end of the image. write_entry must refuse it
// and leave byte 299 alone, and read_entry returns 0 instead of reading past the end.
TEST(FieldTable, EntriesThatWouldRunPastTheImageAreRefused)
{
    const Field* field = find_field("center_adjust_time");
    ASSERT_NE(field, nullptr);
    ImageBytes image {};
    image[299] = 0x12;
    EXPECT_FALSE(write_entry(image, *field, 299, 1));
    EXPECT_EQ(image[299], 0x12);
    EXPECT_EQ(read_entry(image, *field, 299), 0);
}

// A parameter's number is the offset where the board reports it, so the
// writable fields and the parameter rows must name the same offsets.
TEST(FieldTable, WritableFieldsAndParameterRowsNameTheSameOffsets)
{
    // The lookups match a row's id against a raw offset, because a parameter's id is its offset in
    // the image.
    auto rows = parameter_rows();
    auto has_row_at = [&](std::size_t at) {
        return std::any_of(rows.begin(), rows.end(), [&](const ParameterRow& r) { return r.id == at; });
    };
    for (const Field& f : status_fields()) {
        if (!f.writable)
            continue;
        // Per fan/heater fields need one row for each entry, 1 to count, each at its own offset.
        if (f.order == ArrayOrder::PerFanHeater) {
            for (int n = 1; n <= f.count; ++n)
                EXPECT_TRUE(has_row_at(*entry_offset(f, n))) << f.name << " entry " << n;
        } else {
            EXPECT_TRUE(has_row_at(f.offset)) << f.name;
        }
    }
    for (const ParameterRow& r : rows) {
        if (r.id == offset::panel_clock)
            continue; // the clock has no status field
        const Field* f = field_at(r.id);
        ASSERT_NE(f, nullptr) << r.name;
        EXPECT_TRUE(f->writable) << r.name << " reports at " << r.id << " inside " << f->name;
        // A row must end inside its field. For example, the 4-byte knob block at 159 may not spill
        // into the next field.
        EXPECT_LE(r.id + r.count, f->offset + f->total_size()) << r.name;
    }
}

}
}
