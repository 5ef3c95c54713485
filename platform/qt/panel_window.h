#pragma once

#include "platform/canvas.h"
#include "platform/qt/caption_bar.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

namespace halcyr::ui {

struct PanelWindowShape {
    QString class_name;  // the window class, also the widget's object name
    QString caption;     // the title, shown when the window has a caption bar
    QRect geometry;      // in the main window
    bool caption_bar = false;
    gfx::Color background = gfx::colors::black;
    bool client_edge = true; // the sunken edge; a plain area inside another window has none
};

// A window of the panel's layout: a plain rectangle with a sunken edge or a
// captioned window, whose client area paints off screen through the Canvas
// and is copied to the screen in one go, so nothing flickers. Controls of
// the window are children of client().
class PanelWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEdge = kFrameEdge;
    // The edge of this window: kEdge, or 0 without a client edge.
    int edge() const { return m_shape.client_edge ? kEdge : 0; }
    static constexpr int kCaptionHeight = ui::kCaptionHeight;

    PanelWindow(const PanelWindowShape& shape, QWidget* parent);

    QWidget* client() const { return m_client; }
    QSize client_size() const;
    QString title() const { return m_title; }
    void set_title(const QString& title);
    const PanelWindowShape& shape() const { return m_shape; }

    // The texts drawn at the last paint of the client area, in drawing
    // order: what the operator reads, for tests and the automation socket.
    const QStringList& drawn_texts() const { return m_drawn_texts; }

    // Repaint the client area.
    void repaint_client() { m_client->update(); }
    void repaint_client(const QRect& rect) { m_client->update(rect); }

protected:
    // Draws the client area; the canvas has been filled with the background.
    virtual void paint_client(gfx::Canvas& canvas);
    void paintEvent(QPaintEvent*) override;

private:
    class ClientArea;
    friend class ClientArea;

    PanelWindowShape m_shape;
    QString m_title;
    QWidget* m_client;
    QStringList m_drawn_texts;
};

}
