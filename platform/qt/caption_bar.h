#pragma once

#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>

// The caption bar the panel draws itself wherever no window manager does:
// over its captioned windows, its message boxes and its dialogs.
namespace halcyr::ui {

// The edge around a window the panel draws, and the caption bar inside it.
inline constexpr int kFrameEdge = 2;
inline constexpr int kCaptionHeight = 18;

// Where the caption bar of a window of `size` goes: inside the edge, along the top.
QRect caption_bar_rect(QSize window_size);

// The bar: a dark-to-light blue band with the title in white, bold, on one
// line from its left end.
void paint_caption_bar(QPainter& painter, const QRect& bar, const QString& title);

// The frame of a dialog or message box of `size`: a dark outline and the
// caption bar with `title`.
void paint_dialog_frame(QPainter& painter, QSize size, const QString& title);

}
