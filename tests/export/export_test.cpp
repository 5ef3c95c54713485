#include "export/export_options.h"
#include "export/export_run.h"
#include "support/manual_clock.h"
#include "support/temp_folder.h"
#include "logging/long_term_log.h"
#include "logging/records.h"
#include "logging/rolling_log.h"
#include "warnings/change_journal_store.h"
#include "warnings/history_store.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/time.h>

namespace halcyr::exporter {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;

struct Ran {
    int status = -1;
    std::string out;
    std::string messages;
};

Ran run(std::vector<std::string_view> args)
{
    OptionsResult parsed = parse_options(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    Ran r;
    if (!parsed.options)
        return r;
    std::ostringstream out, messages;
    r.status = run_export(*parsed.options, out, messages);
    r.out = out.str();
    r.messages = messages.str();
    return r;
}

std::string read_file(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

void set_mtime(const fs::path& file, const LocalTime& t)
{
    const std::time_t at = platform::machine_time(t);
    struct timeval times[2] = { { at, 0 }, { at, 0 } };
    ::utimes(file.c_str(), times);
}

// A long-term record with distinct values and the time of day given.
std::string long_term(int hour, int minute, int second, int moisture_out = 155)
{
    logging::LongTermBytes r { 0x00, 0x69, 0xFF, 0x83, 0x00, 0xFF, 0x04, 0x1F, 0, 0, 0x01, 0x2C, 7, 0, 0, 0 };
    r[8] = static_cast<std::uint8_t>(moisture_out >> 8);
    r[9] = static_cast<std::uint8_t>(moisture_out);
    r[13] = static_cast<std::uint8_t>(hour);
    r[14] = static_cast<std::uint8_t>(minute);
    r[15] = static_cast<std::uint8_t>(second);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

std::string sample(int month, int day, int hour, int minute, int speed = 77)
{
    logging::SampleBytes r { 0xFF, 0xF6, 0x02, 0xEE, 0x00, 0xC8, 0x02, 0x9E, 0x00, 0x8C, 0, 0, 0, 0, 0, 0, 0, 0 };
    r[11] = static_cast<std::uint8_t>(speed);
    r[13] = static_cast<std::uint8_t>(hour);
    r[14] = static_cast<std::uint8_t>(minute);
    r[16] = static_cast<std::uint8_t>(month);
    r[17] = static_cast<std::uint8_t>(day);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

constexpr const char* kLongTermHeader
    = "date,time,dryer_grain_temp_F,incoming_grain_temp_F,incoming_moisture_pct,discharge_grain_temp_F,discharge_moisture_pct,meter_roll_speed_rpm,printer_bin_number\n";

TEST(ExportOptions, WhatTheCommandLineAccepts)
{
    struct Case {
        std::vector<std::string_view> args;
        bool ok;
    };
    const Case cases[] = {
        { { "history" }, true },
        { { "long-term", "--root", "/r", "--json", "--out", "x.csv" }, true },
        { { "graph", "a.DAT", "b.DAT" }, true },
        { { "--help" }, true },
        { {}, false },
        { { "weather" }, false },
        { { "graph", "--root", "/r", "a.DAT" }, false },
        { { "graph", "--out" }, false },
        { { "graph", "--verbose" }, false },
    };
    for (const Case& c : cases) {
        OptionsResult r = parse_options(c.args);
        EXPECT_EQ(r.options.has_value(), c.ok) << (c.args.empty() ? "(none)" : c.args[0]) << " " << r.error;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    OptionsResult r = parse_options(std::vector<std::string_view> { "short-term", "--out=x.json", "--json", "f1", "f2" });
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->kind, Kind::ShortTerm);
    EXPECT_EQ(r.options->out, "x.json");
    EXPECT_EQ(r.options->files, (std::vector<std::string> { "f1", "f2" }));
}

TEST(Export, LongTermRowsCarryPanelUnitsAndDatesCountedBackFromTheCopy)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "LongTermDataLog07_03_06_00_10_00.DAT";
    write_file(file, long_term(23, 58, 0) + long_term(23, 59, 12, 5) + long_term(0, 5, 0, 1000));
    Ran r = run({ "long-term", file.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out, std::string(kLongTermHeader)
            + "2007-03-05,23:58:00,105,-12.5,25.5,105.5,15.5,30.0,7\n"
              "2007-03-05,23:59:12,105,-12.5,25.5,105.5,0.5,30.0,7\n"
              "2007-03-06,00:05:00,105,-12.5,25.5,105.5,100.0,30.0,7\n");
    EXPECT_EQ(r.messages, "");
}

TEST(Export, ThePanelsOwnLongTermLogIsDatedByItsModificationTime)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2011, 8, 1, 6, 0, 0 });
    logging::LongTermLog log(platform::PanelPaths(root.path()), clock);
    write_file(log.file(), long_term(22, 0, 0) + long_term(3, 0, 0) + long_term(5, 59, 0));
    set_mtime(log.file(), { 2011, 8, 2, 6, 0, 0 });
    Ran r = run({ "long-term", "--root", root.path().c_str(), "--json" });
    EXPECT_EQ(r.status, 0) << r.messages;
    std::istringstream lines(r.out);
    std::vector<std::string> dates;
    for (std::string line; std::getline(lines, line);)
        dates.push_back(line.substr(0, 39));
    EXPECT_EQ(dates, (std::vector<std::string> {
                         "{\"date\":\"2011-08-01\",\"time\":\"22:00:00\",",
                         "{\"date\":\"2011-08-02\",\"time\":\"03:00:00\",",
                         "{\"date\":\"2011-08-02\",\"time\":\"05:59:00\",",
                     }));
    EXPECT_NE(r.out.find("\"discharge_moisture_pct\":15.5,\"meter_roll_speed_rpm\":30.0,\"printer_bin_number\":7}"), std::string::npos) << r.out;
}

TEST(Export, SampleYearsComeFromTheFileNameAcrossNewYear)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "DATA_LOG_24HR07_12_31_23_50_00.DAT";
    write_file(file, sample(12, 31, 23, 55) + sample(1, 1, 0, 5, 100));
    Ran r = run({ "short-term", file.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out,
        "date,time,dryer_grain_temp_F,incoming_grain_temp_F,incoming_moisture_pct,discharge_grain_temp_F,discharge_moisture_pct,meter_roll_output_pct\n"
        "2007-12-31,23:55:00,-10,75.0,20.0,67.0,14.0,77\n"
        "2008-01-01,00:05:00,-10,75.0,20.0,67.0,14.0,100\n");
}

TEST(Export, TheGraphLogUnderARootIsReadOldestFileFirst)
{
    testing::TempFolder root;
    const fs::path folder = root.path() / "Hard Disk" / "GraphDataLog";
    write_file(folder / "GRAPH_DATA_LOG_24HR09_06_02_00_00_00.DAT", sample(6, 2, 0, 0, 2));
    write_file(folder / "GRAPH_DATA_LOG_24HR09_06_01_00_00_00.DAT", sample(6, 1, 0, 0, 1));
    write_file(folder / "notes.txt", "not a log");
    Ran r = run({ "graph", "--root", root.path().c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    std::istringstream lines(r.out);
    std::vector<std::string> rows;
    for (std::string line; std::getline(lines, line);)
        rows.push_back(line.substr(0, 10) + line.substr(line.rfind(',')));
    EXPECT_EQ(rows, (std::vector<std::string> { "date,time,,meter_roll_output_pct", "2009-06-01,1", "2009-06-02,2" }));
}

TEST(Export, AFileOfAnotherKindIsRefusedAndNothingIsWritten)
{
    testing::TempFolder card;
    testing::ManualClock clock;
    warnings::HistoryStore store(card.path() / "ShutdownHistoryDB", clock);
    ASSERT_TRUE(store.record_warning(14, 5).ok);
    const fs::path good = card.path() / "LongTermDataLog07_03_05_15_07_42.DAT";
    write_file(good, long_term(12, 0, 0));

    struct Case {
        const char* kind;
        std::string name;
        std::string bytes; // empty: the history database above
        const char* message;
    };
    const Case cases[] = {
        { "long-term", "notes.txt", "Dear farmer, the dryer ran well this week, see you soon.\n", "is not a long-term data log: record 1" },
        { "short-term", "GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT", sample(3, 5, 1, 0), "named as a graph data log" },
        { "graph", "LongTermDataLog07_03_05_15_07_42.DAT", "", "named as a long-term data log" },
        { "long-term", "ShutdownHistoryDB", "", "named as a shutdown history" },
        { "long-term", "copied.db", "", "is a database" },
        { "short-term", "DATA_LOG_24HR07_03_05_15_07_42.DAT", sample(3, 5, 1, 0) + sample(2, 30, 1, 0), "record 2" },
        { "history", "DryerShutdownHistory.txt", "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mär 05, 2007;3:07 PM;\n", "line 1" },
        { "history", "missing.txt", "-", "no such file" },
        { "journal", "history-copy.db", "", "is not a change journal database" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = card.path() / c.name;
        if (c.bytes.empty() && c.name != "ShutdownHistoryDB")
            fs::copy_file(card.path() / "ShutdownHistoryDB", file, fs::copy_options::overwrite_existing);
        else if (c.bytes != "-" && !c.bytes.empty())
            write_file(file, c.bytes);
        Ran r = run({ c.kind, good.c_str(), file.c_str() });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "") << "a refused input means no output at all";
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
        EXPECT_NE(r.messages.find(file.string()), std::string::npos) << r.messages;
    }
}

TEST(Export, AStoreNotMadeYetIsAnErrorOrWhenAskedAnEmptyTable)
{
    testing::TempFolder root;
    for (const char* kind : { "history", "long-term", "short-term", "graph", "journal" }) {
        SCOPED_TRACE(kind);
        const std::string_view args[] = { kind, "--root", root.path().native() };
        OptionsResult parsed = parse_options(args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        std::ostringstream out, messages;
        EXPECT_EQ(run_export(*parsed.options, out, messages), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(messages.str().find("no "), std::string::npos) << messages.str();

        parsed.options->absent_is_empty = true;
        std::ostringstream header, quiet;
        EXPECT_EQ(run_export(*parsed.options, header, quiet), 0) << quiet.str();
        const std::string table = header.str();
        EXPECT_EQ(table.rfind("date,time,", 0), 0u) << table;
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1) << "the header alone";
        EXPECT_EQ(quiet.str(), "");
    }
}

TEST(Export, APartialLastRecordIsLeftOutAndCounted)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "LongTermDataLog07_03_05_15_07_42.DAT";
    write_file(file, long_term(15, 0, 0) + long_term(15, 0, 12) + std::string("\x00\x69\xFF\x83\x00\xFF\x04", 7));
    Ran r = run({ "long-term", file.c_str() });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kLongTermHeader)
            + "2007-03-05,15:00:00,105,-12.5,25.5,105.5,15.5,30.0,7\n"
              "2007-03-05,15:00:12,105,-12.5,25.5,105.5,15.5,30.0,7\n");
    EXPECT_NE(r.messages.find("a partial last record (7 of 16 bytes) was left out"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("1 partial record left out"), std::string::npos) << r.messages;
}

TEST(Export, HistoryFromThePanelAndFromItsCardFileGiveTheSameRows)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2007, 3, 5, 15, 7, 0 });
    warnings::HistoryStore store(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(store.record_warning(14, 5).ok);
    clock.set({ 2007, 3, 5, 9, 30, 0 });
    ASSERT_TRUE(store.record_warning(2, 4).ok);
    clock.set({ 2007, 3, 6, 0, 1, 0 });
    ASSERT_TRUE(store.record_warning(3, 29).ok); // an empty slot of the table

    Ran panel = run({ "history", "--root", root.path().c_str() });
    EXPECT_EQ(panel.status, 0) << panel.messages;
    EXPECT_EQ(panel.out,
        "date,time,code,node_id,warning_id,node_name,warning_text\n"
        "2007-03-05,09:30:00,0204,2,4,FAN/HEATER #1,0204 - BURNER #1 PLENUM OVERHEAT\n"
        "2007-03-05,15:07:00,0E05,14,5,MAIN I/O,0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED\n"
        "2007-03-06,00:01:00,031D,3,29,FAN/HEATER #2,031D - UNKNOWN WARNING\n");

    const fs::path text = root.path() / "DryerShutdownHistory.txt";
    ASSERT_TRUE(store.export_to(text).result.ok);
    Ran card = run({ "history", text.c_str(), "--json" });
    EXPECT_EQ(card.status, 0) << card.messages;
    EXPECT_EQ(card.out,
        "{\"date\":\"2007-03-05\",\"time\":\"09:30:00\",\"code\":\"0204\",\"node_id\":2,\"warning_id\":4,\"node_name\":\"FAN/HEATER #1\","
        "\"warning_text\":\"0204 - BURNER #1 PLENUM OVERHEAT\"}\n"
        "{\"date\":\"2007-03-05\",\"time\":\"15:07:00\",\"code\":\"0E05\",\"node_id\":14,\"warning_id\":5,\"node_name\":\"MAIN I/O\","
        "\"warning_text\":\"0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED\"}\n"
        "{\"date\":\"2007-03-06\",\"time\":\"00:01:00\",\"code\":\"031D\",\"node_id\":3,\"warning_id\":29,\"node_name\":\"FAN/HEATER #2\","
        "\"warning_text\":\"031D - UNKNOWN WARNING\"}\n");
}

// A card file may hold rows whose text names no code (written before an
// empty slot of the table read as an unknown warning): the row stays, with
// no code and no ids.
TEST(Export, ACardRowWithoutACodeKeepsItsPlace)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "DryerShutdownHistory.txt";
    write_file(file, ";FAN/HEATER #2;Mar 06, 2007;12:01 AM;\r\n");
    Ran r = run({ "history", file.c_str(), "--json" });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out,
        "{\"date\":\"2007-03-06\",\"time\":\"00:01:00\",\"code\":\"\",\"node_id\":null,\"warning_id\":null,\"node_name\":\"FAN/HEATER #2\","
        "\"warning_text\":\"\"}\n");
}

