/*
 * Runs the simulated board around m_image, the status image that the board and the dryer model
 * both work on. Bytes from the line go through the frame receiver. Status frames update the board
 * and are answered by send_reply unless the link is held down, and faults may corrupt or shorten
 * that reply. Node frames get replies from the node network with per-reply delays. advance drives
 * time: it expires partial frames, releases node replies, runs due scenario steps, ends switch
 * pulses and ticks the model. The caller drains replies with take_output and calls advance again
 * by next_deadline.
 */
#include "sim/simulator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace halcyr::sim {

namespace off = link::offset;

namespace {

// Switch contacts of byte 183 and 179.
constexpr std::size_t kPanelSwitches = off::switch_inputs + 4; // byte 183
// Bit numbers within their bytes: start, defaults and the knob contacts are on kPanelSwitches,
// stop is on off::switch_inputs itself.
constexpr int kStartButton = 0;   // byte 183
constexpr int kDefaultsSwitch = 3; // byte 183
constexpr int kKnobPush = 4;      // byte 183
constexpr int kKnobLeft = 5;      // byte 183
constexpr int kKnobRight = 6;     // byte 183
constexpr int kStopButton = 0;    // byte 179
// Set and cleared together with kDefaultsSwitch by the Defaults command.
constexpr int kDefaultsFlag = 5;  // dryer_flags

}

// Negative times print as 0; e.g. 61234 ms gives "61.234".
std::string format_seconds(Millis t)
{
    long long ms = t.count() < 0 ? 0 : t.count();
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%03lld", ms / 1000, ms % 1000);
    return text;
}

// The board's log callback stamps lines with m_now, so each entry point sets m_now before work
// that may log.
Simulator::Simulator(Sink log, Sink frame_log)
    : m_log(std::move(log))
    , m_frame_log(std::move(frame_log))
    , m_board(m_image, [this](const std::string& line) { this->log(line, m_now); })
    , m_model(m_image)
{
    m_receiver.add_recogniser(std::make_unique<NodeFrameRecogniser>());
    m_model.load_defaults();
}

void Simulator::keep_start_settings() { m_board.keep_factory_settings(); }

bool Simulator::load_state_file(const std::string& path, std::string* error)
{
    m_board.set_state_file(path);
    return m_board.load_state_file(error);
}

void Simulator::log(const std::string& line, Millis now)
{
    if (m_log)
        m_log(format_seconds(now) + " " + line);
}

// ---------------------------------------------------------------------------
// The line

void Simulator::receive(std::span<const std::uint8_t> bytes, Millis now)
{
    // Set first so anything the board logs while handling these bytes carries this time.
    m_now = now;
    std::vector<FrameEvent> events;
    m_receiver.feed(bytes, now, events);
    handle(events, now);
}

void Simulator::handle(std::vector<FrameEvent>& events, Millis now)
{
    for (FrameEvent& event : events) {
        if (auto* frame = std::get_if<Frame>(&event))
            on_frame(*frame, now);
        else
            on_malformed(std::get<Malformed>(event), now);
    }
}

void Simulator::on_malformed(const Malformed& bad, Millis now)
{
    ++m_stats.malformed;
    log("malformed frame (" + bad.reason + "): " + hex_bytes(bad.bytes), now);
}

// Every good frame is counted, logged and kept in m_history before it is acted on.
void Simulator::on_frame(Frame& frame, Millis now)
{
    ++m_stats.received;
    switch (frame.kind) {
    case FrameKind::Request:
        ++m_stats.requests;
        break;
    case FrameKind::Idle:
        ++m_stats.idle;
        break;
    case FrameKind::Reconnect:
        ++m_stats.reconnect;
        break;
    case FrameKind::NodeCommand:
        ++m_stats.node_commands;
        break;
    }
    if (m_frame_log)
        m_frame_log(format_seconds(now) + " " + hex_bytes(frame.bytes));
    m_history.push_back({ now, frame.bytes });
    // The oldest frame goes, so the history holds at most kFrameHistory frames.
    if (m_history.size() > kFrameHistory)
        m_history.pop_front();

    // Node frames bypass the board, the link-down window and fault injection; their replies are
    // scheduled instead.
    if (frame.kind == FrameKind::NodeCommand) {
        // Replies keep their order even when one of them is held back.
        for (TimedBytes& part : m_nodes.handle(frame.bytes)) {
            Millis at = now + part.delay;
            // E.g. a reply due at 1050 followed by one with no delay at 1000 moves to 1050. The
            // queue stays sorted, so release_due_node_replies can stop at the first future entry.
            if (!m_node_replies.empty())
                at = std::max(at, m_node_replies.back().at);
            m_node_replies.push_back({ at, std::move(part.bytes) });
        }
        release_due_node_replies(now);
        return;
    }

    // Holds are rewritten after the board applies the frame, so a held value wins over what the
    // frame set.
    m_board.apply(frame.items);
    apply_holds();

    // During a link-down window the frame is still applied but no reply is sent.
    if (now < m_link_down_until) {
        ++m_stats.suppressed;
        return;
    }
    send_reply();
}

