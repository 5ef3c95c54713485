#pragma once

namespace halcyr::platform {

// A wake-up another thread can wait for in its poll loop or event loop: an
// eventfd. signal() is one write and never allocates, so a thread that must
// not allocate can still wake the user-interface thread. Wake-ups that come
// before the reader drains count as one.
class WakeFd {
public:
    WakeFd();
    ~WakeFd();

    WakeFd(const WakeFd&) = delete;
    WakeFd& operator=(const WakeFd&) = delete;

    bool valid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    void signal();
    void drain();

private:
    int m_fd = -1;
};

}
