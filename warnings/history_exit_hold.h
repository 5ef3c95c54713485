#pragma once

namespace halcyr::warnings {

// The shutdown history's hidden clear: EXIT held over five ticks of the
// 1 s timer and then let go asks to clear the history instead of closing.
class ExitHoldCounter {
public:
    static constexpr unsigned kHoldTicks = 5;
    // What EXIT leaves behind when it asks instead of closing; the next
    // tick without EXIT held resets it.
    static constexpr unsigned kAfterQuestion = 10;

    // The 1 s timer, while the dialog is open.
    void tick(bool exit_held)
    {
        if (!exit_held)
            m_counter = kHoldTicks;
        else if (m_counter > 0)
            --m_counter;
    }

    // EXIT was let go: true when it closes the dialog, false when it was
    // held long enough to ask about clearing instead.
    bool exit_closes()
    {
        if (m_counter != 0)
            return true;
        m_counter = kAfterQuestion;
        return false;
    }

    unsigned counter() const { return m_counter; }

private:
    unsigned m_counter = kHoldTicks;
};

}
