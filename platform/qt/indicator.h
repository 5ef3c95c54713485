#pragma once

#include <QAbstractButton>
#include <QString>

namespace halcyr::ui {

// A radio or check mark that shows a state and takes no input, as the
// panel's dialogs use beside their buttons ("Sorted by warning.", the
// sample time marks). The code sets it; a touch on it does nothing.
// checked() is whether it is marked.
class Indicator final : public QAbstractButton {
    Q_OBJECT
public:
    enum class Shape { Radio, Check };

    Indicator(int control_id, Shape shape, const QString& text, QWidget* parent, int font_height = 16);

    void set_marked(bool marked) { setChecked(marked); }
    bool marked() const { return isChecked(); }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    // A click (a touch that reached it, click() from code or the automation
    // socket) leaves the mark as the code set it.
    void nextCheckState() override { }

private:
    Shape m_shape;
};

}
