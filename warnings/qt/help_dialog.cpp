/*
 * Builds the help page of one warning and keeps its picture current. The constructor makes CLOSE
 * and the text list, then fills the list from the warning's help text file; the picture is chosen
 * only once the page is shown. refresh_picture takes the live warning from the link and the door
 * animation's step, works out the picture's panel path, and gets it through picture(), which
 * decodes each path once into m_pictures. paint_client draws whatever m_shown points at. A missing
 * picture sets m_picture_failed, which stops further refreshes until Retry on the question empties
 * the cache and tries again; any other answer closes the page.
 */
#include "warnings/qt/help_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"

#include "platform/small_file.h"

#include <QBuffer>
#include <QImageReader>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace halcyr::warnings {

HelpDialog::HelpDialog(HelpContext context, WarningPair help_warning, bool from_history, QWidget* parent)
    : PanelDialog({ QStringLiteral("HELP_DIALOG"), 0, QStringLiteral("Shutdown Help File - 34"), kSize }, parent)
    , m_context(context)
    , m_help_warning(help_warning)
    , m_from_history(from_history)
    , m_asking(this, context.prompts)
{
    // The page is deleted once it closes, so no caller may use its pointer after close_help.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    // Controls come first: load_text adds its entries to m_list, which is null until
    // create_controls makes it.
    create_controls();
    load_text();
}

void HelpDialog::showEvent(QShowEvent* event)
{
    PanelDialog::showEvent(event);
    // Here, not at making: a missing picture's question needs the page shown.
    refresh_picture();
}

void HelpDialog::create_controls()
{
    auto* close = new QPushButton(QStringLiteral("CLOSE"), client());
    ui::set_control_id(close, kCloseId);
    close->setGeometry(kCloseRect);
    close->setFont(gfx::panel_font({ 18, 700 }));
    connect(close, &QPushButton::clicked, this, &HelpDialog::close_help);

    m_list = new QListWidget(client());
    ui::set_control_id(m_list, kListId);
    m_list->setGeometry(kListRect);
    m_list->setFont(gfx::panel_font({ 15, 400 }));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

void HelpDialog::load_text()
{
    const std::filesystem::path file = m_context.paths.resolve(help_text_panel_path(m_help_warning));
    for (const std::string& entry : read_help_text(file))
        m_list->addItem(QString::fromStdString(entry));
}

void HelpDialog::close_help() { reject(); }

std::optional<QImage> HelpDialog::load_picture(const std::filesystem::path& file)
{
    if (file.empty())
        return std::nullopt;
    // The bytes come through the panel's own open (a regular file, no link,
    // never waiting on a FIFO), bounded by the largest picture accepted;
    // the header then tells the size before anything is decoded.
    constexpr std::size_t kMaxFileSize = std::size_t(kMaxPictureSide) * kMaxPictureSide * 4 + 64 * 1024;
    const platform::SmallFile bytes = platform::read_small_file(file, kMaxFileSize);
    if (bytes.status != platform::SmallFile::Status::Read)
        return std::nullopt;
    // fromRawData wraps the bytes without copying them, so `bytes` must live until the reader is
    // done with them; both stay in scope until the function returns.
    QByteArray data = QByteArray::fromRawData(bytes.bytes.data(), static_cast<qsizetype>(bytes.bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    // Only BMP is decoded, whatever the content claims, because sniffing the format from the
    // content is turned off.
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    // size() reads only the header, so a picture wider or taller than 2048, or one with no
    // readable size, is refused before any pixels are decoded.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    return image;
}

const QImage* HelpDialog::picture(const std::string& panel_path)
{
    auto it = m_pictures.find(panel_path);
    // A failed load is cached as an empty optional too, so a missing file is not read again on
    // each door step until Retry clears the map.
    if (it == m_pictures.end())
        it = m_pictures.emplace(panel_path, load_picture(m_context.paths.resolve(panel_path))).first;
    return it->second ? &*it->second : nullptr;
}

void HelpDialog::refresh_picture()
{
    // After a failure nothing is loaded and no second question is asked until Retry clears the
    // flag.
    if (m_picture_failed)
        return;
    const link::StatusImage image = m_context.link.live_image();
    const WarningPair current { image.warning_node_id(), image.warning_id() };
    const QImage* now = picture(help_dialog_picture_panel_path(current, m_help_warning, m_context.door.step()));
    if (!now) {
        m_shown = nullptr;
        m_picture_failed = true;
        ask_about_missing_picture();
    }
    // m_shown points into m_pictures, whose elements stay where they are as other paths are added;
    // only a different pointer repaints, and only the picture's rectangle.
    if (now != m_shown) {
        m_shown = now;
        repaint_client(kPictureRect);
    }
}

void HelpDialog::paint_client(gfx::Canvas&, QPainter& p)
{
    if (!m_shown)
        return;
    // The clip keeps a picture larger than 500 x 400 from drawing over CLOSE and the list.
    p.setClipRect(kPictureRect);
    p.drawImage(kPictureRect.topLeft(), *m_shown);
}

void HelpDialog::ask_about_missing_picture()
{
    m_asking.post_ask("missing help picture",
        { kMissingPictureText, kMissingPictureCaption, platform::PromptButtons::RetryCancel, platform::PromptIcon::Information },
        [this](platform::PromptAnswer answer) {
            if (answer == platform::PromptAnswer::Retry) {
                m_picture_failed = false;
                // Emptying the cache makes every picture, the door's steps included, be read from
                // disk again.
                m_pictures.clear();
                // From the event loop: while this answer runs, its question
                // still stands, and a second one like it would not be asked.
                QTimer::singleShot(0, this, [this] { refresh_picture(); });
            } else {
                close_help();
            }
        });
}

}
