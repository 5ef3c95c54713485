#include "setup/qt/lamp_outputs_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "setup/diagnostics.h"

#include <QLabel>
#include <QPushButton>

namespace halcyr::setup {

namespace {

// J1 on the left, J2 on the right: the output's name, then its boxes
// under the column headings.
constexpr int kColumnLeft[2] = { 10, 280 };
constexpr int kHeadingTop = 8;
constexpr int kRowTop = 32;
constexpr int kRowHeight = 28;
constexpr int kActivatedX = 140;
constexpr int kShortedX = 212;

QLabel* add_text(QWidget* parent, const QString& text, const QRect& place, int weight)
{
    auto* label = new QLabel(text, parent);
    label->setGeometry(place);
    label->setFont(gfx::panel_font({ 14, weight }));
    return label;
}

}

LampOutputsDialog::LampOutputsDialog(link::LinkState& link, platform::Prompts& prompts, QWidget* owner)
    : PanelDialog({ QStringLiteral("LAMP_OUTPUTS_DIALOG"), kDialogId, QStringLiteral("Display I/O Switch Light Outputs - 28"), kSize,
                      { .shift_right = 20 } },
          owner)
    , m_link(link)
    , m_prompts(prompts)
{
    for (int column = 0; column < 2; ++column) {
        const int left = kColumnLeft[column];
        add_text(client(), column == 0 ? QStringLiteral("OUTPUT J1") : QStringLiteral("OUTPUT J2"), { left, kHeadingTop, 130, 20 }, 700);
        add_text(client(), QStringLiteral("ACTIVATED"), { left + kActivatedX - 22, kHeadingTop, 80, 20 }, 700);
        add_text(client(), QStringLiteral("SHORTED"), { left + kShortedX - 14, kHeadingTop, 80, 20 }, 700);
    }
    const auto outputs = lamp_outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const LampOutput& o = outputs[i];
        const int left = kColumnLeft[i / 8];
        const int top = kRowTop + static_cast<int>(i % 8) * kRowHeight;
        add_text(client(), QString::fromLatin1(o.name.data(), static_cast<qsizetype>(o.name.size())), { left, top, 140, kRowHeight }, 400);
        auto box = [&](const StatusBox& b, int x) {
            auto* indicator = new ui::Indicator(b.control_id, ui::Indicator::Shape::Check, QString(), client());
            indicator->setGeometry(left + x, top + (kRowHeight - 16) / 2, 16, 16);
            indicator->setToolTip(QString::fromLatin1(b.label.data(), static_cast<qsizetype>(b.label.size())));
            return indicator;
        };
        m_boxes[2 * i] = box(o.activated, kActivatedX);
        m_boxes[2 * i + 1] = box(o.shorted, kShortedX);
    }

    QPushButton* help = ui::add_dialog_button(client(), lamp_outputs_control::help, QStringLiteral("HELP"), { 130, 274, 130, 46 }, 18);
    connect(help, &QPushButton::clicked, this, [this] {
        m_prompts.ask(kLampOutputsHelpText, kLampOutputsHelpCaption, platform::PromptButtons::Ok, platform::PromptIcon::Information);
    });
    QPushButton* exit = ui::add_dialog_button(client(), lamp_outputs_control::exit, QStringLiteral("EXIT"), { 300, 274, 130, 46 }, 18);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    follow_status();
}

void LampOutputsDialog::follow_status()
{
    const link::StatusImage image = m_link.live_image();
    const auto outputs = lamp_outputs();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        m_boxes[2 * i]->set_marked(outputs[i].activated.marked(image));
        m_boxes[2 * i + 1]->set_marked(outputs[i].shorted.marked(image));
    }
}

}
