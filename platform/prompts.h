#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::platform {

enum class PromptButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class PromptIcon { None, Information, Question, Exclamation, Stop };
enum class PromptAnswer { Ok, Cancel, Yes, No, Retry };

// Every message box of the panel goes through here: the program shows a
// modal box; tests set the answers in advance and read what was asked.
class Prompts {
public:
    virtual ~Prompts() = default;
    virtual PromptAnswer ask(std::string_view text, std::string_view caption, PromptButtons buttons, PromptIcon icon) = 0;
};

const char* answer_name(PromptAnswer answer); // "yes", "no", "ok", "cancel", "retry"

// What closing a box without a button gives (Escape, its close box, its
// owner going away): Cancel, or No where there is no Cancel; OK alone gives OK.
PromptAnswer escape_answer(PromptButtons buttons);

// One message box, as a value that can wait to be asked.
struct Question {
    std::string text;
    std::string caption;
    PromptButtons buttons = PromptButtons::Ok;
    PromptIcon icon = PromptIcon::None;
};

// How the panel asks
// ------------------
// A box (or a modal dialog) runs its own event loop, and Qt does not enter
// a timer handler again while it is still running: a question asked from
// inside the 1 s tick would stop the watchdog, the clock and the logs until
// someone answers. So:
//
// 1. Never ask from inside a timer tick, a paint or a decode. Post the
//    question to the Asker of the window it belongs to; it is asked from
//    the event loop once the handler has returned, and the answer goes to
//    the continuation:
//
//        m_asker.post_ask(kLogFullKey, { "Data Logger close to full...", "DATA LOG FILE SIZE WARNING",
//            PromptButtons::YesNo, PromptIcon::Exclamation }, [this](PromptAnswer answer) {
//                if (answer == PromptAnswer::Yes)
//                    open_logger_setup(); // may run a modal dialog: see ui::exec_owned
//            });
//
//    post() does the same for an action that opens a dialog without asking
//    first. A key names the question: while one of a key is waiting or
//    open, posting another of that key does nothing (returns false), so a
//    chattering input or a tick that keeps finding the same condition
//    cannot stack boxes.
// 2. Every window or dialog that asks owns one Asker (ui::Asking), as a
//    member, so it goes when its owner goes; Qt-free logic gets it passed
//    in. Whatever a question opens belongs to the owner: a box is its
//    child, and a dialog opened from a posted action is made as its child
//    and run with ui::exec_owned. When the owner is closed or destroyed
//    while a box is open, the box closes with its escape answer and the
//    continuation is not called (what it would act on has gone); questions
//    still waiting are dropped.
// 3. A button handler of a window that nothing else closes may still call
//    Prompts::ask directly and act on the answer. A dialog that a timer or
//    the link can close asks through its Asker even from a button.
class Asker {
public:
    explicit Asker(Prompts& prompts);
    virtual ~Asker();
    Asker(const Asker&) = delete;
    Asker& operator=(const Asker&) = delete;

    // Runs `action` from the event loop after the running handler returns,
    // unless one of `key` is waiting or running; false when dropped so.
    bool post(std::string_view key, std::function<void()> action);
    // Posts `question`; `then` gets the answer if the owner is still there.
    bool post_ask(std::string_view key, Question question, std::function<void(PromptAnswer)> then = {});
    // One of `key` is posted and not yet finished.
    bool waiting(std::string_view key) const;

protected:
    // Runs `run` from the event loop once the handler now running returns.
    virtual void defer(std::function<void()> run) = 0;
    // Whether the owner is there to be asked for (the Qt one: its window is
    // shown). A posted action finds out just before it runs, an answer just
    // before it goes to its continuation.
    virtual bool owner_present() const { return true; }
    // Asks now, from the event loop. The Qt asker makes the box a child of
    // the owner here. The asker may be gone when this returns.
    virtual PromptAnswer ask_now(const Question& question);

    // The owner was closed: what is waiting is dropped and the answers of
    // the open questions go nowhere.
    void drop_pending();

private:
    struct Shared {
        bool alive = true;
        unsigned generation = 0; // bumped by drop_pending()
        std::vector<std::string> keys;
    };

    Prompts& m_prompts;
    std::shared_ptr<Shared> m_shared;
};

}
