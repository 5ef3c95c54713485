#pragma once

#include "link/status_image.h"
#include "sim/board.h"
#include "sim/commands.h"
#include "sim/dryer_model.h"
#include "sim/frame_receiver.h"
#include "sim/node_network.h"
#include "sim/scenario.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::sim {

struct SimulatorStats {
    std::uint64_t received = 0; // well-formed frames
    std::uint64_t requests = 0;
    std::uint64_t idle = 0;
    std::uint64_t reconnect = 0;
    std::uint64_t malformed = 0;
    std::uint64_t replies = 0;    // written, faulty ones included
    std::uint64_t suppressed = 0; // not sent while the link was down
    std::uint64_t corrupted = 0;
    std::uint64_t shortened = 0;
    std::uint64_t node_commands = 0;
};

// "12.345": seconds since the start with milliseconds.
std::string format_seconds(Millis t);

// The whole simulated board without any I/O: bytes from the line go in,
// reply bytes come out, commands are lines of text, and time is whatever the
// caller says it is. The event loop and the tests drive it the same way.
class Simulator {
public:
    using Sink = std::function<void(const std::string&)>;

    static constexpr Millis kTickInterval { 100 };
    static constexpr Millis kSwitchPulse { 500 };
    static constexpr std::size_t kFrameHistory = 1000;

    // `log` gets one line per event worth telling (malformed frames, board
    // commands, scenario steps); `frame_log` one line per good frame.
    explicit Simulator(Sink log, Sink frame_log = {});

    // Start-up, before the first byte arrives.
    bool load_state_file(const std::string& path, std::string* error);
    void set_scenario(Scenario scenario) { m_scenario = std::move(scenario); }
    void set_speed(double factor) { m_speed = factor; }
    // Call once the start-up configuration is in place (and after
    // load_state_file): a restore before any save brings these settings back.
    void keep_start_settings();

    // The line.
    void receive(std::span<const std::uint8_t> bytes, Millis now);
    std::vector<std::uint8_t> take_output();

    // Commands. Returns the reply line without its newline; nullopt for a
    // blank or comment line, which gets no reply.
    std::optional<std::string> execute(std::string_view line, Millis now);
    std::string run(const Command& command, Millis now);
    bool quit_requested() const { return m_quit; }

    // Time: runs the model ticks, scenario steps and timeouts that are due.
    void advance(Millis now);
    // When advance() next has something to do.
    Millis next_deadline() const;

    const link::ImageBytes& image() const { return m_image; }
    DryerModel& model() { return m_model; }
    const SimulatorStats& stats() const { return m_stats; }
    NodeNetwork& nodes() { return m_nodes; }

private:
    struct Hold {
        FieldTarget target;
        std::int64_t value = 0;
    };
    struct Pulse {
        std::size_t at = 0;
        int bit = 0;
        Millis until { 0 };
    };
    struct Received {
        Millis at { 0 };
        std::vector<std::uint8_t> bytes;
    };

    void on_frame(Frame& frame, Millis now);
    void on_malformed(const Malformed& bad, Millis now);
    void handle(std::vector<FrameEvent>& events, Millis now);
    void send_reply();
    void apply_holds();
    void pulse(std::size_t at, int bit, Millis now);
    std::string run_config(const Command& c);
    std::string frames_reply(std::size_t count) const;
    std::string stats_reply() const;
    void log(const std::string& line, Millis now);
    void release_due_node_replies(Millis now);

    link::ImageBytes m_image {};
    Sink m_log;
    Sink m_frame_log;
    FrameReceiver m_receiver;
    Board m_board;
    NodeNetwork m_nodes;
    struct DueBytes {
        Millis at { 0 };
        std::vector<std::uint8_t> bytes;
    };
    std::deque<DueBytes> m_node_replies; // in the order they go out
    DryerModel m_model;

    SimulatorStats m_stats;
    std::vector<std::uint8_t> m_output;
    std::deque<Received> m_history;
    std::vector<Hold> m_holds;
    std::vector<Pulse> m_pulses;

    double m_speed = 1;
    Millis m_last_tick { 0 };
    Millis m_now { 0 };
    Millis m_link_down_until { 0 };
    std::int64_t m_corrupt_left = 0;
    std::int64_t m_short_left = 0;
    bool m_quit = false;

    Scenario m_scenario;
    std::size_t m_next_step = 0;
};

}
