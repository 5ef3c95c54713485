/*
 * Passes decodes from the link thread to the user-interface thread. status_decoded posts each
 * decode into the mailbox and wakes the other side, by the eventfd or, when there is none, by a
 * queued call. deliver() then empties the box and turns what it held into handler calls.
 */
#include "shell/status_link_listener.h"

#include <QMetaObject>
#include <QSocketNotifier>

#include <cstdio>

namespace halcyr::shell {

StatusLinkListener::StatusLinkListener(QObject* parent)
    : QObject(parent)
{
    if (m_wake.valid()) {
        m_notifier = new QSocketNotifier(m_wake.fd(), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { deliver(); });
    } else {
        std::fprintf(stderr, "HalcyrDryer: no eventfd for the link; decodes are handed over by queued calls\n");
    }
}

StatusLinkListener::~StatusLinkListener() = default;

void StatusLinkListener::status_decoded(const link::DecodeResult& result)
{
    // Only a post the mailbox reports as needing a wake-up goes on to signal; later decodes ride
    // on the wake-up already pending.
    if (!m_mailbox.post(result))
        return;
    if (m_wake.valid())
        m_wake.signal();
    else
        QMetaObject::invokeMethod(this, [this] { deliver(); }, Qt::QueuedConnection);
}

void StatusLinkListener::deliver()
{
    // Drained before the take, so a decode posted after the take finds the box empty and wakes
    // this thread again instead of having its signal cleared.
    if (m_wake.valid())
        m_wake.drain();
    link::DecodeMailbox::Contents contents = m_mailbox.take();
    if (contents.warnings_lost > 0)
        std::fprintf(stderr, "HalcyrDryer: %u new warnings came faster than the panel took them; not recorded, a row of the history counts them\n",
            static_cast<unsigned>(contents.warnings_lost));
    if (!m_handler)
        return;
    // The first warning rides along with the merged changes, so an empty change set still makes a
    // call when a warning came.
    if (contents.warning_count > 0)
        contents.changes.record_warning = contents.warnings[0];
    if (contents.changes.anything())
        m_handler(contents.changes);
    for (std::size_t i = 1; i < contents.warning_count; ++i) {
        link::DecodeResult warning;
        warning.record_warning = contents.warnings[i];
        m_handler(warning);
    }
    // The lost ones came after those the ring kept.
    if (contents.warnings_lost > 0) {
        link::DecodeResult lost;
        lost.warnings_lost = contents.warnings_lost;
        m_handler(lost);
    }
}

}
