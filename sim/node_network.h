#pragma once

#include "sim/frame_receiver.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {

// The bootloader's command frames: 01 link, 02 erase, 03 start address,
// 04 data block, 05 scan, each of a fixed length with its CRC.
class NodeFrameRecogniser final : public FrameRecogniser {
public:
    Recognition recognise(std::span<const std::uint8_t> head) const override;
    // The length of a command's frame, 0 for codes that are not commands.
    static std::size_t frame_length(std::uint8_t command);
};

// Reply bytes and how long after the request they go out.
struct TimedBytes {
    Millis delay { 0 };
    std::vector<std::uint8_t> bytes;
};

// The node network behind the Display I/O board as the bootloader sees it:
// the scan answer from a configurable set of nodes, a programming link to
// one node at a time, erase, start address and data blocks. Each node's
// received program can be written to a file. Failures are set per step.
class NodeNetwork {
public:
    enum class Step : std::uint8_t { Link, Erase, Address, Block, Close, Scan };
    static constexpr std::size_t kMaxNodes = 15;

    struct Node {
        std::uint8_t boot_version = 201;
        std::uint8_t dryer_version = 105;
        std::uint8_t address = 1;
        std::uint8_t type = 8;
        std::uint8_t status = 1; // bit 1 invalid, bit 2 conflicting, high four bits generation - 1
    };

    NodeNetwork();

    // Replies to one command frame (CRC already checked).
    std::vector<TimedBytes> handle(std::span<const std::uint8_t> frame);

    // "node ..." and "nodes ..." control commands; nullopt for other lines.
    std::optional<std::string> execute(std::string_view line);
    static std::string command_help();

    void set_image_folder(std::string folder) { m_image_folder = std::move(folder); }
    const std::vector<Node>& nodes() const { return m_nodes; }
    // The program a node has received so far: every data block, padding included.
    const std::vector<std::uint8_t>& received(std::uint8_t node) const { return m_programs[node & 0x0F]; }

private:
    struct Faults {
        int refuse = 0;
        int silent = 0;
        int damage = 0;
        int lose = 0;
    };
    // Silent: the request never reached the node. Damage and Lose: the node
    // carried it out, and its reply came back with a wrong CRC or not at all.
    enum class Answer { Normal, Refuse, Silent, Damage, Lose };

    Answer take_fault(Step step);
    bool present(std::uint8_t node) const;
    std::vector<TimedBytes> shape(std::vector<std::uint8_t> reply, Answer answer);
    bool write_image(std::uint8_t node, std::string* error) const;
    std::string add_node(const std::vector<std::string_view>& words);

    std::vector<Node> m_nodes;
    std::map<Step, Faults> m_faults;
    int m_split_left = 0;
    Millis m_split_gap { 30 };
    int m_late_left = 0;
    Millis m_late_by { 0 };

    std::uint8_t m_linked = 0; // 0: no link open
    std::uint8_t m_next_block = 0;
    std::array<std::vector<std::uint8_t>, 16> m_programs;
    std::string m_image_folder;
};

}
