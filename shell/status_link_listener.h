#pragma once

#include "link/decode_mailbox.h"
#include "link/poll_cycle.h"
#include "platform/wake_fd.h"

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace halcyr::shell {

// Hands decodes from the link thread to the user-interface thread; the
// decoder never touches a widget. The link thread's side neither allocates
// nor waits: it merges the decode into a mailbox and, when the box was
// empty, writes once to an eventfd. A socket notifier on the user-interface
// thread empties the box and calls the handler with everything since the
// last wake-up, merged. Made on the user-interface thread.
class StatusLinkListener final : public QObject, public link::LinkListener {
public:
    using Handler = std::function<void(const link::DecodeResult&)>;

    explicit StatusLinkListener(QObject* parent = nullptr);
    ~StatusLinkListener() override;

    // Runs on the user-interface thread: once per wake-up with the merged
    // changes and the first new warning, once more for each further warning,
    // and last once with the count of warnings the hand-over had no room for.
    void attach(Handler handler) { m_handler = std::move(handler); }

    // Link thread.
    void status_decoded(const link::DecodeResult& result) override;

    // Empties the mailbox into the handler now; the notifier calls it.
    void deliver();

private:
    link::DecodeMailbox m_mailbox;
    platform::WakeFd m_wake;
    QSocketNotifier* m_notifier = nullptr;
    Handler m_handler;
};

}
