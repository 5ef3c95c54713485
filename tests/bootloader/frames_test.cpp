/*
 * Checks the request frames the bootloader sends and how their replies are judged. Each frame
 * builder returns a RequestFrame that holds its wire bytes and the reply length to wait for.
 * reply_intact checks a reply against its own length byte and CRC. check_reply adds the match
 * against the request and returns a ReplyVerdict. Node progress texts are checked at the end.
 */
#include "bootloader/frames.h"
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <vector>

namespace halcyr::boot {
namespace {

// Copies the frame's wire bytes into a vector so gtest can compare and print them.
std::vector<std::uint8_t> wire(const RequestFrame& f) { return { f.wire().begin(), f.wire().end() }; }

struct FrameCase {
    const char* name;
    RequestFrame frame;
    std::vector<std::uint8_t> bytes;
    std::size_t reply_length;
};

TEST(Frames, ShortRequestsByteForByte)
{
    // Each expected vector is the whole frame as sent, CRC included, so a change to a builder or
    // to the CRC shows up as a byte difference.
    const FrameCase cases[] = {
        { "scan", scan_frame(), { 0x05, 0x00, 0x02, 0xE0 }, 164 },
        { "open link 15", open_link_frame(15), { 0x01, 0x02, 0x0F, 0x01, 0x64, 0x28 }, 6 },
        { "close link 3", close_link_frame(3), { 0x01, 0x02, 0x03, 0x00, 0xA0, 0xE8 }, 6 },
        { "erase", erase_frame(), { 0x02, 0x02, 0x00, 0xFF, 0xE0, 0x1C }, 7 },
        { "start address", start_address_frame(), { 0x03, 0x01, 0x00, 0x80, 0x50 }, 6 },
    };
    for (const FrameCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(wire(c.frame), c.bytes);
        EXPECT_EQ(c.frame.reply_length, c.reply_length);
    }
}

TEST(Frames, ShortDataBlockIsPaddedWithFF)
{
    std::vector<std::uint8_t> data(88);
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<std::uint8_t>(i);
    auto bytes = wire(data_block_frame(2, data));
    // 261 bytes are 3 header bytes, a 256-byte data field and 2 CRC bytes. The 88 data bytes are
    // followed by 168 bytes of 0xFF, from offset 91 up to 259.
    ASSERT_EQ(bytes.size(), 261u);
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[1], 0x00);
    EXPECT_EQ(bytes[2], 2);
    EXPECT_TRUE(std::equal(data.begin(), data.end(), bytes.begin() + 3));
    EXPECT_TRUE(std::all_of(bytes.begin() + 3 + 88, bytes.begin() + 259, [](std::uint8_t b) { return b == 0xFF; }));
    // crc16_matches checks the whole frame, including its last two bytes.
    EXPECT_TRUE(crc16_matches(bytes));
    EXPECT_EQ(data_block_frame(2, data).reply_length, 5u);
}

TEST(Frames, ReplyIntegrity)
{
    std::vector<std::uint8_t> good { 0x84, 0x01, 0x01, 0, 0 };
    // The CRC of the first 3 bytes is written into the two trailing zero slots.
    append_crc16(good, 3);
    std::vector<std::uint8_t> flipped = good;
    // Changes the payload byte, so the stored CRC no longer fits.
    flipped[2] = 0x00;
    std::vector<std::uint8_t> with_tail = good;
    with_tail.push_back(0x55);
    // Dropping the last CRC byte leaves fewer bytes than the length byte promises.
    std::vector<std::uint8_t> cut(good.begin(), good.end() - 1);

    // The length byte counts the payload after the code and length bytes. reply_intact goes by it,
    // so bytes past the frame are ignored. A length of 0xA0 (160) with two bytes present must be
    // refused, not read past what arrived.
    struct Case {
        const char* name;
        std::vector<std::uint8_t> reply;
        bool intact;
    } cases[] = {
        { "good", good, true },
        { "a data bit flipped", flipped, false },
        { "a byte missing", cut, false },
        { "extra byte after the frame", with_tail, true },
        { "empty", {}, false },
        { "length byte past what arrived", { 0x85, 0xA0, 0x00, 0x00 }, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(reply_intact(c.reply), c.intact) << c.name;
}

// Takes code, length and payload, adds two bytes, and writes the CRC of everything before them
// into those bytes, so test replies need no hand-made CRCs.
std::vector<std::uint8_t> framed(std::vector<std::uint8_t> head)
{
    head.resize(head.size() + 2);
    append_crc16(head, head.size() - 2);
    return head;
}

// A reply counts only for the request it answers: its code, its length and,
// for a link, its node must fit; what it says is read only then.
TEST(Frames, RepliesAreMatchedToTheirRequest)
{
    std::vector<std::uint8_t> damaged = framed({ 0x82, 0x03, 1, 0, 1 });
    // Flips a bit in the last CRC byte while code and length stay valid, so the verdict is Damaged
    // and not Unmatched.
    damaged.back() ^= 0x40;
    using enum ReplyVerdict;
    // Done means the reply matches and reports success, and Refused means it matches but reports
    // failure. Unmatched means the code, the length or the node does not fit the request, and
    // Damaged means the CRC or the length fails. The same status 0 is success for a close and
    // failure for an open. A default RequestFrame expects nothing, so any reply is Unmatched.
    struct Case {
        const char* name;
        RequestFrame request;
        std::vector<std::uint8_t> reply;
        ReplyVerdict verdict;
    } cases[] = {
        { "open answered open", open_link_frame(2), framed({ 0x81, 0x02, 2, 1 }), Done },
        { "open answered closed", open_link_frame(2), framed({ 0x81, 0x02, 2, 0 }), Refused },
        { "open answered failed", open_link_frame(2), framed({ 0x81, 0x02, 2, 2 }), Refused },
        { "open answered for another node", open_link_frame(2), framed({ 0x81, 0x02, 3, 1 }), Unmatched },
        { "close answered closed", close_link_frame(2), framed({ 0x81, 0x02, 2, 0 }), Done },
        { "close answered for another node", close_link_frame(2), framed({ 0x81, 0x02, 5, 0 }), Unmatched },
        { "erase answered erased", erase_frame(), framed({ 0x82, 0x03, 1, 0, 1 }), Done },
        { "erase answered failed", erase_frame(), framed({ 0x82, 0x03, 1, 0, 0 }), Refused },
        { "erase answered with a wrong CRC", erase_frame(), damaged, Damaged },
        { "erase answered by a link reply", erase_frame(), framed({ 0x81, 0x02, 1, 1 }), Unmatched },
        { "start address accepted", start_address_frame(), framed({ 0x83, 0x02, 1, 1 }), Done },
        { "start address not accepted", start_address_frame(), framed({ 0x83, 0x02, 1, 2 }), Refused },
        { "block written", data_block_frame(0, {}), framed({ 0x84, 0x01, 1 }), Done },
        { "block not written", data_block_frame(0, {}), framed({ 0x84, 0x01, 0 }), Refused },
        { "block answered by an erase reply", data_block_frame(0, {}), framed({ 0x82, 0x03, 1, 0, 1 }), Unmatched },
        { "block answered with a longer reply of its code", data_block_frame(0, {}), framed({ 0x84, 0x02, 1, 1 }), Unmatched },
        { "block reply cut short", data_block_frame(0, {}), { 0x84, 0x01, 1 }, Damaged },
        { "nothing was asked", RequestFrame {}, framed({ 0x84, 0x01, 1 }), Unmatched },
    };
    // 162 bytes: the code, the length 160 and 160 zero payload bytes; framed then adds the CRC.
    std::vector<std::uint8_t> scan_reply(162, 0);
    scan_reply[0] = 0x85;
    scan_reply[1] = 160;
    EXPECT_EQ(check_reply(scan_frame(), framed(scan_reply)), Done);
    for (const Case& c : cases)
        EXPECT_EQ(check_reply(c.request, c.reply), c.verdict) << c.name;
}

// Nodes 0 and 16 give " Invalid Node" whatever the text kind. In the cases shown, node 4 is
// Fan/Heater #3 and node 9 is interface #2. The link-failed text puts the number after "Interface"
// while the open text puts it before, and the test pins both wordings.
TEST(Frames, ProgressTexts)
{
    struct Case {
        NodeText which;
        unsigned node;
        const char* text;
    } cases[] = {
        { NodeText::OpenRequest, 1, " << Attempting to Open Link to Display I/O..." },
        { NodeText::LinkClosed, 15, " >> Link with Moisture Control Closed." },
        { NodeText::Erased, 4, " >> Erasing of Fan/Heater #3 Done." },
        { NodeText::LinkOpen, 9, " >> Link with Fan/Heater #2 Interface Open." },
        { NodeText::LinkFailed, 9, " >> Link with Fan/Heater Interface #2 Failed." },
        { NodeText::EraseRequest, 14, " << Attempting to Erase Main I/O Flash Memory..." },
        { NodeText::CloseRequest, 7, " << Attempting to Close Link to Fan/Heater #6..." },
        { NodeText::EraseFailed, 15, " >> Erasing of Moisture Control Failed." },
        { NodeText::LinkOpen, 0, " Invalid Node" },
        { NodeText::LinkClosed, 16, " Invalid Node" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(node_text(c.which, c.node), c.text);
}

}
}
