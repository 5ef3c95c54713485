#include "platform/qt/qt_prompts.h"

#include "platform/qt/asking.h"
#include "platform/qt/caption_bar.h"
#include "platform/qt/painter_canvas.h"
#include "platform/qt/panel_dialog.h"
#include "platform/qt/window_stack.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>

namespace halcyr::ui {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

namespace {

constexpr const char* kPromptTextProperty = "prompt_text";
constexpr gfx::Font kTextFont { 16, 400 };
// Space left between a full-width box and the edges of the screen.
constexpr int kScreenMargin = 10;

// The buttons in the order the panel shows them; the first is the default.
QList<QMessageBox::StandardButton> buttons_of(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return { QMessageBox::Ok };
    case PromptButtons::OkCancel: return { QMessageBox::Ok, QMessageBox::Cancel };
    case PromptButtons::YesNo: return { QMessageBox::Yes, QMessageBox::No };
    case PromptButtons::YesNoCancel: return { QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel };
    case PromptButtons::RetryCancel: return { QMessageBox::Retry, QMessageBox::Cancel };
    }
    return { QMessageBox::Ok };
}

QMessageBox::StandardButton escape_button_of(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return QMessageBox::Ok;
    case PromptButtons::YesNo: return QMessageBox::No;
    default: return QMessageBox::Cancel;
    }
}

QMessageBox::Icon icon_of(PromptIcon icon)
{
    switch (icon) {
    case PromptIcon::None: return QMessageBox::NoIcon;
    case PromptIcon::Information: return QMessageBox::Information;
    case PromptIcon::Question: return QMessageBox::Question;
    case PromptIcon::Exclamation: return QMessageBox::Warning;
    case PromptIcon::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

PromptAnswer answer_of(QMessageBox::StandardButton button, PromptButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return PromptAnswer::Ok;
    case QMessageBox::Cancel: return PromptAnswer::Cancel;
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    case QMessageBox::Retry: return PromptAnswer::Retry;
    default: return platform::escape_answer(buttons);
    }
}

class PanelMessageBox final : public QMessageBox {
public:
    PanelMessageBox(QWidget* owner, QWidget* screen)
        : QMessageBox(owner)
        , m_screen(screen)
        , m_draws_caption(windows_have_no_frames())
    {
        setObjectName(kMessageBoxName);
        setFont(gfx::panel_font(kTextFont));
        setTextFormat(Qt::PlainText);
        // Without a window manager nobody else draws the caption; make room for it.
        if (m_draws_caption) {
            setWindowFlag(Qt::FramelessWindowHint);
            setContentsMargins(kFrameEdge, kFrameEdge + kCaptionHeight, kFrameEdge, kFrameEdge);
        }
    }

protected:
    // QMessageBox sizes itself to its text when shown and again on every
    // layout request, so the box is fitted and placed after each of them.
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event);
        fit_and_place();
    }

    bool event(QEvent* event) override
    {
        const bool result = QMessageBox::event(event);
        if (event->type() == QEvent::LayoutRequest && isVisible())
            fit_and_place();
        return result;
    }

    void paintEvent(QPaintEvent* event) override
    {
        QMessageBox::paintEvent(event);
        if (!m_draws_caption)
            return;
        QPainter p(this);
        paint_dialog_frame(p, size(), windowTitle());
    }

private:
    void fit_and_place()
    {
        widen_to_fit_lines();
        move(dialog_position(screen_area(), frameGeometry().size(), screen_area()));
    }

    // QMessageBox wraps any text wider than half the screen, which breaks
    // again the lines of texts already broken to fit the panel's boxes. Let
    // the box grow up to nearly the panel's width instead. The label is
    // found by the name Qt gives it; should a Qt release rename it, boxes
    // simply keep Qt's own size.
    void widen_to_fit_lines()
    {
        auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (!label || !label->wordWrap() || !layout())
            return;
        const int text_width = label->fontMetrics().boundingRect(QRect(), 0, label->text()).width() + 1;
        const int limit = screen_area().width() - 2 * kScreenMargin;
        const int wanted = std::min(limit, width() - label->width() + text_width);
        if (wanted <= width())
            return;
        const int height = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(wanted) : this->height();
        setFixedSize(wanted, height);
    }

    QRect screen_area() const
    {
        if (m_screen && m_screen->isVisible())
            return QRect(m_screen->mapToGlobal(QPoint(0, 0)), m_screen->size());
        return screen()->availableGeometry();
    }

    QPointer<QWidget> m_screen;
    bool m_draws_caption;
};

}

QtPrompts::QtPrompts(QWidget* main_window)
    : m_main_window(main_window)
{
}

PromptAnswer QtPrompts::ask(std::string_view text, std::string_view caption, PromptButtons buttons, PromptIcon icon)
{
    // A box belongs to the window whose question it is: the one an Asking
    // names, else the open dialog it was asked from (so it stays on top of
    // it), else the main window. It goes when its owner goes.
    QWidget* owner = NextBoxOwner::take();
    if (!owner)
        owner = QApplication::activeModalWidget();
    if (!owner)
        owner = m_main_window;

    auto* box = new PanelMessageBox(owner, m_main_window);
    QString full_text = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    box->setProperty(kPromptTextProperty, full_text);
    box->setText(displayable_prompt_text(full_text));
    box->setWindowTitle(QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size())));
    box->setIcon(icon_of(icon));

    const auto shown = buttons_of(buttons);
    for (QMessageBox::StandardButton b : shown)
        box->addButton(b);
    box->setDefaultButton(shown.front());
    box->setEscapeButton(escape_button_of(buttons));

    // The box answers with the standard button clicked; closed some other
    // way (its owner going away, the program ending) it gives no button,
    // which is the escape answer too.
    const std::optional<int> result = exec_owned(box);
    return result ? answer_of(static_cast<QMessageBox::StandardButton>(*result), buttons) : platform::escape_answer(buttons);
}

QMessageBox* open_message_box()
{
    const QList<QWidget*> dialogs = stacked_dialogs();
    return dialogs.isEmpty() ? nullptr : qobject_cast<QMessageBox*>(dialogs.back());
}

QString prompt_text(const QMessageBox* box)
{
    QVariant v = box->property(kPromptTextProperty);
    return v.isValid() ? v.toString() : box->text();
}

QString displayable_prompt_text(const QString& text)
{
    static const QRegularExpression kTabRun(QStringLiteral("\t+"));
    QString shown = text;
    return shown.replace(kTabRun, QStringLiteral(" "));
}

}
