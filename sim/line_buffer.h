#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

namespace halcyr::sim {

struct InputLine {
    std::string text; // without the newline or a trailing carriage return
    bool too_long = false;
};

// Cuts a byte stream into lines. A line longer than the limit is reported
// once as too long, and its bytes up to the next newline are dropped.
class LineBuffer {
public:
    static constexpr std::size_t kMaxLine = 4096;

    void append(std::span<const char> bytes, std::vector<InputLine>& out);
    // End of input: a last line without its newline still counts.
    void finish(std::vector<InputLine>& out);

private:
    std::string m_partial;
    bool m_overflow = false;
};

}