void Simulator::send_reply()
{
    ReplyBytes reply = m_board.reply();
    std::size_t size = reply.size();
    // Corruption flips every bit of the second-to-last byte and shortening drops the last byte.
    // One reply can get both, and each counter falls by one.
    if (m_corrupt_left > 0) {
        --m_corrupt_left;
        ++m_stats.corrupted;
        reply[kReplySize - 2] ^= 0xFF;
    }
    if (m_short_left > 0) {
        --m_short_left;
        ++m_stats.shortened;
        --size;
    }
    ++m_stats.replies;
    m_output.insert(m_output.end(), reply.begin(), reply.begin() + static_cast<std::ptrdiff_t>(size));
    m_board.reply_sent();
}

void Simulator::release_due_node_replies(Millis now)
{
    while (!m_node_replies.empty() && m_node_replies.front().at <= now) {
        const auto& bytes = m_node_replies.front().bytes;
        m_output.insert(m_output.end(), bytes.begin(), bytes.end());
        ++m_stats.replies;
        m_node_replies.pop_front();
    }
}

// The swap hands over the bytes and leaves m_output empty.
std::vector<std::uint8_t> Simulator::take_output()
{
    std::vector<std::uint8_t> out;
    out.swap(m_output);
    return out;
}

// ---------------------------------------------------------------------------
// Time

void Simulator::advance(Millis now)
{
    m_now = now;
    std::vector<FrameEvent> events;
    m_receiver.expire(now, events);
    handle(events, now);
    release_due_node_replies(now);

    // Several steps run in one call when several are due; after a quit command no further step
    // runs.
    while (m_next_step < m_scenario.steps.size() && m_scenario.steps[m_next_step].at <= now && !m_quit) {
        const ScenarioStep& step = m_scenario.steps[m_next_step++];
        std::string reply = run(step.command, now);
        log("scenario line " + std::to_string(step.line) + ": " + step.text + ": " + reply, now);
    }

    // Expired pulses clear their bit and leave the list.
    std::erase_if(m_pulses, [&](const Pulse& p) {
        if (p.until > now)
            return false;
        m_image[p.at] &= static_cast<std::uint8_t>(~(1u << p.bit));
        return true;
    });

    // E.g. a 5 s stall advances the model by only 1 s times m_speed. With m_speed 0 the model
    // stands still, but holds are still rewritten.
    if (now - m_last_tick >= kTickInterval) {
        double seconds = std::chrono::duration<double>(now - m_last_tick).count();
        // A stalled process does not make the dryer jump minutes ahead.
        seconds = std::min(seconds, 1.0);
        m_model.advance(seconds * m_speed);
        apply_holds();
        m_last_tick = now;
    }
}

// The earliest time anything is due, possibly already past. The tick time is always a candidate,
// so there is always an answer.
Millis Simulator::next_deadline() const
{
    Millis next = m_last_tick + kTickInterval;
    if (auto d = m_receiver.deadline())
        next = std::min(next, *d);
    if (m_next_step < m_scenario.steps.size())
        next = std::min(next, m_scenario.steps[m_next_step].at);
    for (const Pulse& p : m_pulses)
        next = std::min(next, p.until);
    if (!m_node_replies.empty())
        next = std::min(next, m_node_replies.front().at);
    return next;
}

