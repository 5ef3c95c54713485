#pragma once

#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

namespace halcyr::ui {

// A read-only box showing one value, as the panel's dialogs show the value
// being set (the month, a percentage): black on white in a sunken frame,
// found by its control id; touching it does nothing. `text ID` of the
// automation socket reads it.
QLabel* add_value_box(QWidget* parent, int id, const QRect& geometry, int font_height = 18,
    Qt::Alignment alignment = Qt::AlignCenter);

}
