#pragma once

#include "remote/png_writer.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace halcyr::remote {

// The panel's screen for the remote view. The picture can only be taken on
// the user-interface thread, so it is taken only when someone asks, at most
// about once a second however many ask, and only when something was drawn
// since the last one. Taking it copies, from where the platform keeps what
// each window last drew, only the parts drawn since the last picture (the
// whole screen where the platform keeps no such copy, or after a window
// came, went or moved). The PNG is made on the asking thread, never on the
// user-interface thread, and compresses again only the parts whose pixels
// changed. Made on the user-interface thread.
class ScreenSource final : public QObject {
public:
    // A picture checked this recently is handed out again without a look.
    static constexpr std::chrono::milliseconds kFreshFor { 900 };
    // Drawn areas are noted only while someone asked this recently; the
    // first picture after a pause is compared whole.
    static constexpr std::chrono::seconds kWatchedFor { 10 };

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
    void take();                                            // user-interface thread
    bool copy_drawn(const QRegion& area);                   // user-interface thread, m_mutex held
    void note_drawn(QWidget* widget, const QRegion& drawn); // user-interface thread

    QPointer<QWidget> m_window;
    const std::chrono::milliseconds m_fresh_for;
    std::atomic<bool> m_drawn_since { true }; // something was drawn since the last picture
    std::atomic<std::int64_t> m_asked_at { 0 }; // steady clock, milliseconds

    // User-interface thread: where the screen was drawn since the last
    // picture, in the main window's coordinates.
    bool m_taking = false; // our own paints do not count
    QRegion m_drawn;
    bool m_drawn_everywhere = true;

    mutable std::mutex m_mutex;
    std::condition_variable m_taken;
    QImage m_screen;      // the last picture
    QRegion m_unencoded;  // where it was taken anew since the PNG's encoder last looked
    std::uint64_t m_takes = 0;
    std::chrono::steady_clock::time_point m_checked_at {};
    bool m_take_queued = false;
    bool m_closed = false;

    std::mutex m_encode_mutex; // taken before m_mutex
    IncrementalPng m_encoder;
};

}
