#pragma once

#include <QString>

#include <functional>

namespace halcyr::ui {

// SIGTERM (a service manager stopping a kiosk) and SIGINT (Ctrl+C) end the
// application's event loops, modal ones included, so that exec() returns
// and main() and the destructors tidy up as on a normal exit: the
// automation socket and the single-instance lock are removed. The handler
// only writes a byte to a pipe that the event loop watches. Call once the
// application object exists; false, with the reason, when it cannot be set up.
bool end_event_loop_on_termination_signals(QString* error = nullptr);

// As above, but the signal (SIGTERM or SIGINT) is handed to `on_signal` in
// the event loop, for a program that must finish something before it ends
// (and then calls QCoreApplication::exit() itself). Set up once per program.
bool on_termination_signals(std::function<void(int signal_number)> on_signal, QString* error = nullptr);

}
