#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// The numbering and acknowledgement of one stream of messages taken from a
// store by row id (the warnings from the shutdown history, the entries of
// the change journal). A message's sequence number is the row's id plus a
// base; the base grows when the store starts afresh (cleared, or set aside
// as unreadable), so numbers never go back. What the broker acknowledged
// is the mark kept on disk: a restart sends again at most what was in
// flight.
namespace halcyr::mqtt {

struct StreamMark {
    std::int64_t base = 0;  // added to a row id to give its sequence number
    std::int64_t acked = 0; // the row id of the newest message acknowledged, all before it too
    bool operator==(const StreamMark&) const = default;
};

class Outbox {
public:
    explicit Outbox(StreamMark mark = {}, std::size_t window = 16);

    const StreamMark& mark() const { return m_mark; }
    std::int64_t sequence(std::int64_t id) const { return m_mark.base + id; }

    // The newest id the store holds. One below what was sent means the
    // store started afresh: the numbering goes on after the last number
    // sent and the store is read from its start. True when the mark changed.
    bool store_newest(std::int64_t newest_id);

    // Rows after this id go next, at most room() of them.
    std::int64_t read_after() const { return m_flight.empty() ? m_mark.acked : m_flight.back().id; }
    std::size_t room() const { return m_window > m_flight.size() ? m_window - m_flight.size() : 0; }
    std::size_t in_flight() const { return m_flight.size(); }

    // Row `id` went out as message `message_id` of the connection.
    void sent(std::int64_t id, int message_id);
    // The broker acknowledged a message. True when the mark moved (it is
    // then worth keeping); acknowledgements come in any order, the mark
    // moves over the unbroken run from the oldest in flight.
    bool acknowledged(int message_id);
    // The connection is gone: what was in flight goes again on the next one.
    void connection_lost() { m_flight.clear(); }

private:
    struct Flight {
        std::int64_t id;
        int message_id;
        bool acked;
    };
    StreamMark m_mark;
    std::size_t m_window;
    std::deque<Flight> m_flight;
};

// The marks file: "warning BASE ACKED" and "journal BASE ACKED" lines.
struct Marks {
    StreamMark warnings;
    StreamMark journal;
    bool operator==(const Marks&) const = default;
};
std::string marks_text(const Marks& marks);
// Nothing for text that is not a whole marks file.
std::optional<Marks> parse_marks(std::string_view text);

}
