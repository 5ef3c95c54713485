#pragma once

#include <QApplication>
#include <QString>

#include <functional>
#include <ostream>

namespace halcyr::testing {

// The test program's one QApplication, made on first use on the offscreen
// platform, so no display is needed. Tests without widgets never make it.
QApplication& test_app();

// Runs the event loop until `done()` holds or `timeout_ms` has passed;
// returns done().
bool wait_until(const std::function<bool()>& done, int timeout_ms = 5000);

}

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
