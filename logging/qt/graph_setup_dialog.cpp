/*
 * Builds the graph setup dialog: a Horizontal Scale group of four buttons, each marking only its
 * own indicator, and ACCEPT/EXIT, which accepts. The chosen scale is held only in the indicators.
 * chosen_scale reads it back from them after the dialog closes.
 */
#include "logging/qt/graph_setup_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"

#include <QGroupBox>
#include <QPushButton>

namespace halcyr::logging {

namespace {

constexpr const char* kScaleTexts[] = { "1 HOUR", "2 HOURS", "4 HOURS", "8 HOUR" };
constexpr QSize kClientSize { 260, 270 };

}

GraphSetupDialog::GraphSetupDialog(int scale, QWidget* owner)
    : PanelDialog({ QStringLiteral("GRAPH_SETUP_DIALOG"), kDialogId, QStringLiteral("GRAPH SETUP - 25"), kClientSize }, owner)
{
    auto* group = new QGroupBox(QStringLiteral("Horizontal Scale"), client());
    group->setGeometry(10, 5, 240, 200);
    group->setFont(gfx::panel_font({ 16, 700 }));
    for (int i = 0; i < 4; ++i) {
        // Rows stand 43 pixels apart, so the button tops are 28, 71, 114 and 157.
        const int top = 28 + 43 * i;
        QPushButton* button = ui::add_dialog_button(client(), kScaleButtonIds[i], QString::fromLatin1(kScaleTexts[i]), { 25, top, 150, 36 }, 20);
        m_indicators[i] = new ui::Indicator(kIndicatorIds[i], ui::Indicator::Shape::Radio, QString(), client());
        // The 16-pixel indicator starts 10 pixels down, which centres it on the 36-pixel button.
        m_indicators[i]->setGeometry(195, top + 10, 16, 16);
        connect(button, &QPushButton::clicked, this, [this, i] { mark(i); });
    }
    QPushButton* accept_button = ui::add_dialog_button(client(), kAcceptId, QStringLiteral("ACCEPT/EXIT"), { 45, 218, 170, 42 }, 20);
    connect(accept_button, &QPushButton::clicked, this, &QDialog::accept);

    // Marked after the loop, once all four indicators exist; an out-of-range scale marks the
    // first.
    mark(scale >= 0 && scale < 4 ? scale : 0);
}

void GraphSetupDialog::mark(int scale)
{
    // Exactly one indicator ends up marked, or none when scale is outside 0..3.
    for (int i = 0; i < 4; ++i)
        m_indicators[i]->set_marked(i == scale);
}

int GraphSetupDialog::chosen_scale() const
{
    for (int i = 0; i < 4; ++i)
        if (m_indicators[i]->marked())
            return i;
    return 0;
}

}
