/*
 * Tests the node side of Simulator. The tests build node frames with framed(), pass them to
 * receive with a time, and drain the replies with take_output. Text commands through execute set
 * up node records and arm faults that apply to a given number of requests. The tests cover scan
 * replies, writing a program image, links to absent nodes, damaged, lost, split and late replies
 * timed with advance and next_deadline, panel and node frames on one line, and command validation.
 */
#include "sim/simulator.h"

#include "common/crc16.h"
#include "link/parameters.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace halcyr::sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Makes room for two CRC bytes and lets append_crc16 fill them from the first n bytes.
Bytes framed(Bytes head)
{
    std::size_t n = head.size();
    head.resize(n + 2);
    append_crc16(head, n);
    return head;
}

// Each reply echoes the request's first byte with the top bit set, for example 0x01 becoming 0x81,
// as the expected replies below show.
Bytes open_link(std::uint8_t node) { return framed({ 0x01, 0x02, node, 0x01 }); }
Bytes close_link(std::uint8_t node) { return framed({ 0x01, 0x02, node, 0x00 }); }
Bytes erase() { return framed({ 0x02, 0x02, 0x00, 0xFF }); }
Bytes start_address() { return framed({ 0x03, 0x01, 0x00 }); }
Bytes scan() { return framed({ 0x05, 0x00 }); }
// Three head bytes plus 256 fill bytes plus the CRC give a 261-byte frame.
Bytes block(std::uint8_t number, std::uint8_t fill)
{
    Bytes head { 0x04, 0x00, number };
    head.resize(3 + 256, fill);
    return framed(head);
}

// The simulator with only its line and commands: node frames in, replies out.
class NodeNetworkTest : public ::testing::Test {
protected:
    // The log callback discards its text.
    NodeNetworkTest() : sim([](const std::string&) { }) { }

    // Returns all output the frame produced. Draining with take_output keeps one exchange's reply
    // out of the next.
    Bytes exchange(const Bytes& frame, int at_ms = 0)
    {
        sim.receive(frame, Millis { at_ms });
        return sim.take_output();
    }
    // A command with no reply compares as an empty string.
    std::string run(const std::string& line) { return sim.execute(line, Millis { 0 }).value_or(""); }

    Simulator sim;
};

TEST_F(NodeNetworkTest, ScanReportsTheConfiguredRecords)
{
    ASSERT_EQ(run("nodes clear"), "ok");
    ASSERT_EQ(run("node add 1 di"), "ok");
    ASSERT_EQ(run("node add 0x25 fh boot 100 version 7 invalid"), "ok");
    ASSERT_EQ(run("node add 3 fh conflict"), "ok");
    ASSERT_EQ(run("node add 15 mc gen 2"), "ok");
    Bytes reply = exchange(scan());
    // 164 bytes are the 0x85 byte, the length 160, 160 record bytes and the CRC. The four nodes
    // fill the first 20 record bytes, five each, and the rest must be zero.
    ASSERT_EQ(reply.size(), 164u);
    EXPECT_TRUE(crc16_matches(reply));
    EXPECT_EQ(reply[0], 0x85);
    EXPECT_EQ(reply[1], 160);
    EXPECT_EQ(Bytes(reply.begin() + 2, reply.begin() + 22),
        (Bytes { 201, 105, 1, 8, 0x01, 100, 7, 0x25, 10, 0x03, 201, 105, 3, 10, 0x05, 201, 105, 15, 0, 0x11 }));
    EXPECT_TRUE(std::all_of(reply.begin() + 22, reply.end() - 2, [](std::uint8_t b) { return b == 0; }));
}

