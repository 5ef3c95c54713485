#pragma once

#include <pthread.h>

namespace halcyr::ui {

// Qt's font database reads the font configuration (fontconfig's XML files,
// a few milliseconds) at the first font look-up, on the user-interface
// thread, just before the first screen can be drawn. A program that makes
// one of these at the top of main() has it read on a thread of its own
// while the application object and the stores are set up, and calls
// wait() before its first font look-up: a look-up made while the read still
// runs would read the whole configuration a second time.
//
// With a Qt that does not use fontconfig it does nothing.
class FontConfigPreload {
public:
    FontConfigPreload();
    ~FontConfigPreload() { wait(); }
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    void wait();

private:
    pthread_t m_thread {};
    bool m_running = false;
};

}
