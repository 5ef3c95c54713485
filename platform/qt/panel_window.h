#pragma once

#include "platform/canvas.h"
#include "platform/qt/caption_bar.h"
#include "platform/qt/display_list.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace halcyr::ui {

struct PanelWindowShape {
    QString class_name;  // the window class, also the widget's object name
    QString caption;     // the title, shown when the window has a caption bar
    QRect geometry;      // in the main window
    bool caption_bar = false;
    gfx::Color background = gfx::colors::black;
    bool client_edge = true; // the sunken edge; a plain area inside another window has none
};

// Everything a view is drawn from, as bytes: two runs from equal inputs
// draw the same.
class ViewInputs {
public:
    ViewInputs& add(std::span<const std::uint8_t> bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    ViewInputs& add(std::uint8_t byte)
    {
        m_bytes.push_back(byte);
        return *this;
    }
    bool operator==(const ViewInputs&) const = default;

private:
    std::vector<std::uint8_t> m_bytes;
};

// A window of the panel's layout: a plain rectangle with a sunken edge or a
// captioned window, whose client area is a view drawn through the Canvas.
// Qt's backing store is the one off-screen buffer: what a repaint changes
// reaches the screen in one go, so nothing flickers.
//
// A repaint runs the view again at once into a display list and paints,
// with the next paint, only the pixels whose drawing changed; a view that
// draws what it drew before costs its own run and nothing more. A hidden
// window's view, or that of one other windows cover, does not run until
// the window shows again. A window told its view's inputs skips the run
// while they stay as they were at the last one. Controls of the window are
// children of client().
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

    // The texts drawn at the last run of the view, in drawing order: what
    // the operator reads, for tests and the automation socket. A window on
    // the screen runs its view first if other windows covered it.
    QStringList drawn_texts();

    // Runs the view again and repaints what it draws differently. A
    // rectangle is where the caller expects the change; the comparison
    // finds it anyway, so both forms do the same.
    void repaint_client();
    void repaint_client(const QRect&) { repaint_client(); }

    // What the view is drawn from, read before each repaint: while it is
    // what the last run was drawn from, a repaint leaves the view alone. It
    // must take in all the view reads, or the window goes stale.
    void set_inputs(std::function<ViewInputs()> inputs);

protected:
    // Draws the client area; the canvas has been filled with the background.
    virtual void paint_client(gfx::Canvas& canvas);
    void paintEvent(QPaintEvent*) override;

private:
    class ClientArea;
    friend class ClientArea;

    // Whether a sibling window above this one lies over part of it.
    bool overlapped() const;
    // Runs the view now, drawn from `inputs` when they were read already;
    // gives the region of the client area that changed.
    QRegion run_view(std::optional<ViewInputs> inputs = std::nullopt);
    // Paints `region` of the client area `area`; `screen` is the backing
    // store's image with the area's (0, 0) at `origin` while Qt paints into
    // it, null for a grab.
    void paint_client_area(QWidget& area, const QRegion& region, QImage* screen, QPoint origin);

    PanelWindowShape m_shape;
    QString m_title;
    QWidget* m_client;
    DisplayList m_display;
    // The display list may not show the state any more (hidden, resized).
    bool m_stale = true;
    std::function<ViewInputs()> m_inputs;
    std::optional<ViewInputs> m_drawn_inputs;
};

}
