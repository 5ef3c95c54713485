/*
 * Exercises Board, which takes parameter items sent by a panel, writes them into a shared byte
 * image and reports what it did through a logging callback. The fixture gives one Board the image
 * m_image and a callback that collects lines in m_log. Each test sends items through apply, then
 * checks the image bytes, the log, the reply or the state file. Items are built by item() from an
 * id, which is the first image offset written, and the value bytes. The cases cover which offsets
 * a panel may set, the command bits in user_settings, counter_commands and printer_commands, kept
 * ranges and toggles, saved settings, and the reply's CRC.
 */
#include "sim/board.h"

#include "common/crc16.h"
#include "link/parameters.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace halcyr::sim {
namespace {

namespace off = link::offset;

// The id is the first image offset the item covers and count is the number of value bytes. The
// bytes are copied to the front of the item's fixed array, so a value must fit in that array.
ParameterItem item(std::uint16_t id, std::vector<std::uint8_t> value)
{
    ParameterItem i;
    i.id = id;
    i.count = static_cast<std::uint8_t>(value.size());
    std::copy(value.begin(), value.end(), i.bytes.begin());
    return i;
}

class BoardTest : public ::testing::Test {
protected:
    // m_image and m_log are declared before m_board, so both exist when the Board is built. The
    // lambda captures this, so every line the Board logs lands in m_log.
    BoardTest()
        : m_board(m_image, [this](const std::string& line) { m_log.push_back(line); })
    {
    }

    void apply(std::vector<ParameterItem> items) { m_board.apply(items); }
    // True when any logged line contains text anywhere in it. This lets tests check a message
    // without matching the whole line.
    bool logged(const std::string& text) const
    {
        for (const std::string& l : m_log)
            if (l.find(text) != std::string::npos)
                return true;
        return false;
    }

