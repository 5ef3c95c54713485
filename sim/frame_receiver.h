#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace halcyr::sim {

// Time since the simulator started. Everything that waits is measured in it,
// so tests pass any time they like.
using Millis = std::chrono::milliseconds;

enum class FrameKind : std::uint8_t {
    Request,   // carries parameter items
    Idle,      // 07 00 00 00 00 91 C0
    Reconnect, // 06 00 02 10
    NodeCommand, // a bootloader command: link, erase, start address, data block, scan
};

const char* frame_kind_name(FrameKind kind);

struct ParameterItem {
    std::uint16_t id = 0; // the status offset of the first value byte
    std::uint8_t count = 0;
    std::array<std::uint8_t, 5> bytes {};

    std::span<const std::uint8_t> value() const { return { bytes.data(), count }; }
};

struct Frame {
    FrameKind kind = FrameKind::Idle;
    std::vector<std::uint8_t> bytes; // as received, CRC included
    std::vector<ParameterItem> items;
};

// Bytes that made no frame. They are never answered.
struct Malformed {
    std::vector<std::uint8_t> bytes;
    std::string reason;
};

using FrameEvent = std::variant<Frame, Malformed>;

// What one protocol makes of the bytes at the head of the receive buffer.
struct Recognition {
    enum class Verdict : std::uint8_t {
        NeedMore, // could still become a frame of this protocol
        Complete, // a whole frame of `frame.bytes.size()` bytes
        NotThis,  // cannot be a frame of this protocol; `reason` says why
    };
    Verdict verdict = Verdict::NotThis;
    Frame frame;
    std::string reason;
};

// One protocol spoken on the line. The receiver asks each recogniser in turn
// about the bytes at the head of its buffer.
class FrameRecogniser {
public:
    virtual ~FrameRecogniser() = default;
    virtual Recognition recognise(std::span<const std::uint8_t> head) const = 0;
};

// The panel's poll frames: request, idle and reconnect.
class PanelFrameRecogniser final : public FrameRecogniser {
public:
    static constexpr std::size_t kMinLength = 7;
    static constexpr std::size_t kMaxLength = 108;

    Recognition recognise(std::span<const std::uint8_t> head) const override;
};

// Splits the byte stream of the line into frames. The line has no delimiter:
// a frame is recognised from its own first bytes, and a pause between bytes
// longer than the gap ends whatever incomplete frame is buffered.
//
// Bytes that no recogniser accepts are set aside one at a time until a good
// frame starts (so garbage in front of a frame does not cost the frame), and
// the whole run of them is reported as one malformed frame.
class FrameReceiver {
public:
    static constexpr Millis kDefaultGap { 50 };

    explicit FrameReceiver(Millis gap = kDefaultGap);

    // Another protocol on the same line is recognised by adding its
    // recogniser here; the first one that completes a frame wins.
    void add_recogniser(std::unique_ptr<FrameRecogniser> recogniser);

    void feed(std::span<const std::uint8_t> bytes, Millis now, std::vector<FrameEvent>& out);
    // Reports buffered bytes as malformed once the line has been quiet for
    // the gap. Call it at deadline().
    void expire(Millis now, std::vector<FrameEvent>& out);
    std::optional<Millis> deadline() const;

    std::size_t buffered() const { return m_buffer.size() + m_junk.size(); }

private:
    void scan(std::vector<FrameEvent>& out);
    void flush_junk(std::vector<FrameEvent>& out);
    // Start of the first complete frame after `start`, or 0 when there is none.
    std::size_t complete_frame_after(std::size_t start) const;

    // A run of discarded bytes longer than this is reported in pieces so a
    // stream of noise does not grow one line without end.
    static constexpr std::size_t kMaxJunk = 512;

    Millis m_gap;
    Millis m_last_byte { 0 };
    std::vector<std::unique_ptr<FrameRecogniser>> m_recognisers;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_junk;
    std::string m_junk_reason;
};

// "07 00 00 00 00 91 C0": two upper-case hex digits per byte, blank separated.
std::string hex_bytes(std::span<const std::uint8_t> bytes);

}
