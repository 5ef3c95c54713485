#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace halcyr::remote {

// The panel's screen for the remote view. The picture can only be taken on
// the user-interface thread, and taking it draws the whole screen once, so
// it is taken only when someone asks and at most about once a second
// however many ask; the PNG is made on the asking thread, never on the
// user-interface thread. Made on the user-interface thread.
class ScreenSource final : public QObject {
public:
    // Pictures younger than this are handed out again instead of a new one.
    static constexpr std::chrono::milliseconds kFreshFor { 900 };

    explicit ScreenSource(QWidget* main_window, QObject* parent = nullptr);

    // Any thread but the user-interface thread: the screen as a PNG, no
    // older than about a second. Waits for the user-interface thread at
    // most `timeout`, then hands out an older picture if there is one.
    bool png(QByteArray& out, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // How many pictures were taken; for the measurement of what serving costs.
    std::uint64_t pictures_taken() const;

    // The panel is closing: waiting askers return at once, later ones get nothing.
    void close();

private:
    void take(); // user-interface thread

    QPointer<QWidget> m_window;
    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    QImage m_image;
    std::uint64_t m_serial = 0;
    std::chrono::steady_clock::time_point m_taken_at {};
    QByteArray m_png;
    std::uint64_t m_png_serial = 0;
    bool m_take_queued = false;
    bool m_closed = false;
};

}
