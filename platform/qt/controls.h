#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

namespace halcyr::ui {

// Every control carries the id of its template, so code and tests find
// controls by the ids the panel's screens are known by.
void set_control_id(QWidget* widget, int id);
int control_id(const QWidget* widget); // 0 when it has none

// The first control with this id under `root` (root included), or null.
QWidget* find_control(QWidget* root, int id);
// The same across every top-level window of the program.
QWidget* find_control_anywhere(int id);

// A push button of a dialog, found by its template id: the panel's bold
// face at `font_height`, never a default button, no keyboard focus (the
// panel is touched, not typed on).
QPushButton* add_dialog_button(QWidget* parent, int id, const QString& text, const QRect& geometry, int font_height = 22);

// An owner-drawn button showing one bitmap resource when up and another
// when pressed, as the panel's menu and dialog buttons do.
class BitmapButton : public QAbstractButton {
    Q_OBJECT
public:
    BitmapButton(int control_id, int normal_bitmap, int pressed_bitmap, QWidget* parent = nullptr);

    void set_bitmaps(int normal_bitmap, int pressed_bitmap);
    int normal_bitmap() const { return m_normal; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int m_normal;
    int m_pressed;
};

}