// Pressing the same bit again replaces its pending end, so the bit stays set for kSwitchPulse from
// the latest press.
void Simulator::pulse(std::size_t at, int bit, Millis now)
{
    m_image[at] |= static_cast<std::uint8_t>(1u << bit);
    std::erase_if(m_pulses, [&](const Pulse& p) { return p.at == at && p.bit == bit; });
    m_pulses.push_back({ at, bit, now + kSwitchPulse });
}

void Simulator::apply_holds()
{
    for (const Hold& h : m_holds)
        write_target(m_image, h.target, h.value);
}

// ---------------------------------------------------------------------------
// Commands

std::optional<std::string> Simulator::execute(std::string_view line, Millis now)
{
    // Blank lines get no reply at all, not even "ok".
    if (is_blank_line(line))
        return std::nullopt;
    m_now = now;
    // The node network sees each line first; only lines it gives no reply for are parsed as
    // simulator commands.
    if (auto reply = m_nodes.execute(line))
        return reply;
    ParsedCommand parsed = parse_command(line);
    if (!parsed.command)
        return "error " + parsed.error;
    return run(*parsed.command, now);
}

std::string Simulator::run(const Command& c, Millis now)
{
    m_now = now;
    switch (c.kind) {
    case CommandKind::Set:
        write_target(m_image, c.target, c.value);
        return "ok";
    case CommandKind::Get:
        return "ok " + std::to_string(read_target(m_image, c.target));
    case CommandKind::Hold:
        // A hold replaces any earlier hold on the same byte, matched by target.at.
        std::erase_if(m_holds, [&](const Hold& h) { return h.target.at == c.target.at; });
        m_holds.push_back({ c.target, c.value });
        write_target(m_image, c.target, c.value);
        return "ok";
    case CommandKind::Release:
        // A release that is not for all reports an error when no hold is on that byte.
        if (c.all)
            m_holds.clear();
        else if (std::erase_if(m_holds, [&](const Hold& h) { return h.target.at == c.target.at; }) == 0)
            return "error " + c.target.label + " is not held";
        return "ok";
    case CommandKind::Warning:
        m_model.raise_warning(static_cast<std::uint8_t>(c.value), static_cast<std::uint8_t>(c.id));
        return "ok";
    case CommandKind::ClearWarning:
        m_model.clear_warning();
        return "ok";
    case CommandKind::Start:
        pulse(kPanelSwitches, kStartButton, now);
        m_model.start();
        return "ok";
    case CommandKind::Stop:
        pulse(off::switch_inputs, kStopButton, now);
        m_model.stop();
        return "ok";
    case CommandKind::UnloadStart:
        m_model.unload_start(static_cast<int>(c.value));
        return "ok";
    case CommandKind::UnloadStop:
        m_model.unload_stop();
        return "ok";
    case CommandKind::Mode:
        m_image[off::drying_mode] = static_cast<std::uint8_t>(c.value);
        return "ok";
    case CommandKind::CoolDown:
        m_model.cool_down();
        return "ok";
    case CommandKind::EmergencyCooling:
        m_model.set_emergency_cooling(c.on);
        return "ok";
    case CommandKind::SamplerFault:
        m_model.set_sampler_fault(c.on);
        return "ok";
    case CommandKind::LinkDown:
        // E.g. 2.5 seconds keeps the link down until 2500 ms after now.
        m_link_down_until = now + Millis { std::llround(c.seconds * 1000) };
        return "ok";
    case CommandKind::Corrupt:
        m_corrupt_left = c.value;
        return "ok";
    case CommandKind::Short:
        m_short_left = c.value;
        return "ok";
    case CommandKind::KnobPush:
        // The top bit of the knob byte toggles with each push.
        m_image[off::meter_roll_knob] ^= 0x80;
        pulse(kPanelSwitches, kKnobPush, now);
        return "ok";
    case CommandKind::Knob: {
        // The selector picks the speed the knob changes: 0 low, 1 medium, 2 high.
        std::size_t at = off::meter_roll_knob + 2;
        // Only the low six bits select: 0 picks offset 3, 2 picks offset 1, and anything else
        // offset 2. E.g. selector 0, byte 98, right by 5 gives 103, clamped to 100.
        switch (m_image[off::meter_roll_knob] & 0x3F) {
        case 0:
            at = off::meter_roll_knob + 3;
            break;
        case 2:
            at = off::meter_roll_knob + 1;
            break;
        }
        // Summed in 64 bits so a large turn cannot wrap before the clamp to 0..100.
        std::int64_t speed = m_image[at] + (c.on ? c.value : -c.value);
        m_image[at] = static_cast<std::uint8_t>(std::clamp<std::int64_t>(speed, 0, 100));
        pulse(kPanelSwitches, c.on ? kKnobRight : kKnobLeft, now);
        return "ok " + std::to_string(m_image[at]);
    }
    case CommandKind::Defaults:
        // The flag and the panel switch are set or cleared together.
        for (auto [at, bit] : { std::pair { std::size_t { off::dryer_flags }, kDefaultsFlag }, std::pair { kPanelSwitches, kDefaultsSwitch } }) {
            if (c.on)
                m_image[at] |= static_cast<std::uint8_t>(1u << bit);
            else
                m_image[at] &= static_cast<std::uint8_t>(~(1u << bit));
        }
        return "ok";
    case CommandKind::Config:
        return run_config(c);
    case CommandKind::Speed:
        m_speed = c.seconds;
        return "ok";
    case CommandKind::Dump:
        return "ok " + hex_bytes(m_image);
    case CommandKind::Clock:
        return "ok " + (m_board.clock() ? format_panel_clock(*m_board.clock()) : std::string("none"));
    case CommandKind::Stats:
        return stats_reply();
    case CommandKind::Frames:
        return frames_reply(static_cast<std::size_t>(c.value));
    case CommandKind::Help:
        return "ok " + help_reply();
    case CommandKind::Quit:
        m_quit = true;
        return "ok";
    }
    // Reached only for a kind that has no case above.
    return "error unhandled command";
}

