/*
 * Qt side of Asker. It watches the owner's top-level window, queues posted work on the owner's
 * event loop, and names the widget the next message box belongs to through NextBoxOwner.
 * exec_owned() runs a dialog and gives nullopt when the dialog, or the owner it had when shown,
 * went away meanwhile.
 */
#include "platform/qt/asking.h"

#include <QEvent>

namespace halcyr::ui {

namespace {

// User-interface thread only, like every box.
QPointer<QWidget> s_next_box_owner;

}

Asking::Asking(QWidget* owner, platform::Prompts& prompts)
    : Asker(prompts)
    , m_owner(owner)
    , m_owner_window(owner->window())
{
    // The filter sits on the window rather than on the owner, so a child widget's questions go
    // when its window closes.
    m_owner_window->installEventFilter(this);
}

Asking::~Asking()
{
    if (m_owner_window)
        m_owner_window->removeEventFilter(this);
}

bool Asking::eventFilter(QObject* watched, QEvent* event)
{
    // The owner's window closed (not minimised by the window system): its
    // questions go with it.
    if (watched == m_owner_window && event->type() == QEvent::Hide && !event->spontaneous() && m_owner) {
        drop_pending();
        // drop_pending() comes first, so the rejected dialogs' answers go nowhere; only visible
        // direct children are rejected.
        for (QDialog* dialog : m_owner->findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
            if (dialog->isVisible())
                dialog->reject();
    }
    // False lets the hide reach the window as usual.
    return false;
}

void Asking::defer(std::function<void()> run)
{
    // With the owner as context, a call still queued when it goes is dropped.
    QMetaObject::invokeMethod(m_owner ? static_cast<QObject*>(m_owner.data()) : this, std::move(run), Qt::QueuedConnection);
}

bool Asking::owner_present() const { return m_owner && m_owner->window()->isVisible(); }

platform::PromptAnswer Asking::ask_now(const platform::Question& question)
{
    // The owner is recorded only while this box is asked; the guard clears it afterwards whether
    // or not it was taken.
    NextBoxOwner box_owner(m_owner);
    return Asker::ask_now(question);
}

std::optional<int> exec_owned(QDialog* dialog)
{
    QPointer<QDialog> running(dialog);
    QPointer<QWidget> owner(dialog->parentWidget());
    const bool owner_shown = owner && owner->window()->isVisible();
    const int result = dialog->exec();
    // A dialog destroyed during exec, with its owner for instance, has nothing left to delete.
    if (!running)
        return std::nullopt;
    delete dialog;
    // Only an owner shown at the start and now gone or hidden voids the result.
    if (owner_shown && (!owner || !owner->window()->isVisible()))
        return std::nullopt;
    return result;
}

NextBoxOwner::NextBoxOwner(QWidget* owner) { s_next_box_owner = owner; }

NextBoxOwner::~NextBoxOwner() { s_next_box_owner = nullptr; }

QWidget* NextBoxOwner::take()
{
    QWidget* owner = s_next_box_owner;
    s_next_box_owner = nullptr;
    return owner;
}

}