TEST(Export, TheJournalListsEachChangeWithItsValuesTimesAndOutcome)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2024, 10, 3, 22, 15, 0 });
    warnings::ChangeJournal journal(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(journal.open_run().ok);
    auto event = [&](link::JournalEventKind kind, std::size_t row, std::vector<std::uint8_t> before = {}, std::vector<std::uint8_t> value = {}) {
        link::JournalEvent e;
        e.kind = kind;
        e.row = static_cast<std::uint8_t>(row);
        e.count = static_cast<std::uint8_t>(value.size());
        std::copy(before.begin(), before.end(), e.before.begin());
        std::copy(value.begin(), value.end(), e.value.begin());
        e.at = clock.local_time();
        clock.advance(1);
        return e;
    };
    using K = link::JournalEventKind;
    const std::vector<link::JournalEvent> events {
        event(K::Requested, link::row::plenum_1_setpoint, { 180, 0 }, { 190, 0 }),
        event(K::Requested, link::row::dry_timer_setpoint, { 45, 0 }, { 50, 30 }),
        event(K::Sent, link::row::plenum_1_setpoint),
        event(K::Requested, link::row::dry_timer_setpoint, { 45, 0 }, { 55, 0 }),
        event(K::Confirmed, link::row::plenum_1_setpoint),
    };
    ASSERT_TRUE(journal.apply(events).ok);

    Ran r = run({ "journal", "--root", root.path().c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out,
        "date,time,parameter_id,parameter,before,requested,before_bytes,requested_bytes,first_sent_at,confirmed_at,link_lost_at,ended_at,outcome\n"
        "2024-10-03,22:15:00,69,plenum_1_setpoint,180,190,B4 00,BE 00,2024-10-03 22:15:02,2024-10-03 22:15:04,,,confirmed\n"
        "2024-10-03,22:15:01,11,dry_timer_setpoint,45:00,50:30,2D 00,32 1E,,,,2024-10-03 22:15:03,superseded\n"
        "2024-10-03,22:15:03,11,dry_timer_setpoint,45:00,55:00,2D 00,37 00,,,,,pending\n");
}

TEST(Export, OutReplacesTheFileWhole)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "LongTermDataLog07_03_05_15_07_42.DAT";
    write_file(file, long_term(15, 0, 0));
    const fs::path out = card.path() / "long-term.csv";
    write_file(out, std::string(5000, 'x'));
    Ran r = run({ "long-term", file.c_str(), "--out", out.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(read_file(out), std::string(kLongTermHeader) + "2007-03-05,15:00:00,105,-12.5,25.5,105.5,15.5,30.0,7\n");
}

}
}
