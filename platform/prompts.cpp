#include "platform/prompts.h"

#include <algorithm>

namespace halcyr::platform {

const char* answer_name(PromptAnswer answer)
{
    switch (answer) {
    case PromptAnswer::Ok: return "ok";
    case PromptAnswer::Cancel: return "cancel";
    case PromptAnswer::Yes: return "yes";
    case PromptAnswer::No: return "no";
    case PromptAnswer::Retry: return "retry";
    }
    return "?";
}

PromptAnswer escape_answer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::YesNo: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}

Asker::Asker(Prompts& prompts)
    : m_prompts(prompts)
    , m_shared(std::make_shared<Shared>())
{
}

Asker::~Asker()
{
    // A box still open answers into the void, and what is queued is dropped.
    m_shared->alive = false;
}

bool Asker::post(std::string_view key, std::function<void()> action)
{
    if (waiting(key))
        return false;
    m_shared->keys.emplace_back(key);
    // Runs from the event loop; the asker (and its owner) may have gone by
    // then, or go while the action runs, so only the shared part is used.
    defer([this, shared = m_shared, key = std::string(key), generation = m_shared->generation, action = std::move(action)] {
        if (shared->alive && shared->generation == generation && owner_present())
            action();
        std::erase(shared->keys, key);
    });
    return true;
}

bool Asker::post_ask(std::string_view key, Question question, std::function<void(PromptAnswer)> then)
{
    return post(key, [this, shared = m_shared, question = std::move(question), then = std::move(then)] {
        const unsigned generation = shared->generation;
        const PromptAnswer answer = ask_now(question);
        if (!shared->alive || shared->generation != generation || !owner_present())
            return;
        if (then)
            then(answer);
    });
}

bool Asker::waiting(std::string_view key) const { return std::ranges::find(m_shared->keys, key) != m_shared->keys.end(); }

PromptAnswer Asker::ask_now(const Question& question)
{
    return m_prompts.ask(question.text, question.caption, question.buttons, question.icon);
}

void Asker::drop_pending() { ++m_shared->generation; }

}
