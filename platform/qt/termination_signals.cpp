/*
 * Turns SIGTERM and SIGINT into work on the Qt event loop: the handler writes the signal number as
 * one byte into a non-blocking pipe, and a socket notifier on the read end drains it and calls the
 * given function in the event loop. The pipe descriptors are shared file-wide state, so once a
 * pipe exists, later calls return true at once and their callbacks are never installed.
 */
#include "platform/qt/termination_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace halcyr::ui {

namespace {

int s_pipe[2] = { -1, -1 };

void on_termination_signal(int signal_number)
{
    // errno is saved and restored so the code the signal interrupted never sees a value changed by
    // write().
    const int saved = errno;
    const auto byte = static_cast<unsigned char>(signal_number);
    // The write end is non-blocking, so a full pipe drops the byte instead of hanging inside the
    // handler.
    [[maybe_unused]] ssize_t n = ::write(s_pipe[1], &byte, 1);
    errno = saved;
}

}

bool end_event_loop_on_termination_signals(QString* error)
{
    // exit(), not quit(): a quit can be refused by a window that will not
    // close, and exit() also ends a modal dialog's loop.
    return on_termination_signals([](int) { QCoreApplication::exit(0); }, error);
}

bool on_termination_signals(std::function<void(int signal_number)> on_signal, QString* error)
{
    if (s_pipe[0] >= 0)
        return true;
    if (::pipe2(s_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        if (error)
            *error = QStringLiteral("cannot make a pipe for signals: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    auto* notifier = new QSocketNotifier(s_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [on_signal = std::move(on_signal)] {
        unsigned char signal_number = 0;
        // Reads until the pipe is empty, so several signals close together give a single call,
        // carrying the number of the last byte read.
        while (::read(s_pipe[0], &signal_number, 1) == 1) {
        }
        std::fprintf(stderr, "%s: stopping on %s\n", qPrintable(QCoreApplication::applicationName()),
            signal_number == SIGINT ? "SIGINT" : "SIGTERM");
        on_signal(signal_number);
    });

    struct sigaction action {};
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    if (::sigaction(SIGTERM, &action, nullptr) != 0 || ::sigaction(SIGINT, &action, nullptr) != 0) {
        if (error)
            *error = QStringLiteral("cannot handle SIGTERM and SIGINT: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    return true;
}

}
