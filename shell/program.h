#pragma once

#include "platform/prompts.h"

#include <memory>

class QWidget;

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

}
