#pragma once

#include "platform/prompts.h"

#include <deque>
#include <functional>

namespace halcyr::testing {

// An Asker whose event loop is the test: what is posted waits until the
// test runs it, as the program's loop runs it once the tick has returned.
class QueuedAsker final : public platform::Asker {
public:
    using Asker::Asker;

    // Runs what is queued now; work posted meanwhile waits for the next
    // call. Gives how many ran.
    std::size_t run_posted()
    {
        std::deque<std::function<void()>> now;
        now.swap(m_loop);
        for (auto& run : now)
            run();
        return now.size();
    }
    std::size_t queued() const { return m_loop.size(); }

    // The owner's window closes: what waits is dropped, open answers go nowhere.
    void close_owner() { drop_pending(); }

protected:
    void defer(std::function<void()> run) override { m_loop.push_back(std::move(run)); }

private:
    std::deque<std::function<void()>> m_loop;
};

}
