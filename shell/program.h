#pragma once

#include "platform/prompts.h"
#include "shell/main_window.h"
#include "shell/options.h"

#include <memory>

namespace halcyr::shell {

// The message boxes of the running program.
class QtPromptsHolder {
public:
    QtPromptsHolder();
    ~QtPromptsHolder();
    platform::Prompts& get();
    // Message boxes are centred on the panel's screen.
    void set_main_window(QWidget* window);

private:
    std::unique_ptr<platform::Prompts> m_prompts;
};

// The automation socket and the start-up screenshot, as the options ask.
void start_automation_and_screenshot(MainWindow& window, const Options& options);

}
