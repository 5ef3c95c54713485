/*
 * A pass-through canvas: each drawing call goes straight to the wrapped screen, and draw_text also
 * appends its text, decoded as UTF-8, to the caller's list before drawing it. Both are held by
 * reference and must outlive the tap; the list is never cleared here, so texts from several paints
 * pile up unless the caller empties it.
 */
#pragma once

#include "platform/canvas.h"

#include <QStringList>

namespace halcyr::ui {

// Passes every call on to the screen and keeps the texts, in drawing order:
// what a window's operator reads, for tests and the automation socket.
class TextTap final : public gfx::Canvas {
public:
    TextTap(gfx::Canvas& screen, QStringList& texts)
        : m_screen(screen)
        , m_texts(texts)
    {
    }
    void fill_rect(gfx::Rect r, gfx::Color c) override { m_screen.fill_rect(r, c); }
    void draw_line(gfx::Point a, gfx::Point b, int w, gfx::Color c) override { m_screen.draw_line(a, b, w, c); }
    void draw_polyline(std::span<const gfx::Point> p, int w, gfx::Color c) override { m_screen.draw_polyline(p, w, c); }
    void draw_dotted_line(gfx::Point a, gfx::Point b, gfx::Color c) override { m_screen.draw_dotted_line(a, b, c); }
    void draw_frame(gfx::Rect r, int w, gfx::Color c) override { m_screen.draw_frame(r, w, c); }
    void set_pixel(gfx::Point p, gfx::Color c) override { m_screen.set_pixel(p, c); }
    void draw_bitmap(int id, gfx::Point at) override { m_screen.draw_bitmap(id, at); }
    void draw_text(gfx::Rect r, std::string_view text, const gfx::TextStyle& style) override
    {
        // The length is passed explicitly because a string_view need not end in a NUL.
        m_texts.append(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        m_screen.draw_text(r, text, style);
    }

private:
    gfx::Canvas& m_screen;
    QStringList& m_texts;
};

}
