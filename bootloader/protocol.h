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
    // The node being programmed is finished (its link closed) or was given up.
    virtual void node_ended(std::uint8_t node, bool terminated) = 0;
};

// The node programming protocol: one request at a time to the Display I/O
// board, its reply read across 50 ms ticks, resends and retries, and the
// steps that program one node. The program calls the pieces in the tick's
// order: receive(), its sequencers, node_steps(), scan_step(),
// handle_reply(), transmit().
class Protocol {
public:
    static constexpr int kReplyTimeoutTicks = 100;
    static constexpr int kResendTicks = 50;
    static constexpr int kMaxResends = 10;
    static constexpr int kMaxRetries = 5; // the one after this many ends the node
    static constexpr int kScanRestartTicks = 200;
    static constexpr std::size_t kReceiveBuffer = 200;
    static constexpr int kStepPauseMs = 2500;

    explicit Protocol(ProtocolHost& host) : m_host(host) { }

    // Null: the port could not be opened, and nothing goes out.
    void set_transport(platform::SerialTransport* transport) { m_transport = transport; }

    // Everything back to idle: no request awaited, no node, no scan.
    void reset();

    void begin_node(std::uint8_t node, const MemoryImage& image);
    bool node_in_progress() const { return m_node_active; }
    std::uint8_t node() const { return m_target_node; }

    void begin_scan();
    bool scan_in_progress() const { return m_scan_active && !m_scan_finished; }

    void receive();
    void node_steps();
    void scan_step();
    void handle_reply();
    void log_step(const std::string& line);
    void transmit();

private:
    struct NodeFlags {
        bool link_open = false;
        bool erased = false;
        bool address_accepted = false;
        bool all_sent = false;
        bool link_closed = false;
    };

    void send(const RequestFrame& frame, std::string text, LogId log = LogId::Upload);
    void resend();
    void send_next_data_block();
    void end_node(bool terminated);
    void negative(Command command);
    void both_logs(const std::string& line);

    ProtocolHost& m_host;
    platform::SerialTransport* m_transport = nullptr;

    // Transmitter
    RequestFrame m_tx;
    std::string m_tx_text; // the request's progress text, written again on a resend
    LogId m_tx_log = LogId::Upload;
    bool m_send_pending = false;
    bool m_unanswered = false;

    // Receiver
    std::array<std::uint8_t, kReceiveBuffer> m_rx {};
    std::size_t m_rx_count = 0;
    std::size_t m_expected = 0;
    bool m_receiving = false;
    bool m_reply_complete = false;
    int m_reply_timeout = 0;

    // Steps
    bool m_step_waiting = false;
    int m_resend_countdown = kResendTicks;
    int m_unanswered_count = 0;
    int m_retry_count = 0;
    bool m_retry = false;

    // The node
    bool m_node_active = false;
    std::uint8_t m_target_node = 0;
    std::uint8_t m_current_node = 0;
    NodeFlags m_flags;
    const MemoryImage* m_image = nullptr;
    std::size_t m_read_position = 0;
    std::uint8_t m_block_number = 0;

    // The scan
    bool m_scan_active = false;
    bool m_scan_finished = false;
    bool m_scan_sent = false;
    int m_scan_countdown = kScanRestartTicks;
};

}