TEST_F(NodeNetworkTest, ProgrammingANodeWritesItsImage)
{
    halcyr::testing::TempFolder folder("sim-node-images");
    sim.nodes().set_image_folder(folder.str());

    // The last reply byte is 1 when the node accepts the step and 0 when it refuses.
    EXPECT_EQ(exchange(open_link(2)), framed({ 0x81, 0x02, 2, 1 }));
    EXPECT_EQ(exchange(erase()), framed({ 0x82, 0x03, 2, 0, 1 }));
    EXPECT_EQ(exchange(start_address()), framed({ 0x83, 0x02, 2, 1 }));
    EXPECT_EQ(exchange(block(0, 0x11)), framed({ 0x84, 0x01, 1 }));
    EXPECT_EQ(exchange(block(1, 0x22)), framed({ 0x84, 0x01, 1 }));
    EXPECT_EQ(exchange(block(3, 0x33)), framed({ 0x84, 0x01, 0 })) << "a block out of sequence is refused";
    EXPECT_EQ(exchange(close_link(2)), framed({ 0x81, 0x02, 2, 0 }));

    Bytes image = halcyr::testing::read_bytes(folder / "node-02.bin");
    // Only blocks 0 and 1 are written, 256 bytes each. The refused block 3 adds nothing, so the
    // image is 512 bytes.
    ASSERT_EQ(image.size(), 512u);
    EXPECT_EQ(image[0], 0x11);
    EXPECT_EQ(image[256], 0x22);
}

TEST_F(NodeNetworkTest, LinkToAnAbsentNodeFails)
{
    run("nodes clear");
    // Status 2 marks the failed link. With no link, the erase reply carries node 0 and status 0.
    EXPECT_EQ(exchange(open_link(1)), framed({ 0x81, 0x02, 1, 2 }));
    EXPECT_EQ(exchange(erase()), framed({ 0x82, 0x03, 0, 0, 0 })) << "no link: nothing to erase";
}

TEST_F(NodeNetworkTest, FaultsOnCommandAreUsedUpThenNormal)
{
    struct Case {
        const char* command;
        Bytes request;
        Bytes faulty; // empty: no reply at all
        Bytes normal;
    } cases[] = {
        { "node fail erase 2", erase(), framed({ 0x82, 0x03, 2, 0, 0 }), framed({ 0x82, 0x03, 2, 0, 1 }) },
        { "node fail address 2", start_address(), framed({ 0x83, 0x02, 2, 0 }), framed({ 0x83, 0x02, 2, 1 }) },
        { "node silent erase 2", erase(), {}, framed({ 0x82, 0x03, 2, 0, 1 }) },
        { "node fail block 2", block(0, 0), framed({ 0x84, 0x01, 0 }), framed({ 0x84, 0x01, 1 }) },
    };
    // Each case reopens the link to node 2 before arming its fault. The fault's count of 2 covers
    // exactly the next two matching requests, and the third request gets the normal reply.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        ASSERT_EQ(exchange(open_link(2)), framed({ 0x81, 0x02, 2, 1 }));
        ASSERT_EQ(run(c.command), "ok");
        EXPECT_EQ(exchange(c.request), c.faulty);
        EXPECT_EQ(exchange(c.request), c.faulty);
        EXPECT_EQ(exchange(c.request), c.normal);
    }
    run("node fail link 1");
    // An armed link fault gives the same status 2 as an absent node.
    EXPECT_EQ(exchange(open_link(2)), framed({ 0x81, 0x02, 2, 2 }));
    run("node damage scan 1");
    Bytes damaged = exchange(scan());
    // A damaged scan reply keeps its full length and only its CRC fails. The next scan is intact
    // again.
    ASSERT_EQ(damaged.size(), 164u);
    EXPECT_FALSE(crc16_matches(damaged));
    EXPECT_TRUE(crc16_matches(exchange(scan())));
}

