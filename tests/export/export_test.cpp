/*
 * Tests the export tool's option parsing and run_export without starting a process. Each test
 * builds its inputs in a temporary folder: raw log records from the helpers below, SQLite stores
 * written through HistoryStore and ChangeJournal, or card text files. It then runs the export into
 * string streams and checks the exact rows, the messages and the exit status. Dates come from file
 * names, modification times and the records' own fields, so several tests set these with care. The
 * later groups cover refused outputs and inputs, bad records, clocks that go back, code page text,
 * CSV formula quoting, stores exported as stored, and bounded memory on a full log.
 */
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

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <fstream>
#include <sstream>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

namespace halcyr::exporter {
namespace {

namespace fs = std::filesystem;
using platform::LocalTime;
using halcyr::testing::read_file;

// Outcome of one in-process export. status stays -1 when the options did not parse, out holds what
// the export wrote, and messages holds the diagnostics stream.
struct Ran {
    int status = -1;
    std::string out;
    std::string messages;
};

// Parses args and runs the export against two in-memory streams. A parse failure both fails the
// current test through EXPECT_TRUE and returns a Ran with status -1, so a caller checking the
// status sees a mismatch rather than dereferencing an empty optional.
Ran run(std::vector<std::string_view> args)
{
    OptionsResult parsed = parse_options(args);
    EXPECT_TRUE(parsed.options) << parsed.error;
    Ran r;
    if (!parsed.options)
        return r;
    // The streams are separate so that a test can require out to be empty on a refusal while
    // messages carries the reason.
    std::ostringstream out, messages;
    r.status = run_export(*parsed.options, out, messages);
    r.out = out.str();
    r.messages = messages.str();
    return r;
}


// Creates missing parent folders first, because most tests write into subfolders such as "Hard
// Disk/GraphDataLog" that do not exist yet. trunc replaces any earlier content, so a file reused
// by name across cases holds only the latest case's bytes.
void write_file(const fs::path& file, const std::string& bytes)
{
    fs::create_directories(file.parent_path());
    // The temporary ofstream is closed at the end of this statement, so the bytes are on disk
    // before the export opens the file.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Gives the file's access and modification times the machine time of t, as platform::machine_time
// converts it. The tests that date records from the modification time rely on this.
void set_mtime(const fs::path& file, const LocalTime& t)
{
    const std::time_t at = platform::machine_time(t);
    // utimes takes two entries, access time first and modification time second, here with zero
    // microseconds.
    struct timeval times[2] = { { at, 0 }, { at, 0 } };
    ::utimes(file.c_str(), times);
}

// A long-term record with distinct values and the time of day given.
std::string long_term(int hour, int minute, int second, int moisture_out = 155)
{
    // Starts from a fixed 16-byte record and overwrites only the moisture and time fields, so the
    // rows of a test differ in just those. Bytes 8 and 9 hold moisture_out high byte first: 1000
    // gives 0x03 and 0xE8. The tests expect the default 155 to come out as 15.5, 5 as 0.5 and 1000
    // as 100.0.
    logging::LongTermBytes r { 0x00, 0x69, 0xFF, 0x83, 0x00, 0xFF, 0x04, 0x1F, 0, 0, 0x01, 0x2C, 7, 0, 0, 0 };
    r[8] = static_cast<std::uint8_t>(moisture_out >> 8);
    r[9] = static_cast<std::uint8_t>(moisture_out);
    // Hour, minute and second go into bytes 13 to 15 unchecked, so a test can write 24:00:00 to
    // make a bad record.
    r[13] = static_cast<std::uint8_t>(hour);
    r[14] = static_cast<std::uint8_t>(minute);
    r[15] = static_cast<std::uint8_t>(second);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// Builds an 18-byte sample record for the short-term and graph logs with a chosen month, day,
// hour, minute and speed; the other bytes stay fixed. The tests expect the year to come from the
// file name or the modification time.
std::string sample(int month, int day, int hour, int minute, int speed = 77)
{
    logging::SampleBytes r { 0xFF, 0xF6, 0x02, 0xEE, 0x00, 0xC8, 0x02, 0x9E, 0x00, 0x8C, 0, 0, 0, 0, 0, 0, 0, 0 };
    // The cast keeps only the low byte of speed, so useful values lie in 0 to 255. It comes back
    // as the last column, meter_roll_output_pct. Month and day are unchecked, which lets tests
    // write 2/30 or month 13 as bad records.
    r[11] = static_cast<std::uint8_t>(speed);
    r[13] = static_cast<std::uint8_t>(hour);
    r[14] = static_cast<std::uint8_t>(minute);
    r[16] = static_cast<std::uint8_t>(month);
    r[17] = static_cast<std::uint8_t>(day);
    return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

// The rows of an export without the header, each cut to its first `width` characters.
std::vector<std::string> rows(const std::string& out, std::size_t width = std::string::npos)
{
    // For example, a header plus two rows with width 19 gives two strings of date and time, such
    // as "2007-03-05,15:00:00". An empty out gives an empty vector.
    std::istringstream lines(out);
    std::vector<std::string> got;
    std::string line;
    // This first getline consumes the header, so it never reaches the result.
    std::getline(lines, line);
    while (std::getline(lines, line))
        got.push_back(line.substr(0, width));
    return got;
}

// Runs raw SQL on a store file to place values there that the stores' own API would not write.
// ASSERT_EQ in a void helper returns from this helper only, so the calling test goes on after a
// failed open.
void sql(const fs::path& db, const std::string& statement)
{
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(handle, statement.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // sqlite3_free accepts a null pointer, so the message is freed whether or not the statement
    // failed.
    sqlite3_free(error);
    sqlite3_close(handle);
}

// The CSV header of every long-term export; the tests that compare the whole output put it in
// front of their rows.
constexpr const char* kLongTermHeader
    = "date,time,dryer_grain_temp_F,incoming_grain_temp_F,incoming_moisture_pct,discharge_grain_temp_F,discharge_moisture_pct,meter_roll_speed_rpm,printer_bin_number\n";

// Each case checks only whether parsing succeeds, and that a refusal comes with a message. The
// refused ones are: no arguments, an unknown kind, graph given both a root and files, --out with
// no value, and an unknown flag.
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
        // The trace prints the first argument, or "(none)" for an empty list, to tell the cases
        // apart.
        EXPECT_EQ(r.options.has_value(), c.ok) << (c.args.empty() ? "(none)" : c.args[0]) << " " << r.error;
        if (!c.ok) {
            EXPECT_FALSE(r.error.empty());
        }
    }
    // Covers the "--out=value" form and positional files after flags, which must keep their order.
    OptionsResult r = parse_options(std::vector<std::string_view> { "short-term", "--out=x.json", "--json", "f1", "f2" });
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->kind, Kind::ShortTerm);
    EXPECT_EQ(r.options->out, "x.json");
    EXPECT_EQ(r.options->files, (std::vector<std::string> { "f1", "f2" }));
}

// The file name's 07_03_06_00_10_00 stands for the time the copy was made, and dates are counted
// back from it. The last record, 00:05, falls on 2007-03-06. The one before it, 23:59:12, is later
// in the day than 00:05, so it must belong to 03-05, and 23:58 follows it there.
TEST(Export, LongTermRowsCarryPanelUnitsAndDatesCountedBackFromTheCopy)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "LongTermDataLog07_03_06_00_10_00.DAT";
    // moisture_out 5 and 1000 show the tenths in the output: 0.5 and 100.0.
    write_file(file, long_term(23, 58, 0) + long_term(23, 59, 12, 5) + long_term(0, 5, 0, 1000));
    Ran r = run({ "long-term", file.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out, std::string(kLongTermHeader)
            + "2007-03-05,23:58:00,105,-12.5,25.5,105.5,15.5,30.0,7\n"
              "2007-03-05,23:59:12,105,-12.5,25.5,105.5,0.5,30.0,7\n"
              "2007-03-06,00:05:00,105,-12.5,25.5,105.5,100.0,30.0,7\n");
    // A clean file gives no messages at all.
    EXPECT_EQ(r.messages, "");
}

// The file's modification time, 2011-08-02 06:00, dates the last record. Counting back, 05:59 and
// 03:00 fall on 08-02. 22:00 is later in the day than 03:00, so it goes to 08-01.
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
    // In JSON the value columns are numbers without quotes, and the bin number comes last.
    EXPECT_NE(r.out.find("\"discharge_moisture_pct\":15.5,\"meter_roll_speed_rpm\":30.0,\"printer_bin_number\":7}"), std::string::npos) << r.out;
}

// The name gives 2007-12-31 23:50. The second record's 1/1 comes after December in the file, so it
// gets the next year, 2008.
TEST(Export, SampleYearsComeFromTheFileNameAcrossNewYear)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "DATA_LOG_24HR07_12_31_23_50_00.DAT";
    // Speed 100 in the second record makes the two rows differ in their last column.
    write_file(file, sample(12, 31, 23, 55) + sample(1, 1, 0, 5, 100));
    Ran r = run({ "short-term", file.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out,
        "date,time,dryer_grain_temp_F,incoming_grain_temp_F,incoming_moisture_pct,discharge_grain_temp_F,discharge_moisture_pct,meter_roll_output_pct\n"
        "2007-12-31,23:55:00,-10,75.0,20.0,67.0,14.0,77\n"
        "2008-01-01,00:05:00,-10,75.0,20.0,67.0,14.0,100\n");
}

// The files are written newest first and must be read oldest first, in the order of the dates in
// their names. notes.txt sits in the same folder, yet the run still succeeds and adds no row for
// it.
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

// Each case passes a good long-term file first and the bad file second. The whole run must then
// fail with status 1 and write nothing, so rows already read from the good file are not emitted.
// The message must also name the bad file.
TEST(Export, AFileOfAnotherKindIsRefusedAndNothingIsWritten)
{
    testing::TempFolder card;
    testing::ManualClock clock;
    // A real history database with one warning, copied into the cases whose bytes are empty.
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
    // The refusals come from several sources: content, a name of another log kind (even with valid
    // sample bytes), a database where a log or journal is expected, impossible dates 2/30 and
    // month 13 in the first record, a card date spelled "Mär", and a missing file. Where the first
    // record is bad the file is refused at record 1, unlike ExportRecords, where later bad records
    // are only skipped.
    const Case cases[] = {
        { "long-term", "notes.txt", "Dear farmer, the dryer ran well this week, see you soon.\n", "is not a long-term data log: record 1" },
        { "short-term", "GRAPH_DATA_LOG_24HR07_03_05_15_07_42.DAT", sample(3, 5, 1, 0), "named as a graph data log" },
        { "graph", "LongTermDataLog07_03_05_15_07_42.DAT", "", "named as a long-term data log" },
        { "long-term", "ShutdownHistoryDB", "", "named as a shutdown history" },
        { "long-term", "copied.db", "", "is a database" },
        { "short-term", "samples.bin", sample(2, 30, 1, 0) + sample(13, 1, 1, 0), "is not a short-term data log: record 1" },
        { "history", "DryerShutdownHistory.txt", "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mär 05, 2007;3:07 PM;\n", "line 1" },
        { "history", "missing.txt", "-", "no such file" },
        { "journal", "history-copy.db", "", "is not a change journal database" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = card.path() / c.name;
        // An empty bytes field means a copy of the history database, except for the database
        // itself, which already exists. "-" means no file is made, so that input stays missing.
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

// Runs each kind against an empty root twice. Without absent_is_empty the run fails with a "no
// ..." message and no output. With it, the run succeeds, writes the header line alone and reports
// nothing.
TEST(Export, AStoreNotMadeYetIsAnErrorOrWhenAskedAnEmptyTable)
{
    testing::TempFolder root;
    for (const char* kind : { "history", "long-term", "short-term", "graph", "journal" }) {
        SCOPED_TRACE(kind);
        // On POSIX native() returns a reference to a std::string, so this string_view stays valid
        // as long as root lives.
        const std::string_view args[] = { kind, "--root", root.path().native() };
        OptionsResult parsed = parse_options(args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        std::ostringstream out, messages;
        EXPECT_EQ(run_export(*parsed.options, out, messages), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_NE(messages.str().find("no "), std::string::npos) << messages.str();

        // The flag is set directly on the already parsed options rather than through arguments.
        parsed.options->absent_is_empty = true;
        std::ostringstream header, quiet;
        EXPECT_EQ(run_export(*parsed.options, header, quiet), 0) << quiet.str();
        const std::string table = header.str();
        // rfind with start 0 can only match at the beginning, so this checks that the table starts
        // with "date,time,".
        EXPECT_EQ(table.rfind("date,time,", 0), 0u) << table;
        EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 1) << "the header alone";
        EXPECT_EQ(quiet.str(), "");
    }
}

// Seven trailing bytes are fewer than a 16-byte record. The two whole records are still exported,
// the status stays 0, and the messages carry both the per-file detail and a total count.
TEST(Export, APartialLastRecordIsLeftOutAndCounted)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "LongTermDataLog07_03_05_15_07_42.DAT";
    // The explicit length 7 is needed because the bytes contain zeros, which would end a C string
    // early.
    write_file(file, long_term(15, 0, 0) + long_term(15, 0, 12) + std::string("\x00\x69\xFF\x83\x00\xFF\x04", 7));
    Ran r = run({ "long-term", file.c_str() });
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, std::string(kLongTermHeader)
            + "2007-03-05,15:00:00,105,-12.5,25.5,105.5,15.5,30.0,7\n"
              "2007-03-05,15:00:12,105,-12.5,25.5,105.5,15.5,30.0,7\n");
    EXPECT_NE(r.messages.find("a partial last record (7 of 16 bytes) was left out"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("1 partial record left out"), std::string::npos) << r.messages;
}

// The warnings are recorded at 15:07, then 09:30 on the same day, then 00:01 on the next day, yet
// the rows come out in time order. Each code is the node id then the warning id as two hex digits
// each: 14,5 gives 0E05 and 3,29 gives 031D.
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

    // export_to writes the card text file. Reading it back with --json must give the same rows, so
    // the card's month names and AM/PM times convert back to the same dates and times.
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
    // The line starts with ';', so the warning text is empty. 12:01 AM must read as 00:01, and the
    // \r\n ending is accepted.
    testing::TempFolder card;
    const fs::path file = card.path() / "DryerShutdownHistory.txt";
    write_file(file, ";FAN/HEATER #2;Mar 06, 2007;12:01 AM;\r\n");
    Ran r = run({ "history", file.c_str(), "--json" });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(r.out,
        "{\"date\":\"2007-03-06\",\"time\":\"00:01:00\",\"code\":\"\",\"node_id\":null,\"warning_id\":null,\"node_name\":\"FAN/HEATER #2\","
        "\"warning_text\":\"\"}\n");
}

// Five events one second apart from 22:15:00. plenum_1 is requested, sent at :02 and confirmed at
// :04. The first dry_timer request is superseded by the second at :03, which becomes its ended_at,
// and the second stays pending.
TEST(Export, TheJournalListsEachChangeWithItsValuesTimesAndOutcome)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2024, 10, 3, 22, 15, 0 });
    warnings::ChangeJournal journal(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(journal.open_run().ok);
    // Builds one event. before and value are copied into the event's fixed arrays, and count is
    // value's size, so the Sent and Confirmed events carry no values. at is read before the clock
    // moves on one second.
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
    // The same stored bytes are shown two ways: dry_timer bytes 2D 00 and 32 1E come out as 45:00
    // and 50:30, plenum B4 00 as 180, alongside the raw hex columns.
    EXPECT_EQ(r.out,
        "date,time,parameter_id,parameter,before,requested,before_bytes,requested_bytes,first_sent_at,confirmed_at,link_lost_at,ended_at,outcome\n"
        "2024-10-03,22:15:00,69,plenum_1_setpoint,180,190,B4 00,BE 00,2024-10-03 22:15:02,2024-10-03 22:15:04,,,confirmed\n"
        "2024-10-03,22:15:01,11,dry_timer_setpoint,45:00,50:30,2D 00,32 1E,,,,2024-10-03 22:15:03,superseded\n"
        "2024-10-03,22:15:03,11,dry_timer_setpoint,45:00,55:00,2D 00,37 00,,,,,pending\n");
}

// The output is first filled with 5000 bytes, more than the export writes. Afterwards it must hold
// the export alone, so the file is replaced rather than written over in place. With --out, nothing
// goes to the out stream.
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

namespace halcyr::exporter {
namespace {

// Every target here reaches an input or the stores. The hard link has another name but is the same
// file; "card/./name" is a longer path to the log; "stores" is a symlink into the Hard Disk
// folder. Each run must fail with status 1 and "nothing written", and afterwards the log and
// database bytes must be unchanged.
TEST(ExportOutput, AnOutputThatIsAnInputOrAStoreIsRefusedAndNothingIsTouched)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2007, 3, 5, 15, 7, 0 });
    warnings::HistoryStore store(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(store.record_warning(14, 5).ok);
    const fs::path database = store.file();
    const fs::path card = root.path() / "Hard Disk2";
    const fs::path log = card / "LongTermDataLog07_03_05_15_07_42.DAT";
    write_file(log, long_term(15, 0, 0));
    fs::create_hard_link(log, card / "linked.DAT");
    fs::create_directory_symlink(root.path() / "Hard Disk", card / "stores");
    fs::copy_file(database, card / "copy.db");

    struct Case {
        const char* what;
        std::vector<std::string> args;
        fs::path out;
        const char* message;
    };
    // The root as a string, used both as an argument and for building the expected paths.
    const std::string r = root.path().string();
    const Case cases[] = {
        { "the input itself", { "long-term", log.string() }, log, "is the input" },
        { "the input by another name", { "long-term", log.string() }, card / "linked.DAT", "is the input" },
        { "the input by a longer path", { "long-term", log.string() }, card / "." / log.filename(), "is the input" },
        { "the live history", { "history", "--root", r }, database, "is the input" },
        { "the live history from a copy", { "history", (card / "copy.db").string() }, database, "where the panel keeps its stores" },
        { "a new file among the stores", { "history", "--root", r }, root.path() / "Hard Disk" / "DataLog" / "history.csv", "where the panel keeps its stores" },
        { "the stores through a symlink", { "history", "--root", r }, card / "stores" / "history.csv", "where the panel keeps its stores" },
        { "the root folder", { "history", "--root", r }, root.path() / "history.csv", "where the panel keeps its stores" },
    };
    // Snapshot taken before any case runs, so the check at the end covers all of them together.
    const std::string history_before = read_file(database);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The string_views point into c.args and into out, and both outlive the run call.
        std::vector<std::string_view> args(c.args.begin(), c.args.end());
        const std::string out = c.out.string();
        args.push_back("--out");
        args.push_back(out);
        // Recorded so that a refused run can be required to neither create nor delete the target.
        const bool existed = fs::exists(c.out);
        Ran ran = run(args);
        EXPECT_EQ(ran.status, 1);
        EXPECT_NE(ran.messages.find(c.message), std::string::npos) << ran.messages;
        EXPECT_NE(ran.messages.find("nothing written"), std::string::npos) << ran.messages;
        EXPECT_EQ(fs::exists(c.out), existed);
    }
    EXPECT_EQ(read_file(log), long_term(15, 0, 0));
    EXPECT_EQ(read_file(database), history_before);

