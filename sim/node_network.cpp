/*
 * Simulates the bootloader's node network. NodeFrameRecogniser picks fixed-length command frames
 * out of the line, and NodeNetwork::handle answers each one with timed reply bytes. A link opened
 * by command 01 selects the node that erase, start address and data blocks act on; blocks are
 * appended to that node's program in m_programs, and closing the link writes the program to a file
 * when an image folder is set. Console commands through execute set the scan list and arm fault
 * counters per step, which take_fault spends one request at a time, along with split and late
 * counters, which shape spends one sent reply at a time.
 */
#include "sim/node_network.h"

#include "common/crc16.h"
#include "sim/fields.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace halcyr::sim {

namespace {

// Decimal or 0x hex, within 0..max.
std::optional<long> number(std::string_view text, long max)
{
    // Example: "0x1F" and "31" both give 31; "0x" alone, trailing characters, negatives and values
    // above max all give nullopt.
    int base = 10;
    if (text.starts_with("0x") || text.starts_with("0X")) {
        text.remove_prefix(2);
        base = 16;
    }
    long value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || value < 0 || value > max)
        return std::nullopt;
    return value;
}

std::optional<NodeNetwork::Step> step_named(std::string_view name)
{
    using S = NodeNetwork::Step;
    static constexpr std::pair<std::string_view, S> kSteps[] = {
        { "link", S::Link }, { "erase", S::Erase }, { "address", S::Address },
        { "block", S::Block }, { "close", S::Close }, { "scan", S::Scan },
    };
    for (const auto& [n, s] : kSteps)
        if (n == name)
            return s;
    return std::nullopt;
}

std::optional<std::uint8_t> type_named(std::string_view name)
{
    static constexpr std::pair<std::string_view, std::uint8_t> kTypes[] = {
        { "mc", 0 }, { "di", 8 }, { "mi", 9 }, { "fh", 10 }, { "fhi", 11 },
    };
    for (const auto& [n, t] : kTypes)
        if (n == name)
            return t;
    // Any other word is taken as a raw type number 0..255.
    if (auto v = number(name, 255))
        return static_cast<std::uint8_t>(*v);
    return std::nullopt;
}

std::vector<std::uint8_t> with_crc(std::vector<std::uint8_t> bytes)
{
    // Grows the reply by the two bytes that append_crc16 fills, passing the payload length n.
    std::size_t n = bytes.size();
    bytes.resize(n + 2);
    append_crc16(bytes, n);
    return bytes;
}

}

// ---------------------------------------------------------------------------
// Frames

std::size_t NodeFrameRecogniser::frame_length(std::uint8_t command)
{
    // A data block frame is 261 bytes: the block number at byte 2, 256 data bytes from byte 3,
    // then two CRC bytes.
    switch (command) {
    case 0x01:
    case 0x02:
        return 6;
    case 0x03:
        return 5;
    case 0x04:
        return 261;
    case 0x05:
        return 4;
    default:
        return 0;
    }
}

Recognition NodeFrameRecogniser::recognise(std::span<const std::uint8_t> head) const
{
    Recognition r;
    if (head.empty()) {
        r.verdict = Recognition::Verdict::NeedMore;
        return r;
    }
    // An unknown first byte rejects the head at once with the default NotThis verdict.
    std::size_t length = frame_length(head[0]);
    if (length == 0) {
        r.reason = "not a node command";
        return r;
    }
    static constexpr std::uint8_t kParameterLength[] = { 0, 2, 2, 1, 0, 0 };
    // The second byte is checked against the table entry for the command as soon as it arrives, so
    // a head that merely starts with 01..05 is refused without waiting for up to 261 bytes.
    if (head.size() >= 2 && head[1] != kParameterLength[head[0]]) {
        r.reason = "bad node command length";
        return r;
    }
    if (head.size() < length) {
        r.verdict = Recognition::Verdict::NeedMore;
        return r;
    }
    auto frame = head.first(length);
    if (!crc16_matches(frame)) {
        r.reason = "bad CRC";
        return r;
    }
    r.verdict = Recognition::Verdict::Complete;
    r.frame.kind = FrameKind::NodeCommand;
    r.frame.bytes.assign(frame.begin(), frame.end());
    return r;
}

// ---------------------------------------------------------------------------
// The network

NodeNetwork::NodeNetwork() { execute("nodes default"); }