std::string Simulator::run_config(const Command& c)
{
    auto set_bit = [&](std::size_t at, int bit, bool on) {
        if (on)
            m_image[at] |= static_cast<std::uint8_t>(1u << bit);
        else
            m_image[at] &= static_cast<std::uint8_t>(~(1u << bit));
    };
    auto value = static_cast<std::uint8_t>(c.value);
    switch (c.key) {
    case ConfigKey::Fans:
        m_image[off::fan_heater_index] = value;
        break;
    case ConfigKey::Modules:
        m_image[off::module_index] = value;
        break;
    case ConfigKey::Kv:
        // A KV series board has the PORT contact open.
        set_bit(off::dryer_type_switch, 5, c.on);
        set_bit(off::dryer_type_switch, 7, !c.on);
        break;
    case ConfigKey::Scheme:
        // The scheme is only the low three bits; the other bits, such as the automatic bit 7, are
        // kept.
        m_image[off::mc_scheme] = static_cast<std::uint8_t>((m_image[off::mc_scheme] & ~0x07) | value);
        break;
    case ConfigKey::Auto:
        set_bit(off::mc_scheme, 7, c.on);
        break;
    case ConfigKey::Length:
        m_image[off::dryer_length_index] = value;
        break;
    case ConfigKey::Fuel:
        m_image[off::fuel_type] = value;
        break;
    case ConfigKey::Load:
        m_image[off::load_system] = value;
        break;
    case ConfigKey::DualPlenum:
        set_bit(off::option_flags, 1, c.on);
        break;
    case ConfigKey::Units:
        set_bit(off::user_settings, 7, c.on);
        break;
    }
    return "ok";
}

std::string Simulator::frames_reply(std::size_t count) const
{
    std::string reply = "ok";
    // E.g. 10 frames in history and count 3 return frames 7 to 9, joined by " | ".
    std::size_t first = m_history.size() > count ? m_history.size() - count : 0;
    for (std::size_t i = first; i < m_history.size(); ++i) {
        reply += i == first ? " " : " | ";
        reply += format_seconds(m_history[i].at) + " " + hex_bytes(m_history[i].bytes);
    }
    return reply;
}

std::string Simulator::stats_reply() const
{
    const SimulatorStats& s = m_stats;
    auto n = [](std::uint64_t v) { return std::to_string(v); };
    return "ok received " + n(s.received) + " requests " + n(s.requests) + " idle " + n(s.idle) + " reconnect " + n(s.reconnect)
        + " malformed " + n(s.malformed) + " replies " + n(s.replies) + " suppressed " + n(s.suppressed) + " corrupted "
        + n(s.corrupted) + " short " + n(s.shortened) + " node-commands " + n(s.node_commands);
}

}
