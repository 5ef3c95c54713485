#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/panel_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

namespace halcyr::testing {

// Shows `dialog` and checks what every dialog of the panel must hold: its
// title in the caption bar, its frame whole on `screen`, every control
// inside the client area and every line of a button's or label's text
// inside its control.
inline void check_dialog_on_screen(ui::PanelDialog& dialog, const QRect& screen, const QString& title)
{
    SCOPED_TRACE(title.toStdString());
    dialog.show();
    dialog.grab();
    EXPECT_EQ(dialog.drawn_caption(), title);
    EXPECT_TRUE(screen.contains(dialog.frameGeometry()));
    const QRect client(QPoint(0, 0), dialog.client_size());
    for (QWidget* w : dialog.client()->findChildren<QWidget*>()) {
        if (w->parentWidget() != dialog.client())
            continue;
        const int id = ui::control_id(w);
        EXPECT_TRUE(client.contains(w->geometry())) << "control " << id;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
        } else if (auto* button = qobject_cast<QPushButton*>(w)) {
            text = button->text();
        } else if (auto* other = qobject_cast<QAbstractButton*>(w)) {
            // A mark with its text beside it: its size hint is what it needs.
            EXPECT_LE(other->sizeHint().width(), other->width()) << "control " << id << ": \"" << other->text().toStdString() << "\"";
            continue;
        }
        const QFontMetrics metrics(w->font());
        for (const QString& line : text.split(QLatin1Char('\n')))
            EXPECT_LE(metrics.horizontalAdvance(line), w->width() - 6) << "control " << id << ": \"" << line.toStdString() << "\"";
    }
}

}
