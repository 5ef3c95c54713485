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
    // The same for part of a paint's region; `clip_each_rect` when the whole
    // region painted has more than one rectangle.
    void replay(QPainter& painter, const QRegion& region, bool clip_each_rect) const;
    // Copies into `target`, an image of a backing store with the view's
    // (0, 0) at `origin`, the rectangles of `region` whose drawing a kept
    // picture holds, without a painter; gives the rectangles left to draw.
    QRegion copy_kept(QImage& target, QPoint origin, const QRegion& region) const;

    // Forgets the recording; the next record() counts everything as changed.
    void clear();
    bool empty() const { return m_calls.calls().empty(); }
    // Everything the recording draws on.
    QRect bounding_rect() const;

    // The texts in drawing order.
    QStringList texts() const;
    const gfx::RecordingCanvas& calls() const { return m_calls; }

private:
    // The indices of the calls whose bounds reach `rect`.
    void reaching(const QRect& rect, std::vector<std::size_t>& out) const;
    // A kept picture of `rect` as the calls reaching it draw it in
    // `format`, made the second time that drawing is seen; null otherwise.
    const QImage* kept_picture(QImage::Format format, const QRect& rect, const std::vector<std::size_t>& reaching) const;

    gfx::RecordingCanvas m_calls;
    std::vector<QRect> m_bounds;
};

// The pixels one recorded call may touch.
QRect call_bounds(const gfx::RecordingCanvas::Call& call);

// Draws one recorded call on a canvas.
void draw_call(gfx::Canvas& canvas, const gfx::RecordingCanvas::Call& call);

}
