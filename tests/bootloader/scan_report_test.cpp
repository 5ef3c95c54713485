/*
 * Tests how a raw scan reply becomes a ScanReport, which holds text lines and a node table.
 * scan_reply builds replies for these tests: a 0x85 code, a length byte of 160, and up to 32
 * five-byte records from offset 2, with unused slots left zero. Each test checks either the
 * printed lines or which node slots are marked present. The last test cuts a reply short to show
 * that a partial record is not read.
 */
#include "bootloader/scan_report.h"

#include <gtest/gtest.h>

namespace halcyr::boot {
namespace {

// One scan record in the order it sits in the reply; a version byte of 201 prints as 2.01.
struct Record {
    std::uint8_t boot, dryer, address, type, status;
};

std::vector<std::uint8_t> scan_reply(const std::vector<Record>& records)
{
    // 164 bytes: 2 header bytes, 160 record bytes and 2 trailing bytes that stay zero; a zero slot
    // has status 0 and counts as an empty record.
    std::vector<std::uint8_t> reply(164, 0);
    reply[0] = 0x85;
    reply[1] = 160;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // Record i starts at 2 + 5 * i, so callers pass at most 32 records to stay within the 160
        // record bytes.
        std::uint8_t* at = reply.data() + 2 + i * 5;
        at[0] = r.boot, at[1] = r.dryer, at[2] = r.address, at[3] = r.type, at[4] = r.status;
    }
    return reply;
}

TEST(ScanReport, HeaderThenOneLineAndABlankPerRecord)
{
    ScanReport r = make_scan_report(scan_reply({ { 201, 105, 1, 8, 1 } }));
    // Five header lines, then the record's line and the blank after it.
    ASSERT_EQ(r.lines.size(), 7u);
    EXPECT_EQ(r.lines[0], "Scan Complete... Results Listed Below.");
    EXPECT_EQ(r.lines[1], "  ");
    EXPECT_EQ(r.lines[2], "BOOT    DRYER     SLAVE           NODE                               STATUS /");
    EXPECT_EQ(r.lines[3], "VER#    VER #    ADDRESS         TYPE                              WARNINGS");
    EXPECT_EQ(r.lines[4], std::string(107, '-'));
    EXPECT_EQ(r.lines[5], "2.01 .... 1.05 ........ NA ....... DISPLAY IO (GEN1) .......... NOTHING TO REPORT");
    EXPECT_EQ(r.lines[6], "  ");
}

TEST(ScanReport, RecordLines)
{
    struct Case {
        const char* name;
        std::vector<Record> records;
        std::string last_line;
    } cases[] = {
        { "fan/heater: address byte minus one", { { 201, 105, 3, 10, 1 } },
            "2.01 .... 1.05 ........ 02 ....... FAN/HEATER (GEN1) ......... NOTHING TO REPORT" },
        { "whole address byte 0x25", { { 100, 7, 0x25, 10, 1 } },
            "1.00 .... 0.07 ........ 36 ....... FAN/HEATER (GEN1) ......... NOTHING TO REPORT" },
        { "invalid address wins over conflict", { { 1, 2, 9, 11, 0x06 } },
            "0.01 .... 0.02 ........ 08 ....... F/H INT (GEN1) ................ ** INVALID ADDRESS" },
        { "second fan/heater on address 3 conflicts, generation 1", { { 201, 105, 3, 10, 1 }, { 201, 105, 3, 10, 0x11 } },
            "2.01 .... 1.05 ........ 02 ....... FAN/HEATER (GEN1) ......... ** CONFLICTING ADDRESS" },
        { "moisture control generation 2", { { 201, 105, 15, 0, 0x11 } },
            "2.01 .... 1.05 ........ NA ....... MOISTURE CON (GEN2) ..... NOTHING TO REPORT" },
        { "main I/O", { { 201, 105, 14, 9, 1 } }, "2.01 .... 1.05 ........ NA ....... MAIN IO (GEN1) ............... NOTHING TO REPORT" },
        { "unknown type, conflict bit", { { 201, 105, 14, 5, 4 } }, "2.01 .... 1.05 ........ NA..... ** CONFLICTING ADDRESS" },
    };
    for (const Case& c : cases) {
        ScanReport r = make_scan_report(scan_reply(c.records));
        ASSERT_GE(r.lines.size(), 7u) << c.name;
        // Each record line is followed by a blank, so the last record's line is second from the
        // end.
        EXPECT_EQ(r.lines[r.lines.size() - 2], c.last_line) << c.name;
    }
}

TEST(ScanReport, NodeTableFromNonEmptyRecords)
{
    ScanReport r = make_scan_report(scan_reply({ { 201, 105, 1, 8, 1 }, { 0, 0, 2, 10, 0 }, { 201, 105, 0x13, 10, 1 }, { 1, 1, 15, 0, 0x11 } }));
    EXPECT_TRUE(r.nodes.present[1]);
    EXPECT_FALSE(r.nodes.present[2]); // status 0: empty record
    EXPECT_TRUE(r.nodes.present[3]);  // low four bits of 0x13
    EXPECT_TRUE(r.nodes.present[15]);
    EXPECT_EQ(r.nodes.mc_generation, 1u);
    // Three non-empty records: 5 header lines plus a line and a blank for each gives 11.
    EXPECT_EQ(r.lines.size(), 5u + 3 * 2);
}

TEST(ScanReport, ShortReplyReadsOnlyWholeRecords)
{
    auto reply = scan_reply({ { 201, 105, 1, 8, 1 }, { 201, 105, 14, 9, 1 } });
    // Keeps the first record whole and only 3 bytes of the second: 2 + 5 + 3 = 10 bytes.
    reply.resize(2 + 5 + 3);
    ScanReport r = make_scan_report(reply);
    EXPECT_TRUE(r.nodes.present[1]);
    EXPECT_FALSE(r.nodes.present[14]);
}

}
}
