/*
 * Frames the feed as a header line "NAME LENGTH\n" followed by LENGTH body bytes. FrameReader
 * buffers what add() receives, and next() cuts whole frames off the front of that buffer. A bad
 * header or an oversized length sets a flag that ends both add() and next() for good. frame()
 * builds the same format, write_all() sends it over a non-blocking socket within one deadline, and
 * entries_json() wraps feed rows in the site's JSON answer.
 */
#include "remote/feed.h"

#include <charconv>

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace halcyr::remote::feed {

bool FrameReader::add(std::string_view bytes)
{
    if (m_broken)
        return false;
    m_buffer.append(bytes);
    // Whole frames are taken by next(); what is left may be one frame at most.
    if (m_buffer.size() > kLongestHeader + m_most_body)
        m_broken = true;
    return !m_broken;
}

std::optional<Frame> FrameReader::next()
{
    if (m_broken)
        return std::nullopt;
    const std::size_t end = m_buffer.find('\n');
    if (end == std::string::npos) {
        // No newline within the first kLongestHeader bytes means no valid header can follow.
        if (m_buffer.size() > kLongestHeader)
            m_broken = true;
        return std::nullopt;
    }
    const std::size_t blank = m_buffer.find(' ');
    std::size_t length = 0;
    // The header must fit kLongestHeader and have a nonempty name. Its first blank must come
    // before the newline; a blank found only in the body gives blank > end.
    if (end > kLongestHeader || blank == 0 || blank >= end) {
        m_broken = true;
        return std::nullopt;
    }
    const auto [at, ec] = std::from_chars(m_buffer.data() + blank + 1, m_buffer.data() + end, length);
    // The length must be digits up to the newline and at most m_most_body: "status 12\n" gives 12,
    // while "status 12x\n" breaks the stream.
    if (ec != std::errc {} || at != m_buffer.data() + end || length > m_most_body) {
        m_broken = true;
        return std::nullopt;
    }
    // The header is valid but the body is incomplete, so the frame waits for more bytes.
    if (m_buffer.size() < end + 1 + length)
        return std::nullopt;
    Frame f { m_buffer.substr(0, blank), m_buffer.substr(end + 1, length) };
    m_buffer.erase(0, end + 1 + length);
    return f;
}

std::string frame(std::string_view name, std::string_view body)
{
    std::string out;
    out.reserve(name.size() + 24 + body.size());
    out.append(name);
    out += ' ';
    out += std::to_string(body.size());
    out += '\n';
    out.append(body);
    return out;
}

bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error instead of SIGPIPE. MSG_DONTWAIT keeps
        // each send from blocking, so the deadline holds.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd p { fd, POLLOUT, 0 };
        ::poll(&p, 1, static_cast<int>(left));
    }
    return true;
}

std::string entries_json(std::string_view rows, std::size_t limit)
{
    const std::size_t first_end = rows.find('\n');
    // With no newline, the whole input is the error line and there are no rows.
    const std::string_view error = rows.substr(0, first_end);
    std::string out = "{\"entries\":[";
    std::size_t at = first_end == std::string_view::npos ? rows.size() : first_end + 1;
    for (std::size_t n = 0; n < limit && at < rows.size(); ++n) {
        std::size_t end = rows.find('\n', at);
        if (end == std::string_view::npos)
            end = rows.size();
        if (n > 0)
            out += ',';
        // Rows are copied verbatim. A trailing newline ends the loop without an empty row:
        // "e\n{a}\n" gives one entry.
        out.append(rows.substr(at, end - at));
        at = end + 1;
    }
    out += ']';
    if (!error.empty()) {
        out += ",\"error\":";
        out.append(error);
    }
    out += '}';
    return out;
}

}
