#include "platform/qt/font_config_preload.h"

#include <dlfcn.h>
#include <sched.h>

namespace halcyr::ui {

namespace {

using Init = int (*)();

void* read_font_config(void* init)
{
    ::pthread_setname_np(::pthread_self(), "halcyr-fonts");
    reinterpret_cast<Init>(init)();
    return nullptr;
}

}

FontConfigPreload::FontConfigPreload()
{
    // Looked up among the libraries already loaded (Qt's font database
    // links fontconfig), so that the program does not depend on it itself.
    void* init = ::dlsym(RTLD_DEFAULT, "FcInit");
    if (!init)
        return;
    pthread_attr_t attributes;
    if (::pthread_attr_init(&attributes) != 0)
        return;
    // A new thread is queued on the CPU of the thread that makes it and
    // would wait there until the start-up is done: it is sent to another.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int here = ::sched_getcpu();
    if (::sched_getaffinity(0, sizeof cpus, &cpus) == 0 && here >= 0 && CPU_ISSET(here, &cpus) && CPU_COUNT(&cpus) > 1) {
        CPU_CLR(here, &cpus);
        ::pthread_attr_setaffinity_np(&attributes, sizeof cpus, &cpus);
    }
    m_running = ::pthread_create(&m_thread, &attributes, read_font_config, init) == 0;
    ::pthread_attr_destroy(&attributes);
}

void FontConfigPreload::wait()
{
    if (m_running)
        ::pthread_join(m_thread, nullptr);
    m_running = false;
}

}
