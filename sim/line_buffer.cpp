/*
 * Cuts input into lines, carrying a partial line across append calls in m_partial and removing one
 * trailing carriage return; finish emits a last line that has no newline.
 */
#include "sim/line_buffer.h"

namespace halcyr::sim {

void LineBuffer::append(std::span<const char> bytes, std::vector<InputLine>& out)
{
    for (char ch : bytes) {
        if (ch == '\n') {
            // The newline that ends an overlong line only clears the overflow and produces no
            // line.
            if (m_overflow) {
                m_overflow = false;
            } else {
                if (!m_partial.empty() && m_partial.back() == '\r')
                    m_partial.pop_back();
                out.push_back({ std::move(m_partial), false });
            }
            m_partial.clear();
            continue;
        }
        if (m_overflow)
            continue;
        // The too-long report is made once, when byte 4097 arrives.
        if (m_partial.size() >= kMaxLine) {
            m_overflow = true;
            m_partial.clear();
            out.push_back({ {}, true });
            continue;
        }
        m_partial += ch;
    }
}

void LineBuffer::finish(std::vector<InputLine>& out)
{
    if (!m_partial.empty() && !m_overflow) {
        if (m_partial.back() == '\r')
            m_partial.pop_back();
        out.push_back({ std::move(m_partial), false });
    }
    m_partial.clear();
    m_overflow = false;
}

}
