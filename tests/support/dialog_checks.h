#pragma once

#include "platform/qt/controls.h"
#include "platform/qt/panel_dialog.h"
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace halcyr::testing {

// The 640 x 480 main window the panel's dialogs open over, shown on the
// test application.
inline std::unique_ptr<QWidget> panel_main_window()
{
    test_app();
    auto main = std::make_unique<QWidget>();
    main->setGeometry(0, 0, 640, 480);
    main->show();
    return main;
}

// Clicks button `id` of `dialog`; a failure when it has none.
inline void click_control(QWidget* dialog, int id)
{
    auto* button = qobject_cast<QAbstractButton*>(ui::find_control(dialog, id));
    ASSERT_NE(button, nullptr) << "no button " << id;
    button->click();
}

// The text of label or button `id` of `dialog`; empty when it has neither.
inline QString control_text(QWidget* dialog, int id)
{
    QWidget* w = ui::find_control(dialog, id);
    if (auto* label = qobject_cast<QLabel*>(w))
        return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        return button->text();
    return {};
}

inline void press_escape(QWidget* dialog)
{
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(dialog, &escape);
}

// Runs `inside` on the modal dialog that opens next (the test's own code
// is stuck under its event loop).
inline void when_modal_opens(std::function<void(QWidget*)> inside)
{
    QTimer::singleShot(0, [inside] {
        wait_until([] { return QApplication::activeModalWidget() != nullptr; }, 2000);
        inside(QApplication::activeModalWidget());
    });
}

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
