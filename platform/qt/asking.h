#pragma once

#include "platform/prompts.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace halcyr::ui {

// The Asker of one window or dialog (see platform/prompts.h): posted work
// runs from the event loop, a box it asks is a child of the owner, and when
// the owner's window is closed its open boxes and dialogs are closed with
// their escape answer. Keep it as a member of its owner so that it goes
// with it:
//
//     ui::Asking m_asking { this, prompts };
class Asking final : public QObject, public platform::Asker {
public:
    Asking(QWidget* owner, platform::Prompts& prompts);
    ~Asking() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void defer(std::function<void()> run) override;
    bool owner_present() const override;
    platform::PromptAnswer ask_now(const platform::Question& question) override;

private:
    QPointer<QWidget> m_owner;
    QPointer<QWidget> m_owner_window;
};

// Runs a modal dialog that belongs to a window: make it on the heap as a
// child of that window, then run it here. It is deleted before this
// returns. Nothing comes back when its owner was closed or destroyed while
// it ran: the caller then returns at once without touching the owner.
std::optional<int> exec_owned(QDialog* dialog);

// The next box QtPrompts shows while one of these lives is a child of
// `owner` instead of the active modal window. Asking sets it around its
// questions; the box takes it, so boxes asked while it is open do not.
class NextBoxOwner {
public:
    explicit NextBoxOwner(QWidget* owner);
    ~NextBoxOwner();
    NextBoxOwner(const NextBoxOwner&) = delete;
    NextBoxOwner& operator=(const NextBoxOwner&) = delete;

    static QWidget* take();
};

}
