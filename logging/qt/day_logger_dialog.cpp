/*
 * The day data logger setup dialog. ON and OFF request the logger byte with bit 0 set or cleared,
 * and refresh shows that bit and the long-term log's used space. The byte is taken once through
 * begin_edit and edited in place, so each switch resends it with its other bits unchanged. DELETE
 * removes the whole long-term log after a yes. SEND copies the log to the USB card and then, after
 * another yes, removes only the copied records. Both finish by refreshing the data logger's used
 * percentage and then the dialog.
 */
#include "logging/qt/day_logger_dialog.h"

#include "platform/usb_copy.h"

#include "platform/qt/controls.h"
#include "platform/qt/indicator.h"
#include "platform/qt/painter_canvas.h"

#include <QLabel>
#include <QPushButton>

#include <cstdio>

namespace halcyr::logging {

namespace {

using platform::PromptAnswer;
using platform::PromptButtons;
using platform::PromptIcon;

// Bit 0 of the logger byte is the long-term log's switch.
constexpr std::uint8_t kLoggerOn = 0x01;

constexpr const char* kDeleteQuestion = "Delete data log file?";
constexpr const char* kDeleteCaption = "DELETE?";
constexpr const char* kNoCardText = "Please instert flash card into USB port.";
constexpr const char* kNoCardCaption = "USB FLASH CARD NOT PRESENT";
// The question names the file as it always has; the copy is named by its time.
constexpr const char* kCopyQuestion = "Copy dryer data log file to usb flash drive as DryerDataLog.dat.";
constexpr const char* kCopyCaption = "DATA LOG FILE TO USB FLASH CARD";
constexpr const char* kCopyFailedText = "Could not copy file to flashdrive.";
constexpr const char* kCopyFailedCaption = "FAILED TO COPY";
constexpr const char* kCopiedCaption = "Successfully copied following file to USB Flash Drive.";
constexpr const char* kDeleteCopiedQuestion = "Copy successful.  Delete old data log file?";

}

DayLoggerDialog::DayLoggerDialog(DayLoggerContext context, QWidget* owner)
    : PanelDialog({ QStringLiteral("DAY_DATA_LOGGER_DIALOG"), kDialogId, QStringLiteral("DAY DATA LOGGER SETUP - 19"), kSize, { .raise = 20 } },
          owner)
    , m_context(context)
    , m_logger(context.link_state.begin_edit(link::find_parameter_row(kLoggerParameter, 1)))
{
    create_controls();
    // Runs after create_controls, since refresh writes to the marks and the label created there.
    refresh();
}

void DayLoggerDialog::create_controls()
{
    QPushButton* on = ui::add_dialog_button(client(), kOnId, QStringLiteral("ON"), { 15, 16, 110, 46 }, 20);
    connect(on, &QPushButton::clicked, this, [this] { switch_logging(true); });
    QPushButton* off = ui::add_dialog_button(client(), kOffId, QStringLiteral("OFF"), { 15, 70, 110, 46 }, 20);
    connect(off, &QPushButton::clicked, this, [this] { switch_logging(false); });
    m_on_mark = new ui::Indicator(kOnMarkId, ui::Indicator::Shape::Radio, QStringLiteral("ON"), client(), 17);
    m_on_mark->setGeometry(137, 28, 80, 22);
    m_off_mark = new ui::Indicator(kOffMarkId, ui::Indicator::Shape::Radio, QStringLiteral("OFF"), client(), 17);
    m_off_mark->setGeometry(137, 82, 80, 22);

    m_used_space = new QLabel(client());
    ui::set_control_id(m_used_space, kUsedSpaceId);
    m_used_space->setGeometry(250, 48, 150, 40);
    m_used_space->setAlignment(Qt::AlignCenter);
    m_used_space->setFont(gfx::panel_font({ 26, 700 }));
    m_used_space->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    QPushButton* del = ui::add_dialog_button(client(), kDeleteId, QStringLiteral("DELETE DATA LOG FILE"), { 15, 130, 390, 40 }, 17);
    connect(del, &QPushButton::clicked, this, &DayLoggerDialog::delete_file);
    QPushButton* send
        = ui::add_dialog_button(client(), kSendId, QStringLiteral("SEND DATA LOG FILES TO USB FLASH CARD"), { 15, 177, 390, 40 }, 17);
    connect(send, &QPushButton::clicked, this, &DayLoggerDialog::send_to_usb);
    QPushButton* exit = ui::add_dialog_button(client(), kExitId, QStringLiteral("EXIT"), { 135, 226, 150, 42 }, 20);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);