    // The card beside the stores is where exports go.
    Ran fine = run({ "history", "--root", r, "--out", (card / "history.csv").c_str() });
    // The same history written into the card folder beside the stores is accepted.
    EXPECT_EQ(fine.status, 0) << fine.messages;
    EXPECT_NE(read_file(card / "history.csv").find("0E05"), std::string::npos);
}

// Three non-regular entries in turn at the log's path. remove_all clears the previous case's entry
// first, including a whole folder. The symlink points at a valid log outside the folder and must
// still be refused.
TEST(ExportInputs, OnlyRegularFilesAreReadAndNeverThroughASymlink)
{
    testing::TempFolder root;
    const fs::path folder = root.path() / "Hard Disk" / "DataLog";
    const fs::path outside = root.path() / "elsewhere.DAT";
    write_file(outside, long_term(12, 0, 0));
    fs::create_directories(folder);
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* message;
    };
    const Case cases[] = {
        { "a symlink", [&](const fs::path& f) { fs::create_symlink(outside, f); }, "a symbolic link" },
        { "a FIFO", [](const fs::path& f) { ASSERT_EQ(::mkfifo(f.c_str(), 0644), 0); }, "not a file" },
        { "a folder", [](const fs::path& f) { fs::create_directory(f); }, "not a file" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path log = folder / "LongTermDataLog.dat";
        fs::remove_all(log);
        c.make(log);
        Ran r = run({ "long-term", "--root", root.path().c_str() });
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.messages.find(c.message), std::string::npos) << r.messages;
    }
}

