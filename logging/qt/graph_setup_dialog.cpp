#include "logging/qt/graph_setup_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>

namespace halcyr::logging {

namespace {

constexpr const char* kScaleTexts[] = { "1 HOUR", "2 HOURS", "4 HOURS", "8 HOUR" };
constexpr QSize kClientSize { 260, 270 };

QPushButton* add_button(QWidget* parent, int id, const char* text, const QRect& place)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    ui::set_control_id(button, id);
    button->setGeometry(place);
    button->setFont(gfx::panel_font({ 20, 700 }));
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoDefault(false);
    return button;
}

}

GraphSetupDialog::GraphSetupDialog(int scale, QWidget* owner)
    : PanelDialog({ QStringLiteral("GRAPH_SETUP_DIALOG"), kDialogId, QStringLiteral("GRAPH SETUP - 25"), kClientSize }, owner)
{
    auto* group = new QGroupBox(QStringLiteral("Horizontal Scale"), client());
    group->setGeometry(10, 5, 240, 200);
    group->setFont(gfx::panel_font({ 16, 700 }));
    for (int i = 0; i < 4; ++i) {
        const int top = 28 + 43 * i;
        QPushButton* button = add_button(client(), kScaleButtonIds[i], kScaleTexts[i], { 25, top, 150, 36 });
        auto* indicator = new QRadioButton(client());
        ui::set_control_id(indicator, kIndicatorIds[i]);
        indicator->setGeometry(195, top + 8, 24, 20);
        indicator->setFocusPolicy(Qt::NoFocus);
        // The buttons mark the indicators; the four are separate controls.
        indicator->setAutoExclusive(false);
        m_indicators[i] = indicator;
        connect(button, &QPushButton::clicked, this, [this, i] { mark(i); });
        connect(indicator, &QRadioButton::clicked, this, [this, i] { mark(i); });
    }
    QPushButton* accept_button = add_button(client(), kAcceptId, "ACCEPT/EXIT", { 45, 218, 170, 42 });
    connect(accept_button, &QPushButton::clicked, this, &QDialog::accept);

    mark(scale >= 0 && scale < 4 ? scale : 0);
}

void GraphSetupDialog::mark(int scale)
{
    for (int i = 0; i < 4; ++i)
        m_indicators[i]->setChecked(i == scale);
}

int GraphSetupDialog::chosen_scale() const
{
    for (int i = 0; i < 4; ++i)
        if (m_indicators[i]->isChecked())
            return i;
    return 0;
}

}
