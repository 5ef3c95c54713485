#pragma once

#include "platform/qt/local_socket.h"

#include <QObject>
#include <QString>

class QSocketNotifier;

namespace halcyr::shell {

// One panel per panel root: the first start holds a lock on a file under
// the root (an flock, which the kernel drops when the process ends however
// it ends) and listens on a local socket; a second start finds the lock, asks
// the running panel to come to the front and ends. Only a lock a live panel
// holds ends a start: a root where no lock can be made (read-only, or not
// there and not creatable) does not.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    enum class Claim {
        Claimed,      // this process is the panel of the root
        AnotherPanel, // a live panel holds the root; it was asked to come to the front
        NoLock,       // no lock can be made under the root (reason in lock_problem())
    };

    explicit SingleInstance(const QString& root);
    ~SingleInstance() override;

    Claim claim();
    QString lock_problem() const { return m_lock_problem; }

signals:
    void raise_requested();

private:
    void take_requests();

    QString m_lock_path;
    QString m_socket_path;
    QString m_lock_problem;
    int m_lock_fd = -1;
    ui::ListeningSocket m_socket;
    QSocketNotifier* m_notifier = nullptr;
};

}
