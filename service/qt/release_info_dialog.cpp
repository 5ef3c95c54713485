/*
 * Draws the program's built-in release notes as a page of text, with one EXIT button that accepts
 * the dialog. lay_out_release_notes measures each note line against the panel fonts and stacks a
 * rectangle for it under the one before. paint_client redoes that layout on every paint and draws
 * each line in its rectangle. A line is a heading unless it starts with "- ".
 */
#include "service/qt/release_info_dialog.h"

#include "platform/qt/controls.h"
#include "platform/qt/painter_canvas.h"
#include "service/release_notes.h"

#include <QFontMetrics>
#include <QPushButton>

namespace halcyr::service {

namespace {
constexpr gfx::Font kHeading { 15, 700 };
constexpr gfx::Font kNote { 14, 400 };
constexpr int kIndent = 12;
}

ReleaseInfoDialog::ReleaseInfoDialog(QWidget* owner)
    : PanelDialog({ QStringLiteral("SOFTWARE_RELEASE_DIALOG"), kDialogId, QStringLiteral("Software Release Information - 30"), kSize,
                      { .raise = 20 } },
          owner)
{
    QPushButton* exit = ui::add_dialog_button(client(), kExitId, QStringLiteral("EXIT"), { 240, 334, 120, 44 }, 18);
    connect(exit, &QPushButton::clicked, this, &QDialog::accept);
}

void ReleaseInfoDialog::paint_client(gfx::Canvas& canvas, QPainter&)
{
    for (const ReleaseNoteLine& line : lay_out_release_notes(kNotesArea)) {
        // The last style member is true only for notes, the lines the layout measured with word
        // wrap.
        const gfx::TextStyle style { line.heading ? kHeading : kNote, gfx::colors::black, gfx::HAlign::Left, gfx::VAlign::Top, !line.heading };
        const QRect& r = line.place;
        // The canvas takes right and bottom edges, so they are built as left plus width and top
        // plus height rather than taken from QRect::right(), which is one less.
        canvas.draw_text({ r.left(), r.top(), r.left() + r.width(), r.top() + r.height() }, line.text, style);
    }
}

std::vector<ReleaseNoteLine> lay_out_release_notes(const QRect& area)
{
    const QFontMetrics heading_metrics(gfx::panel_font(kHeading));
    const QFontMetrics note_metrics(gfx::panel_font(kNote));
    std::vector<ReleaseNoteLine> lines;
    int top = area.top();
    for (std::string_view text : release_note_lines()) {
        const bool heading = !text.starts_with("- ");
        const int left = area.left() + (heading ? 0 : kIndent);
        // QRect::right() is left + width - 1, so the +1 restores the true edge. For example,
        // kNotesArea's right is 585, so a heading at 14 gets width 572 and a note at 26 gets width
        // 560.
        const int width = area.right() + 1 - left;
        // The +2 applies only to notes. A note is wrapped at its own width inside a box 10000
        // high, so the bounding height counts every wrapped line. A heading takes one font line
        // plus 4.
        const int height = heading ? heading_metrics.height() + 4
                                   : note_metrics
                                             .boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap,
                                                 QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
                                             .height()
                + 2;
        lines.push_back({ QRect(left, top, width, height), text, heading });
        // Lines keep stacking past the area's bottom; nothing is clipped or dropped here.
        top += height;
    }
    return lines;
}

}
