/*
 * Holds a Qt-backed prompts object behind the platform::Prompts interface.
 */
#include "shell/program.h"

#include "platform/qt/qt_prompts.h"

namespace halcyr::shell {

QtPromptsHolder::QtPromptsHolder()
    : m_prompts(std::make_unique<ui::QtPrompts>())
{
}

QtPromptsHolder::~QtPromptsHolder() = default;

platform::Prompts& QtPromptsHolder::get() { return *m_prompts; }

// The downcast holds because the constructor is the only place m_prompts is set.
void QtPromptsHolder::set_main_window(QWidget* window) { static_cast<ui::QtPrompts&>(*m_prompts).set_main_window(window); }

}
