#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace halcyr::remote {

// The panel's screen for the remote view. The picture can only be taken on
// the user-interface thread (a copy of what was last drawn where the
// platform keeps it in memory, else a paint of the whole screen), so it is
// taken only when someone asks, at most about once a second however many
// ask, and only when something was drawn since the last one; the PNG is
// made on the asking thread, never on the user-interface thread, and only
// for a picture that differs from the last. Made on the user-interface
// thread.
class ScreenSource final : public QObject {
public:
    // A picture checked this recently is handed out again without a look.
    static constexpr std::chrono::milliseconds kFreshFor { 900 };

    explicit ScreenSource(QWidget* main_window, std::chrono::milliseconds fresh_for = kFreshFor, QObject* parent = nullptr);
    ~ScreenSource() override;

    // Any thread but the user-interface thread: the screen as a PNG, no
    // older than about a second. Waits for the user-interface thread at
    // most `timeout`, then hands out an older picture if there is one.
    bool png(QByteArray& out, std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

    // The panel is closing: waiting askers return at once, later ones get nothing.
    void close();

protected:
    // Notes every paint, and every window shown, hidden, moved or resized.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(); // user-interface thread

    QPointer<QWidget> m_window;
    const std::chrono::milliseconds m_fresh_for;
    std::atomic<bool> m_drawn_since { true }; // something was drawn since the last picture
    bool m_taking = false;                    // user-interface thread: our own paints do not count

    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    QImage m_image;
    std::uint64_t m_serial = 0; // raised when the picture's pixels change
    std::uint64_t m_takes = 0;  // raised by every take
    std::chrono::steady_clock::time_point m_checked_at {};
    QByteArray m_png;
    std::uint64_t m_png_serial = 0;
    bool m_take_queued = false;
    bool m_closed = false;
};

}