bool NodeNetwork::present(std::uint8_t node) const
{
    // Only the low four bits of the address name the node, and a record whose status is zero does
    // not count as present.
    for (const Node& n : m_nodes)
        if ((n.address & 0x0F) == node && n.status != 0)
            return true;
    return false;
}

NodeNetwork::Answer NodeNetwork::take_fault(Step step)
{
    // Counters are spent in a fixed priority: silent, then refuse, then damage, then lose.
    // Example: silent 1 and fail 2 on link make the next three link requests silent, refused,
    // refused, and then normal.
    auto it = m_faults.find(step);
    if (it == m_faults.end())
        return Answer::Normal;
    Faults& f = it->second;
    if (f.silent > 0) {
        --f.silent;
        return Answer::Silent;
    }
    if (f.refuse > 0) {
        --f.refuse;
        return Answer::Refuse;
    }
    if (f.damage > 0) {
        --f.damage;
        return Answer::Damage;
    }
    if (f.lose > 0) {
        --f.lose;
        return Answer::Lose;
    }
    return Answer::Normal;
}

std::vector<TimedBytes> NodeNetwork::shape(std::vector<std::uint8_t> reply, Answer answer)
{
    // Nothing goes out for these, and the late and split counters stay unspent for a later reply.
    if (answer == Answer::Silent || answer == Answer::Lose)
        return {};
    reply = with_crc(std::move(reply));
    if (answer == Answer::Damage)
        reply.back() ^= 0xA5;
    Millis delay { 0 };
    if (m_late_left > 0) {
        --m_late_left;
        delay = m_late_by;
    }
    // Example: a four-byte link reply grows to six bytes with its CRC; three bytes leave at the
    // delay and the other three m_split_gap later.
    if (m_split_left > 0 && reply.size() > 1) {
        --m_split_left;
        std::size_t half = reply.size() / 2;
        return { { delay, { reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(half) } },
            { delay + m_split_gap, { reply.begin() + static_cast<std::ptrdiff_t>(half), reply.end() } } };
    }
    return { { delay, std::move(reply) } };
}

std::vector<TimedBytes> NodeNetwork::handle(std::span<const std::uint8_t> frame)
{
    if (frame.empty())
        return {};
    switch (frame[0]) {
    case 0x01: {
        // Byte 2 names the node, and 01 in byte 3 opens the link; any other value there closes it.
        std::uint8_t node = frame[2];
        if (frame[3] == 0x01) {
            Answer a = take_fault(Step::Link);
            // A refused request or an absent node gets status 2; Damage and Lose still open the
            // link because the node carried the request out.
            bool ok = a != Answer::Refuse && present(node);
            if (ok && a != Answer::Silent) {
                m_linked = node;
                // Each new link expects block 0 next.
                m_next_block = 0;
            }
            return shape({ 0x81, 0x02, node, static_cast<std::uint8_t>(ok ? 1 : 2) }, a);
        }
        Answer a = take_fault(Step::Close);
        // Every answer except Silent closes an open link and saves its program, even Refuse, since
        // the close reply carries a fixed 0x00 and no success flag.
        if (a != Answer::Silent && m_linked != 0) {
            std::string error;
            if (!write_image(m_linked, &error))
                std::fprintf(stderr, "dryer-sim: %s\n", error.c_str());
            m_linked = 0;
        }
        return shape({ 0x81, 0x02, node, 0x00 }, a);
    }
    case 0x02: {
        Answer a = take_fault(Step::Erase);
        bool ok = a != Answer::Refuse && m_linked != 0;
        // Erase empties the linked node's program, so blocks sent afterwards build it from the
        // start.
        if (ok && a != Answer::Silent)
            m_programs[m_linked & 0x0F].clear();
        return shape({ 0x82, 0x03, m_linked, 0x00, static_cast<std::uint8_t>(ok ? 1 : 0) }, a);
    }
    case 0x03: {
        Answer a = take_fault(Step::Address);
        bool ok = a != Answer::Refuse && m_linked != 0;
        // The start address changes no state; it is only acknowledged.
        return shape({ 0x83, 0x02, m_linked, static_cast<std::uint8_t>(ok ? 1 : 0) }, a);
    }
    case 0x04: {
        Answer a = take_fault(Step::Block);
        // A block out of sequence is refused: the node would write it at the wrong place.
        bool ok = a != Answer::Refuse && m_linked != 0 && frame[2] == m_next_block;
        if (ok && a != Answer::Silent) {
            auto& program = m_programs[m_linked & 0x0F];
            // Appends the 256 data bytes that follow the block number; the expected number then
            // advances, so a repeated block is refused rather than stored twice.
            program.insert(program.end(), frame.begin() + 3, frame.begin() + 3 + 256);
            ++m_next_block;
        }
        return shape({ 0x84, 0x01, static_cast<std::uint8_t>(ok ? 1 : 0) }, a);
    }
    case 0x05: {
        Answer a = take_fault(Step::Scan);
        // The scan reply always carries 160 record bytes after its two header bytes; node i fills
        // bytes 2+5i to 6+5i, and unused records stay zero.
        std::vector<std::uint8_t> reply(2 + 160, 0);
        reply[0] = 0x85;
        reply[1] = 160;
        for (std::size_t i = 0; i < m_nodes.size() && i < kMaxNodes; ++i) {
            const Node& n = m_nodes[i];
            std::uint8_t* at = reply.data() + 2 + i * 5;
            at[0] = n.boot_version;
            at[1] = n.dryer_version;
            at[2] = n.address;
            at[3] = n.type;
            at[4] = n.status;
        }
        return shape(std::move(reply), a);
    }
    default:
        return {};
    }
}