    auto* label = new QLabel(QStringLiteral("Used Space:"), client());
    label->setGeometry(250, 20, 150, 24);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(gfx::panel_font({ 17, 700 }));
}

void DayLoggerDialog::refresh()
{
    // Through requested_or_reported, a switch the board has not yet reported still shows its new
    // position.
    const bool on = m_context.link_state.requested_or_reported(m_logger.row).bytes[0] & kLoggerOn;
    m_on_mark->set_marked(on);
    m_off_mark->set_marked(!on);
    m_used_space->setText(QStringLiteral("%1 %").arg(m_context.data_logger.log_used_percent()));
}

void DayLoggerDialog::switch_logging(bool on)
{
    // The marks follow the button at once, before the board reports the change.
    m_on_mark->set_marked(on);
    m_off_mark->set_marked(!on);
    std::uint8_t& logger = m_logger.bytes[0];
    // Only bit 0 changes; e.g. a byte of 0x06 becomes 0x07 for ON and stays 0x06 for OFF.
    logger = on ? static_cast<std::uint8_t>(logger | kLoggerOn) : static_cast<std::uint8_t>(logger & ~kLoggerOn);
    // The whole byte is requested from the copy kept since construction, not read again from the
    // board.
    m_context.link_state.request_change(m_logger.row, m_logger.value());
}

void DayLoggerDialog::delete_file()
{
    // Any answer but Yes leaves the file untouched.
    if (m_context.prompts.ask(kDeleteQuestion, kDeleteCaption, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    if (platform::FileResult r = m_context.data_logger.long_term().delete_file(); !r.ok)
        show_error("Could not delete the data log file: " + r.error, kDeleteCaption);
    // Runs whether or not the delete worked, so the shown space matches what is on disk.
    m_context.data_logger.refresh_used_percent();
    refresh();
}

void DayLoggerDialog::send_to_usb()
{
    LongTermLog& log = m_context.data_logger.long_term();
    LongTermLog::Copy copy;
    const platform::UsbCopyTexts texts { kNoCardText, kNoCardCaption, kCopyQuestion, kCopyCaption };
    // The lambda is given the card's folder. It keeps the Copy, which the delete step below needs.
    // It returns the text for the result prompt: the failure text, or on success the new file's
    // name.
    const bool copied = platform::copy_to_usb_card(m_context.prompts, m_context.paths, texts, [&](const std::filesystem::path& card) {
        copy = log.copy_to(card);
        if (!copy.result.ok) {
            std::fprintf(stderr, "long-term data log: copy to the flash card failed: %s\n", copy.result.error.c_str());
            return platform::UsbCopyOutcome { false, kCopyFailedText, kCopyFailedCaption };
        }
        // Only the file name is shown, not the folder on the card.
        return platform::UsbCopyOutcome { true, copy.file.filename().string(), kCopiedCaption };
    });
    // Without a finished copy, no deletion is offered.
    if (!copied)
        return;
    if (m_context.prompts.ask(kDeleteCopiedQuestion, kDeleteCaption, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes)
        return;
    // Only what was copied goes; records appended while the questions
    // were open stay in the log.
    if (platform::FileResult r = log.delete_copied(copy); !r.ok)
        show_error("Could not delete the copied records: " + r.error, kDeleteCaption);
    m_context.data_logger.refresh_used_percent();
    refresh();
}

// Every error goes both to stderr and to a Stop prompt with only OK.
void DayLoggerDialog::show_error(const std::string& text, const char* caption)
{
    std::fprintf(stderr, "long-term data log: %s\n", text.c_str());
    m_context.prompts.ask(text, caption, PromptButtons::Ok, PromptIcon::Stop);
}

}
