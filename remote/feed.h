#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

// The narrow channel between the panel and its remote view process, on a
// socket pair: frames of "NAME LENGTH\n" and LENGTH bytes. The panel sends
// what the view may show (status, screen, history and journal rows, CSV
// exports); the view sends only that it listens or failed, that someone
// is watching, and which export to make. Each side bounds what it reads.
namespace halcyr::remote::feed {

constexpr std::size_t kLongestHeader = 64;

struct Frame {
    std::string name;
    std::string body;
};

// Splits a byte stream into frames, none longer than `most_body`.
class FrameReader {
public:
    explicit FrameReader(std::size_t most_body)
        : m_most_body(most_body)
    {
    }

    // False once the stream is broken: a bad header or a frame too long.
    bool add(std::string_view bytes);
    std::optional<Frame> next();
    bool broken() const { return m_broken; }

private:
    std::size_t m_most_body;
    std::string m_buffer;
    bool m_broken = false;
};

std::string frame(std::string_view name, std::string_view body = {});

// Writes all of `bytes`, waiting for the socket at most `timeout` in all;
// false when it cannot (the peer is gone or does not read).
bool write_all(int fd, std::string_view bytes, std::chrono::milliseconds timeout);

// Rows go as one JSON object a line after a first line holding the read's
// error as a JSON string, or nothing. This gives the site's answer
// {"entries":[...]} with the first `limit` rows.
std::string entries_json(std::string_view rows, std::size_t limit);

}