    link::ImageBytes m_image {};
    std::vector<std::string> m_log;
    Board m_board;
};

// A two-byte item fills its id and the byte after it in the order sent. For example, the item at
// 69 puts 0xB4 at 69 and 0x00 at 70.
TEST_F(BoardTest, ItemsAreReportedBackAtTheirOffset)
{
    apply({ item(69, { 0xB4, 0x00 }), item(269, { 2, 30 }), item(3, { 4 }) });
    EXPECT_EQ(m_image[69], 0xB4);
    EXPECT_EQ(m_image[70], 0x00);
    EXPECT_EQ(m_image[269], 2);
    EXPECT_EQ(m_image[270], 30);
    EXPECT_EQ(m_image[3], 4);
}

// Each row is sent as one item whose bytes are all 0x44, and every byte of the row must come back
// unchanged.
TEST_F(BoardTest, EveryParameterThePanelSendsIsTaken)
{
    // The board and the panel agree on which bytes are parameters: an item
    // the board ignored would stay pending on the panel for ever.
    for (const link::ParameterRow& row : link::parameter_rows()) {
        if (row.id == off::meter_roll_knob)
            continue; // the knob block has its own rules, tested below
        if (row.id == off::meter_roll_voltage_limits || row.id == off::meter_roll_voltage_limits + 1)
            continue; // kept within their ranges, tested below
        SCOPED_TRACE(std::string(row.name));
        // The image is zeroed for each row, so a 0x44 left by an earlier row cannot make a later
        // check pass.
        m_image.fill(0);
        apply({ item(row.id, std::vector<std::uint8_t>(row.count, 0x44)) });
        for (std::size_t i = 0; i < row.count; ++i)
            EXPECT_EQ(m_image[row.id + i], 0x44) << "byte " << row.id + i;
    }
    // This is checked once for all rows: no log line may mention an ignored item.
    EXPECT_FALSE(logged("ignored"));
}

TEST_F(BoardTest, ItemsForReportedOnlyBytesAreIgnored)
{
    // Warnings and measurements are the board's own; a panel cannot set them.
    apply({ item(off::warning_id, { 5 }), item(off::plenum_temperatures, { 1, 2 }), item(off::moisture_setpoint - 1, { 9, 9 }) });
    EXPECT_EQ(m_image[off::warning_id], 0);
    EXPECT_EQ(m_image[off::plenum_temperatures], 0);
    EXPECT_EQ(m_image[off::moisture_setpoint - 1], 0) << "an item straddling a reported byte is ignored whole";
    EXPECT_EQ(m_image[off::moisture_setpoint], 0);
    EXPECT_TRUE(logged("ignored item for parameter 185"));
}

// No clock is known until a panel_clock item arrives. The expected string shows how the five bytes
// read: 7 is the minute, 14 the hour, 3 the day, 5 the month and 24 the year, giving 2024-05-03
// 14:07.
TEST_F(BoardTest, PanelClockIsKept)
{
    EXPECT_FALSE(m_board.clock());
    apply({ item(off::panel_clock, { 7, 14, 3, 5, 24 }) });
    ASSERT_TRUE(m_board.clock());
    EXPECT_EQ(format_panel_clock(*m_board.clock()), "2024-05-03 14:07");
    // The clock bytes are also kept in the image as sent.
    EXPECT_EQ(m_image[off::panel_clock + 1], 14);
}

// In user_settings, 0x02 saves and 0x01 restores; neither bit stays in the image. 0x82 saves, and
// only 0x80 is kept.
TEST_F(BoardTest, SaveThenRestoreBringsBackTheSettingsOnly)
{
    apply({ item(69, { 200, 0 }), item(off::dry_timer, { 4, 0 }) });
    apply({ item(off::user_settings, { 0x82 }) }); // save, SI units
    EXPECT_TRUE(logged("settings saved"));
    EXPECT_EQ(m_image[off::user_settings], 0x80) << "command bits are never kept";

    // This changes a setting, the running dry_timer and user_settings, so the restore below shows
    // which of them come back.
    apply({ item(69, { 150, 0 }), item(off::dry_timer, { 1, 0 }), item(off::user_settings, { 0x00 }) });
    apply({ item(off::user_settings, { 0x01 }) }); // restore
    EXPECT_TRUE(logged("settings restored"));
    EXPECT_EQ(m_image[69], 200);
    EXPECT_EQ(m_image[off::user_settings], 0x80);
    EXPECT_EQ(m_image[off::dry_timer], 1) << "a running timer is no setting";
}

// keep_factory_settings takes the image as it is now, with 69 at 190. A restore with nothing saved
// brings those values back.
TEST_F(BoardTest, RestoreBeforeAnySaveBringsBackTheStartingSettings)
{
    m_image[69] = 190;
    m_board.keep_factory_settings();
    apply({ item(69, { 120, 0 }) });
    apply({ item(off::user_settings, { 0x01 }) });
    EXPECT_EQ(m_image[69], 190);
}

// The state file keeps saved settings across Board instances. A second Board with its own image
// and a silent logger loads the file and restores what the first one saved.
TEST_F(BoardTest, SavedSettingsSurviveInTheStateFile)
{
    halcyr::testing::TempFolder dir("board-test");
    std::string path = (dir / "saved").string();
    std::string error;

    m_board.set_state_file(path);
    // When the path does not exist yet, loading succeeds and leaves the saved settings as they
    // were.
    ASSERT_TRUE(m_board.load_state_file(&error)) << "no file yet is no error: " << error;
    // The save bit 0x02 both saves the settings and writes the file at once.
    apply({ item(69, { 210, 0 }), item(off::user_settings, { 0x02 }) });
    ASSERT_TRUE(std::filesystem::exists(path));

    link::ImageBytes other {};
    Board restarted(other, [](const std::string&) { });
    restarted.set_state_file(path);
    ASSERT_TRUE(restarted.load_state_file(&error)) << error;
    restarted.apply(std::vector { item(off::user_settings, { 0x01 }) });
    EXPECT_EQ(other[69], 210);

    std::ofstream(path) << "dryer-sim saved settings 1\n69 210\n185 3\n";
    EXPECT_FALSE(restarted.load_state_file(&error));
    EXPECT_NE(error.find("line 3"), std::string::npos) << error;
}

// Bit 3 (0x08) of counter_commands zeroes all four total_bushels bytes, whatever they held before.
TEST_F(BoardTest, CounterClearZeroesTheCounterAndEchoesTheCommand)
{
    m_image[off::total_bushels] = 0x10;
    m_image[off::total_bushels + 1] = 0x0E;
    m_image[off::total_bushels + 3] = 0x01;
    apply({ item(off::counter_commands, { 0x08 }) });
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(m_image[off::total_bushels + i], 0);
    EXPECT_EQ(m_image[off::counter_commands], 0x08) << "echoed as sent until the panel sends it without bit 3";
    apply({ item(off::counter_commands, { 0x00 }) });
    EXPECT_EQ(m_image[off::counter_commands], 0x00);
}

// The first limit byte is raised to at least 165. The second is held at 64 or below, and 0 is
// allowed. Cases run in order against the same image.
TEST_F(BoardTest, MeteringRollOutputLimitsStayInTheirRanges)
{
    struct Case {
        std::uint16_t id;
        std::uint8_t sent;
        std::uint8_t kept;
    };
    const Case cases[] = {
        { off::meter_roll_voltage_limits, 191, 191 },
        { off::meter_roll_voltage_limits, 165, 165 },
        { off::meter_roll_voltage_limits, 164, 165 },
        { off::meter_roll_voltage_limits, 0, 165 },
        { off::meter_roll_voltage_limits + 1, 64, 64 },
        { off::meter_roll_voltage_limits + 1, 65, 64 },
        { off::meter_roll_voltage_limits + 1, 0, 0 },
    };
    for (const Case& c : cases) {
        // int{} makes gtest print the uint8_t as a number, not as a character.
        SCOPED_TRACE(::testing::Message() << c.id << " " << int { c.sent });
        apply({ item(c.id, { c.sent }) });
        EXPECT_EQ(m_image[c.id], c.kept);
    }
    // The percent is the limit over 255: 191 / 255 is 74.9 %.
    EXPECT_TRUE(logged("metering roll output at maximum speed 191 (74.9 %)"));
    EXPECT_TRUE(logged("metering roll output at minimum speed 65 is above 64: kept at 64"));
}

// The output test of the meter rolls screen: bits 0-1 of byte 238.
TEST_F(BoardTest, MeteringRollOutputTestIsTold)
{
    // The limits are written straight into the image, so the test messages show 190 / 255 = 74.5 %
    // and 32 / 255 = 12.5 %.
    m_image[off::meter_roll_voltage_limits] = 190;
    m_image[off::meter_roll_voltage_limits + 1] = 32;
    apply({ item(off::counter_commands, { 0x01 }) });
    apply({ item(off::counter_commands, { 0x02 }) });
    // 0x0A keeps test bit 1 from the previous 0x02 and adds the counter clear bit 3. The test
    // output does not change, so no line is logged.
    apply({ item(off::counter_commands, { 0x0A }) }); // a counter clear alongside changes no test output
    apply({ item(off::counter_commands, { 0x00 }) });
    // Exactly three lines are expected: a change of test output is told once, and a clear is told
    // once.
    EXPECT_EQ(m_log, (std::vector<std::string> { "metering roll output test: driving the maximum, 74.5 %",
                          "metering roll output test: driving the minimum, 12.5 %", "metering roll output test ended" }));
}

// Going by the log, bit 5 of metering_options set means the sensor failure shutdown is off. A
// change in bit 4 alone is not logged.
TEST_F(BoardTest, TheMeteringRollSensorSwitchIsTold)
{
    apply({ item(off::metering_options, { 0x30 }) });
    apply({ item(off::metering_options, { 0x10 }) });
    apply({ item(off::metering_options, { 0x00 }) }); // the reverse option alone
    EXPECT_EQ(m_log, (std::vector<std::string> { "metering roll sensor failure shutdown off", "metering roll sensor failure shutdown on" }));
}

// The cases share one image and run in order. The third case can only log "enabled" because the
// second one set the in-effect bit.
TEST_F(BoardTest, AirSwitchTestingFollowsTheInstalledBurnerModes)
{
    constexpr std::size_t kInEffect = 118; // fan/heater 1's flags, bit 5
    // The fan/heater count decides which burner_mode offsets are live, so the item at 101 falls
    // outside them.
    m_image[off::fan_heater_index] = 2;    // three fan/heaters: burner modes at 104..106
    struct Case {
        const char* what;
        std::uint16_t burner_mode;
        std::uint8_t value;
        std::uint8_t airflow_flags; // byte 148
        bool in_effect_after;
        const char* told;
    };
    const Case cases[] = {
        { "past the installed fan/heaters: nothing", 101, 0x04, 0, false, nullptr },
        { "fan/heater 3 disables it", 104, 0x04, 0, true, "air switch testing disabled" },
        { "cleared again: enabled", 104, 0x00, 0, false, "air switch testing enabled" },
        { "refused once the airflow test time is out", 106, 0x07, 0x08, false, "air switch testing disable refused" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_log.clear();
        // Byte 148 is reset for every case, so only the refusal case has its 0x08 bit set.
        m_image[148] = c.airflow_flags;
        apply({ item(c.burner_mode, { c.value }) });
        EXPECT_EQ(m_image[c.burner_mode], c.value) << "echoed as sent";
        // This reads bit 5 of fan/heater 1's flags byte as 0 or 1.
        EXPECT_EQ((m_image[kInEffect] >> 5) & 1, c.in_effect_after ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(logged(c.told));
        } else {
            EXPECT_FALSE(logged("air switch"));
        }
    }
}

// Bit 7 of the knob byte is a push toggle owned by the board. The panel's bit 7 is dropped, the
// old bit 7 is kept, and bit 6 is cleared. For example, 0x80 before and 0x41 sent give 0x81.
TEST_F(BoardTest, KnobBlockKeepsThePushToggle)
{
    struct Case {
        const char* what;
        std::uint8_t before;
        std::vector<std::uint8_t> value;
        std::uint8_t after;
    };
    const Case cases[] = {
        { "pushed stays pushed", 0x80, { 0x02, 70, 50, 30 }, 0x82 },
        { "panel cannot push", 0x00, { 0x81, 70, 50, 30 }, 0x01 },
        { "bit 6 is cleared", 0x80, { 0x41, 70, 50, 30 }, 0x81 },
        { "selector alone", 0x80, { 0x00 }, 0x80 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_image[off::meter_roll_knob] = c.before;
        apply({ item(off::meter_roll_knob, c.value) });
        EXPECT_EQ(m_image[off::meter_roll_knob], c.after);
        // The bytes after the knob byte are taken exactly as sent.
        for (std::size_t i = 1; i < c.value.size(); ++i)
            EXPECT_EQ(m_image[off::meter_roll_knob + i], c.value[i]);
    }
    // An item that starts after the knob byte leaves the knob byte's 0x80 from the last case in
    // place.
    apply({ item(160, { 11, 22, 33 }) }); // the speeds alone
    EXPECT_EQ(m_image[off::meter_roll_knob], 0x80);
    EXPECT_EQ(m_image[162], 33);
}

// Bit 5 of the second printer_commands byte is a print request. It is logged when it arrives,
// shown in the next reply, and cleared by reply_sent, so later replies and the image show 0x01.
TEST_F(BoardTest, APrintRequestIsLoggedOnceAndClearsAfterTheNextReply)
{
    apply({ item(off::printer_commands, { 0x00, 0x21 }) });
    EXPECT_EQ(m_log, (std::vector<std::string> { "printing moisture control summary" }));
    EXPECT_EQ(m_board.reply()[off::printer_commands + 1], 0x21) << "the reply to the request still shows it";
    m_board.reply_sent();
    EXPECT_EQ(m_board.reply()[off::printer_commands + 1], 0x01) << "a later reply shows it done, the other bits kept";
    m_board.reply_sent();
    EXPECT_EQ(m_image[off::printer_commands + 1], 0x01);

    m_log.clear();
    // Sending the cleared value again starts no print and logs nothing.
    apply({ item(off::printer_commands, { 0x00, 0x01 }) });
    EXPECT_TRUE(m_log.empty());
}

// Each change to the printer and data logger settings is logged in the order the items are sent.
// For printer_options, the 0x40 bit of the second byte is told as "printer disabled".
TEST_F(BoardTest, PrinterAndLoggerSettingsAreTakenAndTold)
{
    apply({ item(off::data_logger_flags, { 0x01 }), item(off::printer_options, { 0x00, 0x40 }), item(off::printer_grain_type, { 3 }),
        item(off::printer_bin_number, { 42 }) });
    EXPECT_EQ(m_image[off::data_logger_flags], 0x01);
    EXPECT_EQ(m_image[off::printer_options + 1], 0x40);
    EXPECT_EQ(m_image[off::printer_grain_type], 3);
    EXPECT_EQ(m_image[off::printer_bin_number], 42);
    EXPECT_EQ(m_log, (std::vector<std::string> { "data logger on", "printer disabled", "printer grain type soybeans", "printer bin number 42" }));

    m_log.clear();
    // The bin number 42 is sent again and matches the image, so it adds no line.
    apply({ item(off::data_logger_flags, { 0x00 }), item(off::printer_options, { 0x00, 0x00 }), item(off::printer_bin_number, { 42 }) });
    EXPECT_EQ(m_log, (std::vector<std::string> { "data logger off", "printer enabled" })) << "an unchanged bin number is not told";
}

// reply() copies the image and adds a CRC that crc16_matches accepts.
TEST_F(BoardTest, ReplyIsTheImageAndItsCrc)
{
    m_image[81] = 0x2C;
    m_image[82] = 0x01;
    ReplyBytes r = m_board.reply();
    EXPECT_EQ(r[81], 0x2C);
    EXPECT_EQ(r[82], 0x01);
    EXPECT_TRUE(crc16_matches(r));
}

// In a five-speed mc_scheme such as 0x84, an item for meter_roll_med_speed is also written to
// speed_offset. In 0x81 it is not.
TEST_F(BoardTest, TheFiveSpeedNormalSpeedIsItsSetpointAndSetupChangesAreLogged)
{
    m_image[off::mc_scheme] = 0x84;
    m_image[off::speed_offset] = 42;
    apply({ item(off::meter_roll_med_speed, { 47 }) });
    EXPECT_EQ(m_image[off::speed_offset], 47);
    EXPECT_TRUE(logged("meter_roll_med_speed 47"));

    m_image[off::mc_scheme] = 0x81;
    apply({ item(off::meter_roll_med_speed, { 30 }) });
    EXPECT_EQ(m_image[off::speed_offset], 47) << "only in the 5 speed schemes";

    // Setup changes are logged as a name and a value. A per-unit field is logged with its unit
    // index, for example "burner_mode[2] 3".
    apply({ item(off::max_unload_rate, { 0, 85 }), item(link::per_unit_offset(off::burner_mode, 2), { 3 }) });
    EXPECT_TRUE(logged("max_unload_rate 85"));
    EXPECT_TRUE(logged("burner_mode[2] 3"));
    const std::size_t lines = m_log.size();
    // A value equal to what the image already holds adds no log line.
    apply({ item(off::max_unload_rate, { 0, 85 }) });
    EXPECT_EQ(m_log.size(), lines) << "a value sent again is no change";
}

}
}
