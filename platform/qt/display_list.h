#pragma once

#include "platform/recording_canvas.h"

#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QStringList>

#include <functional>
#include <vector>

namespace halcyr::ui {

// What a view drew at its last run, call by call, with the pixels each call
// may touch. Running the view again tells where the new drawing differs
// from the last one; only there does the screen need painting, and a paint
// replays just the calls that reach the region painted. The view itself
// stays a function of state drawn on a Canvas.
//
// A pixel outside every changed call's bounds is drawn by the same calls in
// the same order as before, so it cannot have changed: calls are compared
// in drawing order, and a call inserted in the middle marks everything after
// it (more painting, never a stale pixel).
class DisplayList {
public:
    using View = std::function<void(gfx::Canvas&)>;

    // Runs `view` into a new recording that replaces the last one; returns
    // the region whose pixels may differ from the last recording's.
    QRegion record(const View& view);
    // Draws the calls that reach `region`, in order, clipped by the painter.
    void replay(QPainter& painter, const QRegion& region) const;

    // Forgets the recording; the next record() counts everything as changed.
    void clear();
    bool empty() const { return m_calls.calls().empty(); }
    // Everything the recording draws on.
    QRect bounding_rect() const;

    // The texts in drawing order.
    QStringList texts() const;
    const gfx::RecordingCanvas& calls() const { return m_calls; }

private:
    // Draws `rect` from a kept picture of the same drawing, or keeps one.
    bool draw_from_memo(QPainter& painter, QImage::Format format, const QRect& rect, const std::vector<std::size_t>& reaching) const;

    gfx::RecordingCanvas m_calls;
    std::vector<QRect> m_bounds;
};

// The pixels one recorded call may touch.
QRect call_bounds(const gfx::RecordingCanvas::Call& call);

// Draws one recorded call on a canvas.
void draw_call(gfx::Canvas& canvas, const gfx::RecordingCanvas::Call& call);

}
