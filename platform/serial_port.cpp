#include "platform/serial_port.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace halcyr::platform {

namespace {

// A pseudo-terminal (the simulator's line) has no parity: the kernel keeps
// it at 8 bits without parity, and when that is the only change asked for it
// refuses the whole request with EINVAL. The line is then as good as set.
bool pty_holds_link_settings(int fd, const termios& wanted)
{
    int refused = errno;
    char name[64];
    termios now {};
    bool pty = refused == EINVAL && ::ttyname_r(fd, name, sizeof name) == 0 && std::strncmp(name, "/dev/pts/", 9) == 0
        && ::tcgetattr(fd, &now) == 0;
    errno = refused;
    if (!pty)
        return false;
    constexpr tcflag_t kNotOnPty = CSIZE | PARENB | PARODD;
    return now.c_iflag == wanted.c_iflag && now.c_oflag == wanted.c_oflag && now.c_lflag == wanted.c_lflag
        && (now.c_cflag & ~kNotOnPty) == (wanted.c_cflag & ~kNotOnPty) && now.c_cc[VMIN] == wanted.c_cc[VMIN]
        && now.c_cc[VTIME] == wanted.c_cc[VTIME];
}

}

void apply_link_settings(termios& t)
{
    cfmakeraw(&t);
    cfsetispeed(&t, B38400);
    cfsetospeed(&t, B38400);
    t.c_cflag &= ~(CSIZE | PARODD | CSTOPB | CRTSCTS);
    t.c_cflag |= CS8 | PARENB | CREAD | CLOCAL;
    // Parity checking on; a byte with a parity error reads as 0 and the CRC
    // drops the frame. NUL bytes are data, never stripped.
    t.c_iflag &= ~(IGNPAR | PARMRK | ISTRIP | IXON | IXOFF | IXANY);
    t.c_iflag |= INPCK;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

std::unique_ptr<TermiosPort> TermiosPort::open(const std::string& path, std::string* error)
{
    auto fail = [&](const char* what) -> std::unique_ptr<TermiosPort> {
        if (error)
            *error = path + ": " + what + ": " + std::strerror(errno);
        return nullptr;
    };
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return fail("cannot open");
    // No sharing: a second program on the same port would corrupt both conversations.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        auto r = fail("port is in use");
        ::close(fd);
        return r;
    }
    termios saved {};
    if (::tcgetattr(fd, &saved) != 0) {
        auto r = fail("not a serial port");
        ::close(fd);
        return r;
    }
    termios t = saved;
    apply_link_settings(t);
    if (::tcsetattr(fd, TCSANOW, &t) != 0 && !pty_holds_link_settings(fd, t)) {
        auto r = fail("cannot set line settings");
        ::close(fd);
        return r;
    }
    ::ioctl(fd, TIOCEXCL);
    // What is in the line now was meant for someone before us (a reply to a
    // panel that has since gone): it must not be decoded as this run's first image.
    ::tcflush(fd, TCIOFLUSH);
    return std::unique_ptr<TermiosPort>(new TermiosPort(fd, saved));
}

TermiosPort::TermiosPort(int fd, const termios& saved)
    : m_fd(fd)
    , m_saved(saved)
{
}

TermiosPort::~TermiosPort()
{
    ::ioctl(m_fd, TIOCNXCL);
    ::tcsetattr(m_fd, TCSANOW, &m_saved);
    ::close(m_fd);
}

std::size_t TermiosPort::read_available(std::span<std::uint8_t> buffer)
{
    std::size_t total = 0;
    while (total < buffer.size()) {
        ssize_t n = ::read(m_fd, buffer.data() + total, buffer.size() - total);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // nothing more has arrived, or the device went away
    }
    return total;
}

void TermiosPort::purge() { ::tcflush(m_fd, TCIOFLUSH); }

bool TermiosPort::write(std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(m_fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
    return true;
}

}
