#pragma once

#include "platform/command_line.h"

#include <QWidget>

#include <functional>

// Start-up steps the panel and the bootloader share.
namespace halcyr::ui {

// Whether the program runs on a kiosk screen (eglfs, linuxfb), where the
// main window fills the screen.
bool kiosk_platform();

// Shows the main window: full screen on a kiosk or when asked, else as a window.
void show_main_window(QWidget& window, bool fullscreen = false);

// Opens the automation socket, arms the start-up screenshot and the first
// paint report, as the options ask. The socket lives as long as the window; the screenshot, once
// saved, prints its path and ends the program (exit code 1 when it could
// not be saved). Problems are printed under `program`'s name.
// `on_first_paint` runs once the window has first been drawn, after the report.
void start_automation_and_screenshot(QWidget& window, const platform::CommonOptions& options, const char* program,
    std::function<void()> on_first_paint = {});

}
