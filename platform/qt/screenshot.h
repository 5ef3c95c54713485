#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

namespace halcyr::ui {

// How a screenshot is had.
enum class ScreenshotSource {
    Render,   // every window draws itself anew: right on every platform, costs a paint of the screen
    ReadBack, // what the windows last drew, copied from memory where the platform keeps it
              // (offscreen, linuxfb, xcb); elsewhere, or for a window not drawn yet, as Render
};

// The pixels a top-level window last drew, where the platform keeps them in
// an image in this process (offscreen, linuxfb, xcb): a look at them draws
// nothing. Null where the platform keeps them elsewhere, for a window not
// shown yet, or when they are not one image pixel to one window pixel.
// Valid until the window draws again: read it on the user-interface thread.
const QImage* drawn_pixels(const QWidget* window);

// The panel's screen as the operator sees it: the main window, with every
// visible dialog and message box drawn over it at its place. Parts of them
// outside the main window are cut off. A null image without a main window.
QImage take_screenshot(QWidget* main_window, ScreenshotSource source = ScreenshotSource::Render);

// Saves take_screenshot() as a PNG file at `path`, replacing it whole or
// not at all. False, with the reason in `error`, when it cannot.
bool save_screenshot(QWidget* main_window, const QString& path, QString* error = nullptr);

}
