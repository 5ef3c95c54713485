#include "platform/wake_fd.h"

#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace halcyr::platform {

WakeFd::WakeFd()
    : m_fd(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
}

WakeFd::~WakeFd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WakeFd::signal()
{
    // A full counter (never reached in practice) refuses the write; the
    // reader is awake anyway then.
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t n = ::write(m_fd, &one, sizeof one);
}

void WakeFd::drain()
{
    std::uint64_t count = 0;
    [[maybe_unused]] ssize_t n = ::read(m_fd, &count, sizeof count);
}

}
