#pragma once

#include "bootloader/frames.h"
#include "bootloader/hex_image.h"
#include "platform/serial_port.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace halcyr::boot {

enum class LogId { Scan, Upload };

// What the protocol tells the program around it.
class ProtocolHost {
public:
    virtual ~ProtocolHost() = default;
    virtual void add_line(LogId log, const std::string& line) = 0;
    virtual void replace_last_line(LogId log, const std::string& line) = 0;
    // Nothing runs for this long: the board is given time after a step.
    virtual void pause(int milliseconds) = 0;
    virtual void scan_reply(std::span<const std::uint8_t> reply) = 0;
    // The node's work is over and its link closed (or given up on).
    // `programmed`: its last block and its close were answered.
    virtual void node_ended(std::uint8_t node, bool programmed) = 0;
};

// The node programming protocol: one request at a time to the Display I/O
// board, its reply read across 50 ms ticks and matched to the request,
// resends and retries, and the steps that program one node.
//
// A node is only ever left in one of two ways: programmed (every block
// written and the close answered) or given up, and a node given up on has
// its link closed before the next one is opened. A reply that cannot be
// read, or none at all, to a data block leaves it unknown whether the node
// wrote that block, so the node is started again from its link rather than
// sent the block twice.
class Protocol {
public:
    static constexpr int kReplyTimeoutTicks = 100;
    static constexpr int kResendTicks = 50;
    static constexpr int kMaxResends = 10;
    static constexpr int kMaxRetries = 5; // the refusal after this many gives the node up
    static constexpr int kMaxRestarts = 3; // fresh starts of one node after a lost data block reply
    static constexpr int kScanRestartTicks = 200;
    static constexpr std::size_t kReceiveBuffer = 200;
    static constexpr int kStepPauseMs = 2500;

    explicit Protocol(ProtocolHost& host) : m_host(host) { }

    // Null: the port could not be opened, and nothing goes out.
    void set_transport(platform::SerialTransport* transport) { m_transport = transport; }

    // Everything back to idle: no request awaited, no node, no scan.
    void reset();

    // One 50 ms tick: receiver, node steps, scan step, reply handler,
    // transmitter, in that order.
    void tick();

    void begin_node(std::uint8_t node, const MemoryImage& image);
    // The node is given up: its link is closed and it ends as not programmed.
    void abandon_node();
    bool node_in_progress() const { return m_node.active; }
    // The node may have lost its old program (an erase went out) and has
    // not been given its new one yet.
    bool node_erased_unfinished() const { return m_node.active && m_node.erase_sent && !m_node.giving_up; }
    std::uint8_t node() const { return m_node.target; }

    void begin_scan();
    // No more scan requests go out, and an answer to one sent is not taken.
    void end_scan();
    bool scan_in_progress() const { return m_scan.active && !m_scan.finished; }

private:
    enum class Step : std::uint8_t { OpenLink, Erase, StartAddress, Data, CloseLink, Done };

    struct Transmitter {
        RequestFrame frame;
        std::string text; // the request's progress text, written again on a resend
        LogId log = LogId::Upload;
        bool pending = false;
        bool unanswered = false; // a resend for want of a reply: say so as it goes
    };
    struct Receiver {
        std::array<std::uint8_t, kReceiveBuffer> bytes {};
        std::size_t count = 0;
        bool receiving = false;
        bool complete = false;
        int timeout = 0;
    };
    // The request now awaited and what became of it so far.
    struct Attempts {
        bool waiting = false;
        int resend_countdown = kResendTicks;
        int unanswered = 0;
        int refusals = 0;
        bool retry = false;
    };
    struct NodeRun {
        bool active = false;
        std::uint8_t target = 0;
        std::uint8_t current = 0; // as the open reply named it
        Step step = Step::OpenLink;
        bool erase_sent = false;
        bool giving_up = false; // closing the link of a node that is not programmed
        int restarts = 0;
        const MemoryImage* image = nullptr;
        std::size_t read_position = 0;
        std::uint8_t block_number = 0;
    };
    struct ScanRun {
        bool active = false;
        bool finished = false;
        bool sent = false;
        int countdown = kScanRestartTicks;
    };

    void receive();
    void node_steps();
    void scan_step();
    void handle_reply();
    void transmit();

    void send(const RequestFrame& frame, std::string text, LogId log = LogId::Upload);
    void resend();
    void send_step();
    void send_next_data_block();
    void refused();
    void reply_damaged();
    void restart_node(const char* why);
    void give_up();
    void end_node(bool programmed);
    void step_done(Step next);
    void log_step(const std::string& line);
    void both_logs(const std::string& line);

    ProtocolHost& m_host;
    platform::SerialTransport* m_transport = nullptr;

    Transmitter m_tx;
    Receiver m_rx;
    Attempts m_attempts;
    NodeRun m_node;
    ScanRun m_scan;
};

}