// Bad records between good ones are skipped and counted, and the first is described with its
// number and byte range. Record 2 covers bytes 16 to 31 with 16-byte records and 18 to 35 with
// 18-byte ones. All-zero records count as bad, and the status stays 0.
TEST(ExportRecords, BadRecordsAreLeftOutCountedAndTheRestExported)
{
    testing::TempFolder card;
    const std::string zeros16(16, '\0'), zeros18(18, '\0');
    struct Case {
        const char* kind;
        std::string name;
        std::string bytes;
        std::vector<std::string> rows; // first 19 characters: date and time
        const char* message;
    };
    const Case cases[] = {
        { "long-term", "LongTermDataLog07_03_05_15_07_42.DAT", long_term(15, 0, 0) + long_term(24, 0, 0) + long_term(15, 0, 12),
            { "2007-03-05,15:00:00", "2007-03-05,15:00:12" }, "1 bad record left out (the first: record 2 (bytes 16 to 31): time of day 24:0:0" },
        { "long-term", "LongTermDataLog07_03_05_15_07_42.DAT", long_term(14, 0, 0) + zeros16 + zeros16 + long_term(14, 0, 12),
            { "2007-03-05,14:00:00", "2007-03-05,14:00:12" }, "2 bad records left out (the first: record 2 (bytes 16 to 31): all bytes are 0)" },
        { "short-term", "DATA_LOG_24HR07_03_05_15_07_42.DAT", sample(3, 5, 15, 10) + sample(2, 30, 1, 0) + zeros18 + sample(3, 5, 15, 20),
            { "2007-03-05,15:10:00", "2007-03-05,15:20:00" }, "2 bad records left out (the first: record 2 (bytes 18 to 35): date 2/30" },
        { "history", "DryerShutdownHistory.txt",
            "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\r\nbroken line\r\n"
            "0204 - BURNER #1 PLENUM OVERHEAT;FAN/HEATER #1;Mar 05, 2007;9:30 PM;\r\n",
            { "2007-03-05,15:07:00", "2007-03-05,21:30:00" }, "1 bad line left out (the first: line 2 is not" },
    };
    for (const Case& c : cases) {
        // The first row is part of the trace because the two long-term cases share a file name.
        SCOPED_TRACE(c.rows.front() + " " + c.name);
        const fs::path file = card.path() / c.name;
        write_file(file, c.bytes);
        Ran r = run({ c.kind, file.c_str() });
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(rows(r.out, 19), c.rows);
        EXPECT_NE(r.messages.find(file.string() + ": " + c.message), std::string::npos) << r.messages;
    }
}

