#include "remote/screen_source.h"

#include "platform/qt/screenshot.h"
#include "remote/png_writer.h"

#include <QApplication>
#include <QEvent>
#include <QMetaObject>

namespace halcyr::remote {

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
    switch (event->type()) {
    case QEvent::Paint:
        if (!m_taking)
            m_drawn_since = true;
        break;
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize:
        // A dialog that closes leaves the main window's pixels as they are,
        // but the screen changes.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            m_drawn_since = true;
        break;
    default:
        break;
    }
    return false;
}

void ScreenSource::close()
{
    std::lock_guard lock(m_mutex);
    m_closed = true;
    m_taken.notify_all();
}

void ScreenSource::take()
{
    // Drawn here, outside the lock: the asking thread only waits.
    m_drawn_since = false;
    m_taking = true;
    // What the panel last drew, read back where the platform keeps it in
    // memory: a copy instead of a paint of the whole screen.
    QImage image = m_window ? ui::take_screenshot(m_window, ui::ScreenshotSource::ReadBack) : QImage();
    m_taking = false;
    std::lock_guard lock(m_mutex);
    m_take_queued = false;
    ++m_takes;
    if (!image.isNull()) {
        // Repaints that changed nothing (a view drawn again with the same
        // values) need no new PNG.
        if (image != m_image) {
            m_image = std::move(image);
            ++m_serial;
        }
        m_checked_at = std::chrono::steady_clock::now();
    }
    m_taken.notify_all();
}

bool ScreenSource::png(QByteArray& out, std::chrono::milliseconds timeout)
{
    QImage image;
    std::uint64_t serial = 0;
    {
        std::unique_lock lock(m_mutex);
        if (m_closed)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (m_serial == 0 || now - m_checked_at >= m_fresh_for) {
            if (m_serial > 0 && !m_drawn_since) {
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
        if (m_serial == 0 || m_closed)
            return false;
        if (m_png_serial == m_serial) {
            out = m_png;
            return true;
        }
        image = m_image;
        serial = m_serial;
    }
    QByteArray png = fast_png(image);
    if (png.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    if (serial > m_png_serial) {
        m_png = png;
        m_png_serial = serial;
    }
    out = std::move(png);
    return true;
}

}
