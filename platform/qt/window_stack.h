#pragma once

#include <QList>
#include <QWidget>

namespace halcyr::ui {

// The visible top-level dialogs and message boxes of the program, bottom
// first, as they stack over the main window: message boxes over dialogs;
// within each, the active modal window on top, an owned window over its
// owner, and otherwise the newer over the older. The main window itself is
// left out.
QList<QWidget*> stacked_dialogs(const QWidget* main_window = nullptr);

// Whether the windowing system draws no frames or captions (a kiosk screen,
// the offscreen platform), so that our own windows must draw their caption.
bool windows_have_no_frames();

}
