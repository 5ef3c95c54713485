#pragma once

#include "sim/options.h"

namespace halcyr::sim {

// Runs the simulator until quit or SIGINT/SIGTERM: one thread, one poll()
// over the line, stdin, the control socket and its clients, woken for the
// model tick and whatever else is due. Returns the exit status.
int run_simulator(const Options& options);

}