bool NodeNetwork::write_image(std::uint8_t node, std::string* error) const
{
    // With no image folder nothing is written, and closing still succeeds.
    if (m_image_folder.empty())
        return true;
    char name[32];
    // Example: node 3 is written as node-03.bin.
    std::snprintf(name, sizeof name, "node-%02u.bin", unsigned { node });
    std::filesystem::path path = std::filesystem::path(m_image_folder) / name;
    std::filesystem::path temp = path;
    // The program goes to a .part file first and is renamed over the final name only after the
    // whole write succeeded, so a failed write leaves any earlier image in place.
    temp += ".part";
    const auto& program = m_programs[node & 0x0F];
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(program.data()), static_cast<std::streamsize>(program.size()));
        if (!out) {
            *error = "cannot write " + temp.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        *error = "cannot write " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands

std::string NodeNetwork::add_node(const std::vector<std::string_view>& w)
{
    // node add ADDRESS TYPE [boot N] [version N] [gen G] [invalid] [conflict]
    if (w.size() < 4)
        return "error node add ADDRESS TYPE [boot N] [version N] [gen 1..16] [invalid] [conflict]";
    // This is checked before parsing, so a full list refuses even a valid record.
    if (m_nodes.size() == kMaxNodes)
        return "error the scan reply has room for 15 nodes";
    Node n;
    auto address = number(w[2], 255);
    auto type = type_named(w[3]);
    if (!address)
        return "error address takes 0..255";
    if (!type)
        return "error type is mc, di, mi, fh, fhi or a number";
    n.address = static_cast<std::uint8_t>(*address);
    n.type = *type;
    // Options after TYPE may come in any order; a bad one returns before push_back, so the list
    // stays unchanged.
    for (std::size_t i = 4; i < w.size(); ++i) {
        if (w[i] == "invalid") {
            n.status |= 0x02;
        } else if (w[i] == "conflict") {
            n.status |= 0x04;
        } else if ((w[i] == "boot" || w[i] == "version" || w[i] == "gen") && i + 1 < w.size()) {
            // gen takes 1..16 and is stored as gen - 1 in the high four bits of status, keeping
            // the low four: gen 3 on the default status 1 gives 0x21.
            auto v = number(w[i + 1], w[i] == "gen" ? 16 : 255);
            if (!v || (w[i] == "gen" && *v < 1))
                return "error bad value for " + std::string(w[i]);
            if (w[i] == "boot")
                n.boot_version = static_cast<std::uint8_t>(*v);
            else if (w[i] == "version")
                n.dryer_version = static_cast<std::uint8_t>(*v);
            else
                n.status = static_cast<std::uint8_t>((n.status & 0x0F) | ((*v - 1) << 4));
            ++i;
        } else {
            return "error unknown word \"" + std::string(w[i]) + "\"";
        }
    }
    m_nodes.push_back(n);
    return "ok";
}

std::optional<std::string> NodeNetwork::execute(std::string_view line)
{
    std::vector<std::string_view> w = split_words(line);
    // Lines meant for other handlers get nullopt, so the caller can pass them on.
    if (w.empty() || (w[0] != "node" && w[0] != "nodes"))
        return std::nullopt;
    if (w[0] == "nodes") {
        if (w.size() == 1) {
            std::string reply = "ok";
            for (const Node& n : m_nodes) {
                char text[64];
                // Each record is listed as address/type/boot/version/status, for example "
                // 1/8/201/105/0x01" for the first default node.
                std::snprintf(text, sizeof text, " %u/%u/%u/%u/0x%02X", unsigned { n.address }, unsigned { n.type },
                    unsigned { n.boot_version }, unsigned { n.dryer_version }, unsigned { n.status });
                reply += text;
            }
            return reply;
        }
        if (w.size() == 2 && w[1] == "clear") {
            m_nodes.clear();
            return "ok";
        }
        if (w.size() == 2 && w[1] == "default") {
            // Fields follow Node's order: boot version, dryer version, address, type, status.
            m_nodes = { { 201, 105, 1, 8, 1 }, { 201, 105, 2, 10, 1 }, { 201, 105, 3, 10, 1 }, { 201, 105, 14, 9, 1 }, { 201, 105, 15, 0, 1 } };
            return "ok";
        }
        return "error nodes [clear|default]";
    }
    if (w.size() < 2)
        return "error node add|fail|silent|damage|lose|split|late|received";
    if (w[1] == "add")
        return add_node(w);
    if (w[1] == "fail" || w[1] == "silent" || w[1] == "damage" || w[1] == "lose") {
        std::optional<Step> step = w.size() == 4 ? step_named(w[2]) : std::nullopt;
        auto count = w.size() == 4 ? number(w[3], 1000000) : std::nullopt;
        if (!step || !count)
            return "error node " + std::string(w[1]) + " link|erase|address|block|close|scan N";
        Faults& f = m_faults[*step];
        // Picks the counter for the named fault; a new count replaces the old one rather than
        // adding to it.
        int& left = w[1] == "fail" ? f.refuse : w[1] == "silent" ? f.silent : w[1] == "damage" ? f.damage : f.lose;
        left = static_cast<int>(*count);
        return "ok";
    }
    if (w[1] == "split") {
        auto count = w.size() >= 3 ? number(w[2], 1000000) : std::nullopt;
        // Without MS the gap is 30 ms, so "node split 2" splits the next two replies 30 ms apart.
        auto gap = w.size() == 4 ? number(w[3], 10000) : std::optional<long> { 30 };
        if (!count || !gap || w.size() > 4)
            return "error node split N [MS]";
        m_split_left = static_cast<int>(*count);
        m_split_gap = Millis { *gap };
        return "ok";
    }
    if (w[1] == "late") {
        auto ms = w.size() >= 3 ? number(w[2], 60000) : std::nullopt;
        // Without N only the next reply is late.
        auto count = w.size() == 4 ? number(w[3], 1000000) : std::optional<long> { 1 };
        if (!ms || !count || w.size() > 4)
            return "error node late MS [N]";
        m_late_by = Millis { *ms };
        m_late_left = static_cast<int>(*count);
        return "ok";
    }
    if (w[1] == "received" && w.size() == 3) {
        auto node = number(w[2], 15);
        if (!node)
            return "error node received 1..15";
        // The byte count of the program received so far, 256 per accepted block.
        return "ok " + std::to_string(m_programs[static_cast<std::size_t>(*node)].size());
    }
    return "error unknown node command \"" + std::string(w[1]) + "\"";
}

std::string NodeNetwork::command_help()
{
    return R"(Node network (the bootloader's side of the board):
  nodes                List the nodes the scan reports: ADDRESS/TYPE/BOOT/VERSION/STATUS.
  nodes clear|default  No nodes; or Display I/O, Fan/Heater #1 and #2, Main I/O
                       and Moisture Control (generation 1), versions 2.01 / 1.05.
  node add ADDRESS TYPE [boot N] [version N] [gen G] [invalid] [conflict]
                       Add a scan record (at most 15). ADDRESS is the whole slave
                       address byte (node number in the low four bits); TYPE is
                       mc, di, mi, fh, fhi or a number.
  node fail STEP N     Refuse the next N requests of STEP (link, erase, address,
                       block, close, scan).
  node silent STEP N   Lose the next N requests of STEP: not carried out, not answered.
  node damage STEP N   Carry out the next N requests of STEP and answer them
                       with a wrong CRC.
  node lose STEP N     Carry out the next N requests of STEP and lose the answer.
  node split N [MS]    Send the next N replies in two parts, MS apart (default 30).
  node late MS [N]     Send the next N replies (default 1) MS late.
  node received NODE   The number of program bytes NODE has received.
)";
}

}
