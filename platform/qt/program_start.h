#pragma once

#include "platform/command_line.h"

#include <QWidget>

#include <thread>

// Start-up steps the panel and the bootloader share.
namespace halcyr::ui {

// Reads the system's font configuration on a thread of its own while the
// program sets up, instead of at the first text measured: fontconfig's
// parse of its configuration files is the largest single step between the
// start and the first painted screen. Made first thing in main(); wait()
// before the first font is used (and the destructor waits too). Where Qt
// uses no fontconfig it does nothing.
class FontConfigurationAhead {
public:
    FontConfigurationAhead();
    ~FontConfigurationAhead();
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

    void wait();

private:
    std::thread m_thread;
};

// Whether the program runs on a kiosk screen (eglfs, linuxfb), where the
// main window fills the screen.
bool kiosk_platform();

// Shows the main window: full screen on a kiosk or when asked, else as a window.
void show_main_window(QWidget& window, bool fullscreen = false);

// Opens the automation socket, arms the start-up screenshot and the first
// paint report, as the options ask. The socket lives as long as the window; the screenshot, once
// saved, prints its path and ends the program (exit code 1 when it could
// not be saved). Problems are printed under `program`'s name.
void start_automation_and_screenshot(QWidget& window, const platform::CommonOptions& options, const char* program);

}
