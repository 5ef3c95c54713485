#include "remote/screen_source.h"

#include "platform/qt/screenshot.h"

#include <QBuffer>
#include <QImageWriter>
#include <QMetaObject>

namespace halcyr::remote {

ScreenSource::ScreenSource(QWidget* main_window, QObject* parent)
    : QObject(parent)
    , m_window(main_window)
{
}

std::uint64_t ScreenSource::pictures_taken() const
{
    std::lock_guard lock(m_mutex);
    return m_serial;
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
    QImage image = m_window ? ui::take_screenshot(m_window) : QImage();
    std::lock_guard lock(m_mutex);
    m_take_queued = false;
    if (!image.isNull()) {
        m_image = std::move(image);
        ++m_serial;
        m_taken_at = std::chrono::steady_clock::now();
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
        const auto fresh = [&] { return m_serial > 0 && std::chrono::steady_clock::now() - m_taken_at < kFreshFor; };
        if (!fresh()) {
            const std::uint64_t before = m_serial;
            if (!m_take_queued) {
                m_take_queued = true;
                QMetaObject::invokeMethod(this, [this] { take(); }, Qt::QueuedConnection);
            }
            m_taken.wait_for(lock, timeout, [&] { return m_serial != before || m_closed; });
        }
        if (m_serial == 0)
            return false;
        if (m_png_serial == m_serial) {
            out = m_png;
            return true;
        }
        image = m_image;
        serial = m_serial;
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // The panel's flat colours pack well with little effort: quality 80 is
    // zlib's fastest level, a fraction of the cost of the default.
    writer.setQuality(80);
    if (!writer.write(image))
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
