#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <ostream>
#include <vector>

namespace halcyr::testing {

// The test program's one QApplication, made on first use on the offscreen
// platform, so no display is needed. Tests without widgets never make it.
QApplication& test_app();

// Runs the event loop until `done()` holds or `timeout_ms` has passed;
// returns done().
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

// Steps run in order from a timer, so that they also run inside the loop
// of an open box or dialog (the test's own code is stuck under it): each
// waits for its condition, then acts. run() gives true once every step has
// run and the loops have returned; after timeout_ms it fails the test and
// closes the dialogs that are open.
class Script {
public:
    Script& when(std::function<bool()> ready, std::function<void()> act);
    bool run(int timeout_ms = 10000);

private:
    struct Step {
        std::function<bool()> ready;
        std::function<void()> act;
    };
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    bool m_gave_up = false;
};

}

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
