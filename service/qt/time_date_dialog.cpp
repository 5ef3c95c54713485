/*
 * Lets the operator step a TimeDateEdit copy of the clock field by field, and sets the clock only
 * on ACCEPT. create_controls builds a value box with UP and DOWN buttons for each kFields entry,
 * plus the AM/PM box and its two buttons. Each click changes m_edit, then rewrites only that
 * field's box, so the boxes follow m_edit. paint_client draws just the labels over the boxes.
 * accept_time hands the edit to the panel clock and reports any problem.
 */
#include "service/qt/time_date_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/value_box.h"
#include "platform/qt/painter_canvas.h"

#include <QPushButton>

namespace halcyr::service {

namespace {

// Two columns of three fields: the date on the left, the day of the week
// and the time on the right; a label over each box.
constexpr int kColumn[2] = { 12, 312 };
constexpr int kRow[3] = { 10, 76, 142 };
constexpr int kLabelHeight = 18;
constexpr QSize kBox { 150, 34 };
constexpr QSize kStep { 58, 34 };

// Indices 0 to 2 fall in the left column and 3 to 5 in the right, each box under its label. For
// example, index 4 (HOUR) lands at x 312, y 76 + 18 = 94.
QRect box_place(std::size_t index)
{
    return { QPoint(kColumn[index / 3], kRow[index % 3] + kLabelHeight), kBox };
}

// Indexed like kFields: the two orders must match, or labels sit over the wrong boxes.
constexpr const char* kLabels[6] = { "MONTH", "DAY", "YEAR", "DAY OF THE WEEK", "HOUR", "MINUTE" };

}

TimeDateDialog::TimeDateDialog(platform::PanelClock& clock, platform::Prompts& prompts, QWidget* owner)
    : PanelDialog({ QStringLiteral("TIME_DATE_DIALOG"), kDialogId, QStringLiteral("Set Time / Date - 18"), kSize }, owner)
    , m_clock(clock)
    , m_prompts(prompts)
    , m_edit(TimeDateEdit::from(clock.local_time()))
{
    create_controls();
}

void TimeDateDialog::create_controls()
{
    // action may be any callable. It is connected with this as context, so the connection ends
    // with the dialog.
    auto button = [this](int id, const QString& text, const QRect& place, auto action) {
        QPushButton* b = ui::add_dialog_button(client(), id, text, place, 16);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const FieldControls& f = kFields[i];
        const QRect box = box_place(i);
        m_boxes[i] = ui::add_value_box(client(), f.box, box, 18, Qt::AlignLeft | Qt::AlignVCenter);
        // UP sits 8 pixels right of the box; DOWN sits a further step width plus 4.
        const QPoint steps = box.topRight() + QPoint(8, 0);
        // f is captured by value, so each lambda keeps its own field after the loop moves on.
        button(f.up, QStringLiteral("UP"), { steps, kStep }, [this, f] {
            m_edit.up(f.field);
            show_field(f.field);
        });
        button(f.down, QStringLiteral("DOWN"), { steps + QPoint(kStep.width() + 4, 0), kStep }, [this, f] {
            m_edit.down(f.field);
            show_field(f.field);
        });
        // Fills each box from the opening edit at once, so no box starts empty.
        show_field(f.field);
    }

    // The AM/PM label row at 208 lies below the last right-hand box, which ends at 142 + 18 + 34 =
    // 194.
    const QRect am_pm { QPoint(kColumn[1], 208 + kLabelHeight), QSize(70, kBox.height()) };
    m_am_pm = ui::add_value_box(client(), kAmPmBoxId, am_pm, 18);
    const QPoint choices = am_pm.topRight() + QPoint(88, 0);
    button(kAmId, QStringLiteral("AM"), { choices, kStep }, [this] {
        m_edit.pm = false;
        show_am_pm();
    });
    button(kPmId, QStringLiteral("PM"), { choices + QPoint(kStep.width() + 4, 0), kStep }, [this] {
        m_edit.pm = true;
        show_am_pm();
    });
    show_am_pm();

    button(kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 12, 226, 170, 44 }, [this] { accept_time(); });
    button(kCancelId, QStringLiteral("CANCEL"), { 12 + 170 + 12, 226, 100, 44 }, [this] { reject(); });
}

void TimeDateDialog::show_field(TimeField field)
{
    // Finds the box by its field rather than by index, so callers pass only the TimeField.
    for (std::size_t i = 0; i < kFields.size(); ++i)
        if (kFields[i].field == field)
            m_boxes[i]->setText(QString::fromStdString(field_text(m_edit, field)));
}

void TimeDateDialog::show_am_pm() { m_am_pm->setText(QString::fromLatin1(am_pm_text(m_edit.pm))); }

void TimeDateDialog::accept_time()
{
    const platform::PanelClock::SetResult result = m_clock.set_local_time(m_edit.to_local_time());
    // An empty problem means nothing to tell. Otherwise the prompt shows whatever the outcome.
    const std::string problem = platform::set_time_problem(result);
    if (!problem.empty())
        m_prompts.ask(problem, "SET TIME / DATE", platform::PromptButtons::Ok, platform::PromptIcon::Exclamation);
    // Nothing set: the operator may correct the fields and try again.
    if (result.outcome == platform::PanelClock::Outcome::Refused)
        return;
    // Any outcome other than Refused closes the dialog, after the prompt if one was shown.
    accept();
}

void TimeDateDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    const gfx::TextStyle label { { 14, 700 }, gfx::colors::black };
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const QRect box = box_place(i);
        canvas.draw_text({ box.left(), box.top() - kLabelHeight, box.left() + 280, box.top() }, kLabels[i], label);
    }
    // Sits at the same y 208 as the am_pm box placed in create_controls.
    canvas.draw_text({ kColumn[1], 208, kColumn[1] + 280, 208 + kLabelHeight }, "AM / PM", label);
}

}
