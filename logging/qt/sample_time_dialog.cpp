/*
 * Shows four sample-time choices as buttons with radio marks, plus an OPTIONS group with ACCEPT /
 * EXIT and CLEAR TABLE. Clicks on the choices only move the marks. Nothing reaches the data logger
 * until accept_choice reads back the first marked choice, pushes it to the logger, the in-memory
 * settings and the settings store, and then reports it through the context callback. CLEAR TABLE
 * asks first and closes the dialog as rejected, so a choice that was marked but not accepted is
 * dropped.
 */
#include "logging/qt/sample_time_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"

#include <QGroupBox>
#include <QPushButton>

#include <cstdio>

namespace halcyr::logging {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

constexpr const char* kClearQuestion = "Are you sure you want to clear table?";
constexpr const char* kClearCaption = "DELETE SHORT TERM DATA-LOG FILES!";
constexpr const char* kChoiceTexts[] = { "1 MINUTE", "5 MINUTE", "10 MINUTE", "15 MINUTE" };

// The group box is only a frame; the buttons are children of the client and are placed inside it
// by their own coordinates.
QGroupBox* add_group(QWidget* parent, const QString& title, const QRect& place)
{
    auto* box = new QGroupBox(title, parent);
    box->setGeometry(place);
    box->setFont(gfx::panel_font({ 15, 700 }));
    return box;
}

}

SampleTimeDialog::SampleTimeDialog(SampleTimeContext context, QWidget* owner)
    : PanelDialog({ QStringLiteral("SAMPLE_TIME_DIALOG"), kDialogId, QStringLiteral("Select Data Log Sample Time - 35"), kSize,
                      { .raise = 20 } },
          owner)
    , m_context(std::move(context))
{
    create_controls();
    // A stored value the log cannot use means 5 minutes, and is mended.
    if (std::optional<std::uint8_t> stored = m_context.settings_store.value(kTempDataLogSampleTime);
        stored && *stored != valid_sample_time(*stored))
        save_panel_setting(m_context.settings_store, kTempDataLogSampleTime, valid_sample_time(*stored));
    mark(m_context.data_logger.sample_time());
}

void SampleTimeDialog::create_controls()
{
    add_group(client(), QStringLiteral("SET SAMPLE TIME"), { 8, 4, 244, 226 });
    for (std::size_t i = 0; i < kChoiceIds.size(); ++i) {
        // Rows are 48 pixels apart; the 16-pixel mark, 14 pixels down a 42-pixel button, sits
        // roughly at its middle.
        const int y = 32 + static_cast<int>(i) * 48;
        QPushButton* choice = ui::add_dialog_button(client(), kChoiceIds[i], QString::fromLatin1(kChoiceTexts[i]), { 22, y, 160, 42 }, 18);
        connect(choice, &QPushButton::clicked, this, [this, i] { mark(kMinutes[i]); });
        m_marks[i] = new ui::Indicator(kMarkIds[i], ui::Indicator::Shape::Radio, QString(), client());
        m_marks[i]->setGeometry(200, y + 14, 16, 16);
    }
    add_group(client(), QStringLiteral("OPTIONS"), { 8, 236, 244, 120 });
    QPushButton* accept = ui::add_dialog_button(client(), kAcceptId, QStringLiteral("ACCEPT / EXIT"), { 22, 262, 216, 40 }, 18);
    connect(accept, &QPushButton::clicked, this, &SampleTimeDialog::accept_choice);
    QPushButton* clear = ui::add_dialog_button(client(), kClearTableId, QStringLiteral("CLEAR TABLE"), { 22, 308, 216, 40 }, 18);
    connect(clear, &QPushButton::clicked, this, &SampleTimeDialog::clear_table);
}

void SampleTimeDialog::mark(std::uint8_t minutes)
{
    // kMinutes holds four distinct values, so at most one mark is set for the validated value.
    const std::uint8_t chosen = valid_sample_time(minutes);
    for (std::size_t i = 0; i < m_marks.size(); ++i)
        m_marks[i]->set_marked(kMinutes[i] == chosen);
}

void SampleTimeDialog::accept_choice()
{
    // 5 stands when no mark is set.
    std::uint8_t minutes = 5;
    for (std::size_t i = 0; i < m_marks.size(); ++i)
        if (m_marks[i]->marked()) {
            minutes = kMinutes[i];
            break;
        }
    // The logger, the settings and the store all get the same value before the dialog closes; the
    // callback runs last, after accept().
    m_context.data_logger.set_sample_time(minutes);
    m_context.settings.sample_time_minutes = minutes;
    save_panel_setting(m_context.settings_store, kTempDataLogSampleTime, minutes);
    accept();
    if (m_context.sample_time_accepted)
        m_context.sample_time_accepted(minutes);
}

void SampleTimeDialog::clear_table()
{
    if (m_context.prompts.ask(kClearQuestion, kClearCaption, PromptButtons::YesNo, PromptIcon::Exclamation) == PromptAnswer::Yes) {
        // A failed delete is only logged, and short_term_cleared still runs, so listeners refresh
        // from whatever files remain.
        if (platform::FileResult r = m_context.data_logger.short_term().delete_all(); !r.ok)
            std::fprintf(stderr, "short-term data log: %s\n", r.error.c_str());
        if (m_context.short_term_cleared)
            m_context.short_term_cleared();
    }
    // Reached on Yes and on No alike, so the dialog closes either way without applying the marked
    // sample time.
    reject();
}

}
