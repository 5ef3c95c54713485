#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include <termios.h>

namespace halcyr::platform {

// The byte pipe under a serial protocol: what the link and the bootloader
// need of a port, so tests can put a scripted port in its place.
class SerialTransport {
public:
    virtual ~SerialTransport() = default;

    // Returns at once with whatever has arrived, possibly nothing.
    virtual std::size_t read_available(std::span<std::uint8_t> buffer) = 0;
    // Discards what is waiting in both directions.
    virtual void purge() = 0;
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

// The panel's port: /dev/ttyS0 stands for COM1:.
inline constexpr const char* kDefaultPortPath = "/dev/ttyS0";

// A tty device set to 38400 baud, 8 data bits, even parity with parity
// checking, 1 stop bit, raw, reads that never wait. The port's previous
// settings come back when it closes.
class TermiosPort final : public SerialTransport {
public:
    // Opens the device exclusively. On failure returns null and says why.
    static std::unique_ptr<TermiosPort> open(const std::string& path, std::string* error = nullptr);
    ~TermiosPort() override;

    TermiosPort(const TermiosPort&) = delete;
    TermiosPort& operator=(const TermiosPort&) = delete;

    std::size_t read_available(std::span<std::uint8_t> buffer) override;
    void purge() override;
    bool write(std::span<const std::uint8_t> bytes) override;

    int fd() const { return m_fd; }

private:
    TermiosPort(int fd, const termios& saved);

    int m_fd;
    termios m_saved;
};

// Puts a termios block into the link's line settings: raw, 8E1 with parity
// checking, no flow control, non-blocking reads. Shared by the port and the
// simulator's pseudo-terminal so both ends agree.
void apply_link_settings(termios& t);

}