// In the first graph file the hour-24 sample is left out and its good sample kept. The third file,
// made of three all-zero records, adds no rows but does not fail the run, and the other files'
// rows come through as before.
TEST(ExportRecords, ABadRecordUnderARootSpoilsNoOtherFile)
{
    testing::TempFolder root;
    const fs::path folder = root.path() / "Hard Disk" / "GraphDataLog";
    write_file(folder / "GRAPH_DATA_LOG_24HR09_06_01_00_00_00.DAT", sample(6, 1, 0, 0, 1) + sample(6, 1, 24, 0, 9));
    write_file(folder / "GRAPH_DATA_LOG_24HR09_06_02_00_00_00.DAT", sample(6, 2, 0, 0, 2));
    // The panel's own file, found by its name, is exported even with no good record.
    write_file(folder / "GRAPH_DATA_LOG_24HR09_06_03_00_00_00.DAT", std::string(18 * 3, '\0'));
    Ran r = run({ "graph", "--root", root.path().c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_EQ(rows(r.out, 10), (std::vector<std::string> { "2009-06-01", "2009-06-02" }));
    EXPECT_NE(r.messages.find("01_00_00_00.DAT: 1 bad record left out"), std::string::npos) << r.messages;
    EXPECT_NE(r.messages.find("03_00_00_00.DAT: 3 bad records left out"), std::string::npos) << r.messages;
}

// The text is read in chunks: lines that cross a chunk's end come whole,
// and a line no history line could be is one bad line.
TEST(ExportRecords, AHistoryTextIsReadWholeLineByLine)
{
    testing::TempFolder card;
    const fs::path file = card.path() / "DryerShutdownHistory.txt";
    const std::string line = "0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED;MAIN I/O;Mar 05, 2007;3:07 PM;\r\n";
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += line;
    text += std::string(100 * 1024, 'x') + "\n" + line;
    write_file(file, text);
    Ran r = run({ "history", file.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    const std::vector<std::string> got = rows(r.out);
    EXPECT_EQ(got.size(), 5001u);
    EXPECT_EQ(std::count(got.begin(), got.end(), "2007-03-05,15:07:00,0E05,14,5,MAIN I/O,0E05 - MAIN I/O - REAR DISCHARGE DOOR OPENED"), 5001);
    EXPECT_NE(r.messages.find("1 bad line left out (the first: line 5001 is not"), std::string::npos) << r.messages;
}

// In the first case the name says 2024-11-03 and 01:59:48 is followed by 01:00:00, yet every row
// stays on that day. In the second, named 05-03 12:00, counting back across two midnights puts
// rows on 05-01, 05-02 and 05-03. Samples keep the month and day they carry, even when these go
// back. In the last case the name's year 2030 gives way to the modification time's 2026.
TEST(ExportDates, ClocksThatGoBackGiveNoWrongDay)
{
    testing::TempFolder card;
    struct Case {
        const char* kind;
        std::string name;
        std::string bytes;
        std::optional<LocalTime> modified;
        std::vector<std::string> rows; // date and time
    };
    const Case cases[] = {
        { "long-term", "LongTermDataLog24_11_03_02_30_00.DAT", long_term(1, 30, 0) + long_term(1, 59, 48) + long_term(1, 0, 0) + long_term(1, 30, 0),
            std::nullopt, { "2024-11-03,01:30:00", "2024-11-03,01:59:48", "2024-11-03,01:00:00", "2024-11-03,01:30:00" } },
        { "long-term", "LongTermDataLog24_05_03_12_00_00.DAT", long_term(23, 50, 0) + long_term(0, 10, 0) + long_term(23, 55, 0) + long_term(0, 5, 0),
            std::nullopt, { "2024-05-01,23:50:00", "2024-05-02,00:10:00", "2024-05-02,23:55:00", "2024-05-03,00:05:00" } },
        { "short-term", "DATA_LOG_24HR24_03_05_10_00_00.DAT", sample(3, 5, 10, 0) + sample(3, 4, 10, 10) + sample(3, 4, 10, 20), std::nullopt,
            { "2024-03-05,10:00:00", "2024-03-04,10:10:00", "2024-03-04,10:20:00" } },
        // Named from a clock set years ahead, written since with the right one.
        { "graph", "GRAPH_DATA_LOG_24HR30_05_01_00_00_00.DAT", sample(12, 17, 9, 0) + sample(12, 18, 9, 0), LocalTime { 2026, 12, 18, 9, 0, 5 },
            { "2026-12-17,09:00:00", "2026-12-18,09:00:00" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = card.path() / c.name;
        write_file(file, c.bytes);
        if (c.modified)
            set_mtime(file, *c.modified);
        Ran r = run({ c.kind, file.c_str() });
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_EQ(rows(r.out, 19), c.rows);
    }
}

// Bytes that are not valid UTF-8 are read as a single-byte code page: 0xB0 becomes °, 0x80 €, 0x93
// and 0x94 curly quotes, 0xE9 é. Text that is already UTF-8 passes through unchanged.
TEST(ExportText, CodePageTextComesOutAsTheUtf8ThePanelShows)
{
    testing::TempFolder card;
    struct Case {
        std::string text;     // warning text as the file holds it
        std::string expected; // in the JSON
    };
    // The literal is split after \xB0 because F is a hex digit and would otherwise join the
    // escape.
    const Case cases[] = {
        { "0E05 - DRYER 25\xB0" "F TOO HOT", "0E05 - DRYER 25\u00B0F TOO HOT" },
        { "0E05 - \x80 \x93OK\x94 caf\xE9", "0E05 - \u20AC \u201COK\u201D caf\u00E9" },
        { "0E05 - already UTF-8: 25\u00B0F", "0E05 - already UTF-8: 25\u00B0F" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const fs::path file = card.path() / "DryerShutdownHistory.txt";
        write_file(file, c.text + ";MAIN I/O;Mar 05, 2007;3:07 PM;\r\n");
        Ran r = run({ "history", file.c_str(), "--json" });
        EXPECT_EQ(r.status, 0) << r.messages;
        EXPECT_NE(r.out.find("\"warning_text\":\"" + c.expected + "\""), std::string::npos) << r.out;
    }
}

// Cells starting with =, +, -, @ or a tab get a leading apostrophe and are quoted, with inner
// quotes doubled. "-5" stays as it is because it is a plain number, and "A=B" because its first
// character is ordinary. JSON output keeps every text as it was.
TEST(ExportText, CsvCellsASpreadsheetWouldRunAreQuotedAsText)
{
    testing::TempFolder card;
    struct Case {
        std::string node_name; // as stored
        std::string csv;       // the cell in the CSV
    };
    const Case cases[] = {
        { "=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\"" },
        { "+1+cmd", "\"'+1+cmd\"" },
        { "-2+3", "\"'-2+3\"" },
        { "@SUM(A1)", "\"'@SUM(A1)\"" },
        { "\tTAB", "\"'\tTAB\"" },
        { "-5", "-5" },
        { "MAIN I/O", "MAIN I/O" },
        { "A=B", "A=B" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node_name);
        const fs::path file = card.path() / "DryerShutdownHistory.txt";
        write_file(file, "0E05 - TEXT;" + c.node_name + ";Mar 05, 2007;3:07 PM;\n");
        Ran r = run({ "history", file.c_str() });
        EXPECT_EQ(r.status, 0) << r.messages;
        // The code 0E05 and ids 14 and 5 come from the text's leading "0E05".
        EXPECT_EQ(rows(r.out), (std::vector<std::string> { "2007-03-05,15:07:00,0E05,14,5," + c.csv + ",0E05 - TEXT" }));
        Ran json = run({ "history", file.c_str(), "--json" });
        EXPECT_EQ(json.status, 0);
        EXPECT_EQ(json.out.find("'"), std::string::npos) << "JSON keeps texts as they are";
    }
    // Negative numbers in number columns stay numbers.
    const fs::path log = card.path() / "LongTermDataLog07_03_05_15_07_42.DAT";
    // The long-term row's -12.5 must stay unquoted in a number column.
    write_file(log, long_term(15, 0, 0));
    EXPECT_EQ(rows(run({ "long-term", log.c_str() }).out), (std::vector<std::string> { "2007-03-05,15:00:00,105,-12.5,25.5,105.5,15.5,30.0,7" }));
}

// Raw SQL stores ids 300 and 70000, which do not fit two hex digits. They come out as stored, with
// an empty code. A recorded_at of 'yesterday' gives null date and time rather than an invented day
// such as 2000-01-01, and the unreadable time is counted in the messages.
TEST(ExportStores, WhatAStoreHoldsIsExportedAsStoredNeverBentToFit)
{
    testing::TempFolder root;
    testing::ManualClock clock({ 2024, 10, 3, 22, 15, 0 });
    warnings::HistoryStore store(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(store.record_warning(14, 5).ok);
    ASSERT_TRUE(store.record_warning(2, 4).ok);
    sql(store.file(), "UPDATE shutdown_history SET node_id = 300, warning_id = 70000 WHERE node_id = 14;"
                      "UPDATE shutdown_history SET recorded_at = 'yesterday' WHERE node_id = 2;");
    Ran history = run({ "history", "--root", root.path().c_str(), "--json" });
    EXPECT_EQ(history.status, 0) << history.messages;
    EXPECT_NE(history.out.find("{\"date\":null,\"time\":null,\"code\":\"0204\",\"node_id\":2,"), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("\"code\":\"\",\"node_id\":300,\"warning_id\":70000,"), std::string::npos) << history.out;
    EXPECT_EQ(history.out.find("2000-01-01"), std::string::npos) << history.out;
    EXPECT_NE(history.messages.find("1 stored time that cannot be read"), std::string::npos) << history.messages;

    warnings::ChangeJournal journal(platform::PanelPaths(root.path()), clock);
    ASSERT_TRUE(journal.open_run().ok);
    link::JournalEvent e;
    e.kind = link::JournalEventKind::Requested;
    e.row = static_cast<std::uint8_t>(link::row::plenum_1_setpoint);
    e.count = 2;
    e.before[0] = 180;
    e.value[0] = 190;
    e.at = clock.local_time();
    ASSERT_TRUE(journal.apply(std::vector<link::JournalEvent> { e }).ok);
    // A parameter id of 65605, a requested time with month 13 and hour 99, and a first sent time
    // of 'soon'. The two unreadable times leave their columns blank and are counted, and before
    // and requested come out as hex bytes.
    sql(root.path() / "Hard Disk" / "ChangeJournalDB",
        "UPDATE change_journal SET parameter_id = 65605, requested_at = '2024-13-45 99:00:00', first_sent_at = 'soon';");
    Ran changes = run({ "journal", "--root", root.path().c_str() });
    EXPECT_EQ(changes.status, 0) << changes.messages;
    EXPECT_EQ(rows(changes.out), (std::vector<std::string> { ",,65605,plenum_1_setpoint,B4 00,BE 00,B4 00,BE 00,,,,,pending" }));
    EXPECT_NE(changes.messages.find("2 stored times that cannot be read"), std::string::npos) << changes.messages;
}

// The export streams: its memory does not grow with the log. A full
// long-term log is 77 MB as JSON lines.
TEST(ExportMemory, AFullLongTermLogExportsInLittleMemory)
{
    // Writes kCapacity/16 records, one every 12 seconds of the day. Record i = 300 is 3600 seconds
    // in, so hour 1, minute 0, second 0.
    testing::TempFolder root;
    testing::ManualClock clock({ 2011, 8, 1, 6, 0, 0 });
    logging::LongTermLog log(platform::PanelPaths(root.path()), clock);
    std::string bytes;
    bytes.reserve(logging::LongTermLog::kCapacity);
    for (std::uint64_t i = 0; i < logging::LongTermLog::kCapacity / 16; ++i)
        bytes += long_term(static_cast<int>(i * 12 / 3600 % 24), static_cast<int>(i * 12 / 60 % 60), static_cast<int>(i * 12 % 60));
    write_file(log.file(), bytes);
    // Releases the built buffer before measuring. ru_maxrss is a peak, so the check is how far the
    // export raises the process's highest resident size.
    bytes = std::string();

    auto peak_kib = [] {
        struct rusage usage {};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_maxrss;
    };
    const long before = peak_kib();
    // The output goes into "Hard Disk2" beside the stores, where exports are accepted. More than
    // 70 MB written shows the whole log went out.
    const fs::path out = root.path() / "Hard Disk2" / "long-term.json";
    fs::create_directories(out.parent_path());
    Ran r = run({ "long-term", "--root", root.path().c_str(), "--json", "--out", out.c_str() });
    EXPECT_EQ(r.status, 0) << r.messages;
    EXPECT_GT(fs::file_size(out), 70u * 1000 * 1000);
    // ru_maxrss is counted in KiB on Linux, so 16 * 1024 is 16 MiB.
    EXPECT_LT(peak_kib() - before, 16 * 1024) << "the peak grew by more than 16 MiB";
}

}
}
