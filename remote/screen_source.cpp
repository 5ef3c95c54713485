#include "remote/screen_source.h"

#include "platform/qt/screenshot.h"
#include "platform/qt/window_stack.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>
#include <QPaintEvent>
#include <QPainter>

#include <cstring>
#include <utility>
#include <vector>

namespace halcyr::remote {

namespace {

// Beyond this many rectangles the drawn area is kept as their bounds:
// merging ever more of them would cost more than comparing a little more.
constexpr int kMostDrawnRects = 64;

std::int64_t steady_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// `pixels`, a window's, drawn at `at` over `screen`, within `area` only.
void draw_window(QImage& screen, const QImage& pixels, QPoint at, const QRegion& area, bool bottom)
{
    const QRegion part = area.intersected(QRect(at, pixels.size()));
    if (part.isEmpty())
        return;
    if (pixels.format() == QImage::Format_RGB32) {
        for (const QRect& r : part) {
            for (int y = r.top(); y <= r.bottom(); ++y) {
                std::memcpy(screen.scanLine(y) + 4 * static_cast<std::size_t>(r.left()),
                    pixels.constScanLine(y - at.y()) + 4 * static_cast<std::size_t>(r.left() - at.x()), 4 * static_cast<std::size_t>(r.width()));
            }
        }
        return;
    }
    // Other formats may be translucent: over black at the bottom, as
    // ui::take_screenshot() draws them.
    QPainter p(&screen);
    p.setClipRegion(part);
    if (bottom)
        p.fillRect(part.boundingRect(), Qt::black);
    p.drawImage(at, pixels);
}

}

ScreenSource::ScreenSource(QWidget* main_window, std::chrono::milliseconds fresh_for, QObject* parent)
    : QObject(parent)
    , m_window(main_window)
    , m_fresh_for(fresh_for)
{
    if (qApp)
        qApp->installEventFilter(this);
}

ScreenSource::~ScreenSource()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ScreenSource::eventFilter(QObject* watched, QEvent* event)
{
    if (!watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::Paint:
        if (!m_taking) {
            m_drawn_since = true;
            note_drawn(widget, static_cast<QPaintEvent*>(event)->region());
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // A dialog that closes leaves the main window's pixels as they are,
        // but the screen changes.
        if (widget->isWindow()) {
            m_drawn_since = true;
            m_drawn_everywhere = true;
        }
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Moved pixels may be copied where they go without a paint.
        if (widget->isWindow() || widget->isVisible()) {
            m_drawn_since = true;
            m_drawn_everywhere = true;
        }
        break;
    default:
        break;
    }
    return false;
}

void ScreenSource::note_drawn(QWidget* widget, const QRegion& drawn)
{
    if (m_drawn_everywhere || !m_window)
        return;
    if (steady_ms() - m_asked_at.load() > std::chrono::milliseconds(kWatchedFor).count()) {
        // No one is looking: the next picture is compared whole.
        m_drawn_everywhere = true;
        m_drawn = QRegion();
        return;
    }
    QWidget* top = widget->window();
    QPoint offset = widget->mapTo(top, QPoint(0, 0));
    if (top != m_window)
        offset += top->mapToGlobal(QPoint(0, 0)) - m_window->mapToGlobal(QPoint(0, 0));
    m_drawn += drawn.translated(offset);
    if (m_drawn.rectCount() > kMostDrawnRects)
        m_drawn = m_drawn.boundingRect();
}

void ScreenSource::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_taken.notify_all();
}

bool ScreenSource::copy_drawn(const QRegion& drawn)
{
    QWidget* window = m_window;
    const QImage* main_pixels = ui::drawn_pixels(window);
    if (!main_pixels)
        return false;
    struct Layer {
        const QImage* pixels;
        QPoint at;
    };
    std::vector<Layer> layers { { main_pixels, QPoint(0, 0) } };
    const QPoint origin = window->mapToGlobal(QPoint(0, 0));
    for (QWidget* dialog : ui::stacked_dialogs(window)) {
        const QImage* pixels = ui::drawn_pixels(dialog);
        if (!pixels)
            return false;
        layers.push_back({ pixels, dialog->mapToGlobal(QPoint(0, 0)) - origin });
    }
    QRegion area = drawn;
    if (m_screen.size() != window->size()) {
        m_screen = QImage(window->size(), QImage::Format_RGB32);
        area = m_screen.rect();
    }
    area &= m_screen.rect();
    for (std::size_t i = 0; i < layers.size(); ++i)
        draw_window(m_screen, *layers[i].pixels, layers[i].at, area, i == 0);
    m_unencoded += area;
    return true;
}

void ScreenSource::take()
{
    m_drawn_since = false;
    const bool everywhere = std::exchange(m_drawn_everywhere, false);
    const QRegion drawn = std::exchange(m_drawn, QRegion());
    QWidget* window = m_window;
    bool copied = false;
    if (window) {
        std::lock_guard lock(m_mutex);
        copied = copy_drawn(everywhere ? QRegion(window->rect()) : drawn);
    }
    // Where the platform keeps no copy of what was drawn: the whole screen,
    // drawn anew. Drawn here, outside the lock: the asking thread only waits.
    QImage image;
    if (window && !copied) {
        m_taking = true;
        image = ui::take_screenshot(window, ui::ScreenshotSource::ReadBack).convertToFormat(QImage::Format_RGB32);
        m_taking = false;
    }
    std::lock_guard lock(m_mutex);
    if (!image.isNull()) {
        m_screen = std::move(image);
        m_unencoded = m_screen.rect();
    }
    m_take_queued = false;
    ++m_takes;
    if (!m_screen.isNull())
        m_checked_at = std::chrono::steady_clock::now();
    m_taken.notify_all();
}

bool ScreenSource::png(QByteArray& out, std::chrono::milliseconds timeout)
{
    m_asked_at = steady_ms();
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (m_screen.isNull() || now - m_checked_at >= m_fresh_for) {
            if (!m_screen.isNull() && !m_drawn_since) {
                m_checked_at = now; // nothing drawn: the last picture is still the screen
            } else {
                const std::uint64_t takes = m_takes;
                if (!m_take_queued) {
                    m_take_queued = true;
                    QMetaObject::invokeMethod(this, [this] { take(); }, Qt::QueuedConnection);
                }
                m_taken.wait_for(lock, timeout, [&] { return m_takes != takes || m_closed; });
            }
        }
        if (m_screen.isNull() || m_closed)
            return false;
    }
    // The encoder compares only where the screen was taken anew, and
    // compresses only what changed there.
    std::lock_guard encoding(m_encode_mutex);
    {
        std::lock_guard lock(m_mutex);
        m_encoder.update(m_screen, m_unencoded);
        m_unencoded = QRegion();
    }
    QByteArray png = m_encoder.png();
    if (png.isEmpty())
        return false;
    out = std::move(png);
    return true;
}

}
