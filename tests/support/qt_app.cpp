/*
 * Gives the tests one offscreen QApplication, made on first use, and two ways to drive its event
 * loop. wait_until() spins the loop until a condition holds or the time runs out. Script adds
 * steps that a timer fires, so a modal dialog's own loop runs them as well. Script::run() then
 * waits with wait_until() until every step has acted or the give-up timer has ended the script.
 */
#include "support/qt_app.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

namespace halcyr::testing {

QApplication& test_app()
{
    // Static, because QApplication keeps argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "halcyr_tests";
    static char* argv[] = { name, nullptr };
    static QApplication* app = [] {
        // Set before construction, since the platform plugin is chosen when the application is
        // made.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

bool wait_until(const std::function<bool()>& done, int timeout_ms)
{
    // A ticking timer, so that a wait for more events never outlasts the timeout.
    QTimer tick;
    tick.start(5);
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeout_ms)
            return false;
        // Blocks until some event comes; the 5 ms tick makes sure one does, so the timeout is
        // checked at least that often.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

Script& Script::when(std::function<bool()> ready, std::function<void()> act)
{
    m_steps.push_back({ std::move(ready), std::move(act) });
    return *this;
}

bool Script::run(int timeout_ms)
{
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [this] {
        // Each tick runs at most one step, and only the next one, which keeps the order.
        if (m_next < m_steps.size() && m_steps[m_next].ready())
            m_steps[m_next++].act();
    });
    poll.start(5);
    QTimer give_up;
    give_up.setSingleShot(true);
    QObject::connect(&give_up, &QTimer::timeout, [this] {
        ADD_FAILURE() << "step " << m_next << " never became ready";
        m_gave_up = true;
        // Jumping to the end lets the wait below finish; closing the open dialogs lets their loops
        // return, so control gets back here.
        m_next = m_steps.size();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->done(0);
    });
    give_up.start(timeout_ms);
    // The extra 5 s gives dialog loops time to unwind after giving up; true only when every step
    // ran and give_up never fired.
    return wait_until([this] { return m_next == m_steps.size(); }, timeout_ms + 5000) && !m_gave_up;
}

}
