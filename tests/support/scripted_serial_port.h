#pragma once

#include "platform/serial_port.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <span>
#include <vector>

namespace halcyr::testing {

// A serial port with no wire behind it. Bytes "arrive" when a test (or a
// fake board hooked to on_write) says so and wait in the receive buffer
// until read or purged, as in a real driver. Every frame written is kept.
class ScriptedSerialPort final : public platform::SerialTransport {
public:
    enum class Op { Read, Purge, Write };

    void arrive(std::span<const std::uint8_t> bytes) { m_rx.insert(m_rx.end(), bytes.begin(), bytes.end()); }

    std::size_t read_available(std::span<std::uint8_t> buffer) override
    {
        m_ops.push_back(Op::Read);
        std::size_t n = std::min(buffer.size(), m_rx.size());
        std::copy_n(m_rx.begin(), n, buffer.begin());
        m_rx.erase(m_rx.begin(), m_rx.begin() + static_cast<std::ptrdiff_t>(n));
        return n;
    }

    void purge() override
    {
        m_ops.push_back(Op::Purge);
        m_rx.clear();
    }

    bool write(std::span<const std::uint8_t> bytes) override
    {
        m_ops.push_back(Op::Write);
        m_written.emplace_back(bytes.begin(), bytes.end());
        if (on_write)
            on_write(m_written.back());
        return true;
    }

    // Runs after each write, e.g. to let a fake board answer.
    std::function<void(const std::vector<std::uint8_t>&)> on_write;

    const std::vector<std::vector<std::uint8_t>>& written() const { return m_written; }
    const std::vector<Op>& ops() const { return m_ops; }
    std::size_t waiting() const { return m_rx.size(); }
    void clear_log()
    {
        m_written.clear();
        m_ops.clear();
    }

private:
    std::deque<std::uint8_t> m_rx;
    std::vector<std::vector<std::uint8_t>> m_written;
    std::vector<Op> m_ops;
};

}
