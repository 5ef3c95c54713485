#pragma once

#include "platform/canvas.h"

#include <QDialog>
#include <QPainter>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

namespace halcyr::ui {

// Where a dialog opens. It is centred over its owner's client area, then
// moved up by `raise` and right by `shift_right` pixels, and finally moved
// back onto the screen where it would overhang any edge.
struct DialogPlacement {
    int raise = 0;
    int shift_right = 0;
    // At the screen's top-left corner instead, whatever the owner.
    bool screen_top_left = false;
};

// The top-left corner of a window of `size` placed so over `owner_area`,
// inside `screen`. A window larger than the screen starts at its top left.
QPoint dialog_position(const QRect& owner_area, QSize size, const QRect& screen, DialogPlacement placement = {});

// The panel's screen as `widget` sees it (global coordinates): its outermost
// window when that is shown (the main window, which is the whole screen on
// the kiosk), else the screen's available area.
QRect panel_screen_area(const QWidget* widget);

// The area a dialog is centred over: the client area of a panel window or
// panel dialog, else the widget itself (global coordinates).
QRect owner_client_area(const QWidget* owner);

// Moves the top-level `window` to its place over `owner` (centred on the
// panel's screen without an owner). Its whole frame counts: on a screen
// without a window manager that includes the caption bar it draws itself.
void place_dialog(QWidget& window, const QWidget* owner, DialogPlacement placement = {});

struct PanelDialogShape {
    QString object_name;  // what automation and tests know it by, e.g. "TIMER_EDITOR_DIALOG"
    int control_id = 0;   // the dialog template's id; 0 for none
    QString title;        // the caption; empty for a dialog without a caption bar
    QSize client_size;    // the area the controls are placed in
    DialogPlacement placement {};
};

// The frame every dialog of the panel and the bootloader is built in.
//
// Controls are children of client() and placed in its coordinates; the
// client area has the shape's size everywhere. Where the platform draws no
// window frames (the kiosk's eglfs and linuxfb, offscreen) the dialog draws
// a caption bar with its title above the client area, as the panel's
// windows and message boxes do, and is that much larger; where a window
// manager frames it, the dialog is just its client area. A dialog without
// a title gets no caption bar either way.
//
// The dialog places itself over its owner when it is made and again when
// it is shown, always whole on the screen.
//
//   class DayLoggerDialog final : public ui::PanelDialog {
//   public:
//       DayLoggerDialog(QWidget* owner)
//           : PanelDialog({ "DAY_LOGGER_DIALOG", 258, "DAY DATA LOGGER SETUP - 19", { 460, 330 }, { .raise = 20 } }, owner)
//       {
//           auto* exit = new QPushButton("EXIT", client());
//           exit->setGeometry(10, 270, 120, 50);
//       }
//   protected:
//       void paint_client(gfx::Canvas& canvas, QPainter&) override { canvas.draw_text(...); }
//   };
class PanelDialog : public QDialog {
    Q_OBJECT
public:
    PanelDialog(const PanelDialogShape& shape, QWidget* owner, Qt::WindowFlags flags = {});

    QWidget* client() const { return m_client; }
    QSize client_size() const;
    // Whether this dialog draws its own caption bar.
    bool draws_caption() const { return m_draws_caption; }

    // What the operator reads, for tests and the automation socket: the
    // caption as the frame last drew it (when it draws one), then the texts
    // drawn through the canvas at the last paint of the client area.
    QStringList drawn_texts() const;
    // The caption text at the frame's last paint; empty when none was drawn.
    const QString& drawn_caption() const { return m_drawn_caption; }

    void repaint_client();
    void repaint_client(const QRect& rect);

    // Over the owner again, e.g. after the owner has moved.
    void place();

protected:
    // Draws the client area over the dialog's background. `canvas` is the
    // panel's drawing, whose texts are kept; `painter` is under it, for what
    // the canvas cannot draw (pictures). Both are in client coordinates.
    virtual void paint_client(gfx::Canvas& canvas, QPainter& painter);

    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class ClientArea;
    friend class ClientArea;

    DialogPlacement m_placement;
    bool m_draws_caption;
    QWidget* m_client;
    QString m_drawn_caption;
    QStringList m_client_texts;
};

}
