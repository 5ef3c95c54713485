#pragma once

#include "platform/prompts.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

namespace halcyr::ui {

// The object name of every message box the panel shows, so automation and
// tests can tell it from other dialogs.
inline constexpr const char* kMessageBoxName = "MESSAGE_BOX";

// Prompts on the screen: a modal QMessageBox in the panel's face, centred
// on the main window (the panel's screen) and kept inside it. Closing the
// box without a button (Escape, the window's close, its owner going away)
// gives platform::escape_answer().
class QtPrompts final : public platform::Prompts {
public:
    // Until there is a main window, boxes are centred on the screen.
    explicit QtPrompts(QWidget* main_window = nullptr);
    void set_main_window(QWidget* main_window) { m_main_window = main_window; }

    platform::PromptAnswer ask(std::string_view text, std::string_view caption, platform::PromptButtons buttons,
        platform::PromptIcon icon) override;

private:
    QPointer<QWidget> m_main_window;
};

// The message box the operator is looking at (the topmost open one), or null.
QMessageBox* open_message_box();

// The text a box was asked with, tabs included; its label shows
// displayable_prompt_text() of it.
QString prompt_text(const QMessageBox* box);

// Some prompt texts use runs of tabs to push the rest of a sentence onto the
// next line of a fixed-width box. Our boxes wrap by themselves, so a run of
// tabs shows as one space.
QString displayable_prompt_text(const QString& text);

}
