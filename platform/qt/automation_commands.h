#pragma once

#include <QAbstractButton>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

namespace halcyr::ui {

// The commands of the automation socket: one line in, one line out, which
// begins "ok" or "error". Commands that run program code (click, press,
// release, answer) are checked and answered at once and carried out on the
// next turn of the event loop, so that a click opening a modal dialog never
// runs inside the caller and the answer is on its way first.
//
//   click ID          click a visible, enabled button (ID decimal or 0x hex)
//   press ID          hold it down: down, pressed
//   release ID        let it go: up, released, and clicked if held by press
//   answer WORD       click yes, no, ok, cancel or retry of the open message box
//   key escape        press Escape in the open modal dialog (else the active
//                     window): ok NAME of the window that takes it
//   windows           the visible panel windows, then dialogs and message boxes:
//                     ok NAME "title" | NAME "title" ...
//   prompt            the open message box: ok "caption" "text", or ok none
//   shot PATH         save a PNG of the screen: ok PATH
//   scroll ID STEP    move a visible scroll bar as its arrows, its track or
//                     its ends would: STEP is line-, line+, page-, page+,
//                     first or last (- toward the top or left end)
//   text ID           a control's text: ok "text" (list entries joined by \n)
//   texts WINDOW      what a panel window or an open panel dialog drew at its
//                     last paint: ok "text" "text" ..., a drawn caption first
//   hang MS           block the UI thread for MS milliseconds (1 to 30000), as
//                     a hung panel would, once the answer is out: for watchdog tests
//   help              the list of commands
//
// Texts in answers are quoted, with \\ \" \n \r and \t escaped.
class AutomationCommands {
public:
    explicit AutomationCommands(QWidget* main_window);

    // The answer to one command line, without line end.
    QString execute(const QString& line);

private:
    struct Found {
        QWidget* control = nullptr;
        QString error;
    };
    Found visible_control(const QString& id_text) const;
    Found usable_button(const QString& id_text) const;

    QString click(const QString& id_text);
    QString press(const QString& id_text);
    QString release(const QString& id_text);
    QString scroll(const QString& id_text, const QString& step);
    QString answer(const QString& word);
    QString key(const QString& name);
    QString windows() const;
    QString prompt() const;
    QString shot(const QString& path) const;
    QString hang(const QString& ms_text);
    QString text(const QString& id_text) const;
    QString texts(const QString& window_name) const;

    QPointer<QWidget> m_main_window;
    // Buttons held down through press, until their release.
    std::vector<QPointer<QAbstractButton>> m_held;
};

// `text` in double quotes, with backslash, quote, newline, carriage return
// and tab written as \\ \" \n \r \t.
QString quoted(const QString& text);

}
