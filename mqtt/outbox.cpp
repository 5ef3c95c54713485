/*
 * Numbers one stream's messages, tracks which rows are in flight and moves the acknowledged mark,
 * and writes and reads the two-line marks file. The publisher calls store_newest() with the
 * store's newest id, reads rows after read_after() up to room(), reports each published row
 * through sent() and feeds broker acknowledgements to acknowledged(). The mark is the only state
 * that outlives a connection; connection_lost() drops what was in flight.
 */
#include "mqtt/outbox.h"

#include <charconv>

namespace halcyr::mqtt {

Outbox::Outbox(StreamMark mark, std::size_t window)
    : m_mark(mark)
    , m_window(window)
{
}

bool Outbox::store_newest(std::int64_t newest_id)
{
    // Example: acked 10 with rows 11 to 13 in flight gives sent 13; a store now ending at 5
    // started afresh, so base grows by 13 and its row 1 becomes old base + 14, one past the last
    // number sent.
    const std::int64_t sent = read_after();
    if (newest_id >= sent)
        return false;
    m_mark.base += sent;
    // With acked 0 and no flight, read_after() is 0 and the new store is read from its first row.
    m_mark.acked = 0;
    m_flight.clear();
    return true;
}

void Outbox::sent(std::int64_t id, int message_id)
{
    m_flight.push_back({ id, message_id, false });
}

bool Outbox::acknowledged(int message_id)
{
    for (Flight& f : m_flight)
        if (f.message_id == message_id)
            f.acked = true;
    bool moved = false;
    // Example: ids 11, 12, 13 in flight and acks for 13 then 11: the first moves nothing, the
    // second moves the mark to 11 and stops at 12, still unacknowledged.
    while (!m_flight.empty() && m_flight.front().acked) {
        m_mark.acked = m_flight.front().id;
        m_flight.pop_front();
        moved = true;
    }
    return moved;
}

std::string marks_text(const Marks& marks)
{
    return "warning " + std::to_string(marks.warnings.base) + " " + std::to_string(marks.warnings.acked) + "\njournal "
        + std::to_string(marks.journal.base) + " " + std::to_string(marks.journal.acked) + "\n";
}

namespace {

bool take_number(std::string_view& text, std::int64_t& value)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // end == data means no digits were there; a negative number is refused as a mark.
    if (ec != std::errc {} || end == text.data() || value < 0)
        return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool take_line(std::string_view& text, std::string_view name, StreamMark& mark)
{
    if (!text.starts_with(name) || text.size() <= name.size() || text[name.size()] != ' ')
        return false;
    text.remove_prefix(name.size() + 1);
    if (!take_number(text, mark.base) || text.empty() || text.front() != ' ')
        return false;
    text.remove_prefix(1);
    if (!take_number(text, mark.acked) || text.empty() || text.front() != '\n')
        return false;
    text.remove_prefix(1);
    return true;
}

}

std::optional<Marks> parse_marks(std::string_view text)
{
    Marks marks;
    // The warning line must come first, each line must end in '\n', and nothing may follow the
    // journal line.
    if (!take_line(text, "warning", marks.warnings) || !take_line(text, "journal", marks.journal) || !text.empty())
        return std::nullopt;
    return marks;
}

}