// A damaged or lost reply hides a step the node did carry out: the block
// is written, and the same block again is out of sequence. Only a fresh
// link and erase start the program again.
TEST_F(NodeNetworkTest, DamagedAndLostRepliesStillCarryTheStepOut)
{
    ASSERT_EQ(exchange(open_link(2)), framed({ 0x81, 0x02, 2, 1 }));
    ASSERT_EQ(exchange(erase()), framed({ 0x82, 0x03, 2, 0, 1 }));
    ASSERT_EQ(run("node damage block 1"), "ok");
    Bytes damaged = exchange(block(0, 0x11));
    ASSERT_EQ(damaged.size(), 5u);
    EXPECT_FALSE(crc16_matches(damaged));
    // "node received" counts programmed bytes. Block 0 counts even though its reply was damaged.
    EXPECT_EQ(run("node received 2"), "ok 256");

    ASSERT_EQ(run("node lose block 1"), "ok");
    EXPECT_TRUE(exchange(block(1, 0x22)).empty());
    EXPECT_EQ(run("node received 2"), "ok 512");
    // The lost reply still advanced the sequence, so resending block 1 is refused.
    EXPECT_EQ(exchange(block(1, 0x22)), framed({ 0x84, 0x01, 0 }));

    ASSERT_EQ(run("node lose erase 1"), "ok");
    EXPECT_EQ(exchange(open_link(2)), framed({ 0x81, 0x02, 2, 1 }));
    EXPECT_EQ(run("node received 2"), "ok 512") << "opening a link keeps the program";
    EXPECT_TRUE(exchange(erase()).empty());
    // Even a lost erase clears the program, which lets block 0 start it again.
    EXPECT_EQ(run("node received 2"), "ok 0");
    EXPECT_EQ(exchange(block(0, 0x33)), framed({ 0x84, 0x01, 1 }));
}

TEST_F(NodeNetworkTest, SplitAndLateRepliesGoOutWhenDue)
{
    // The scan reply is split: 82 bytes go out at once and the other 82 go out 40 ms later.
    // Nothing appears at 1039 ms, and next_deadline reports 1040.
    ASSERT_EQ(run("node split 1 40"), "ok");
    Bytes first = exchange(scan(), 1000);
    EXPECT_EQ(first.size(), 82u);
    sim.advance(Millis { 1039 });
    EXPECT_TRUE(sim.take_output().empty());
    EXPECT_EQ(sim.next_deadline(), Millis { 1040 });
    sim.advance(Millis { 1040 });
    Bytes rest = sim.take_output();
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first.size(), 164u);
    EXPECT_TRUE(crc16_matches(first));

    ASSERT_EQ(run("node late 300"), "ok");
    // With a 300 ms delay, the open_link reply is held until 2300 ms.
    EXPECT_TRUE(exchange(open_link(1), 2000).empty());
    sim.advance(Millis { 2300 });
    EXPECT_EQ(sim.take_output(), framed({ 0x81, 0x02, 1, 1 }));
}

TEST_F(NodeNetworkTest, PanelAndNodeFramesShareTheLine)
{
    Bytes both(link::kIdleFrame.begin(), link::kIdleFrame.end());
    Bytes s = scan();
    both.insert(both.end(), s.begin(), s.end());
    Bytes out = exchange(both);
    // The panel reply comes first, 302 bytes, and the scan reply starts at index 302. Neither
    // frame counts as malformed.
    EXPECT_EQ(out.size(), 302u + 164u);
    EXPECT_EQ(out[302], 0x85);
    EXPECT_EQ(sim.stats().malformed, 0u);
}

TEST_F(NodeNetworkTest, BadCommandsAreRefused)
{
    for (const char* line : { "node add", "node add 300 fh", "node add 2 pump", "node add 2 fh gen 0", "node fail sideways 2",
             "node fail erase", "node lose block", "node late", "node split x", "nodes sometimes", "node dance" })
        EXPECT_TRUE(run(line).starts_with("error")) << line;
    run("nodes clear");
    // One address may appear in 15 records, and the sixteenth is refused.
    for (int i = 0; i < 15; ++i)
        ASSERT_EQ(run("node add 2 fh"), "ok");
    EXPECT_TRUE(run("node add 2 fh").starts_with("error"));
}

}
}
