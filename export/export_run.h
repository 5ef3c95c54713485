#pragma once

#include "export/export_options.h"

#include <ostream>

namespace halcyr::exporter {

// One export as the command line asked for it. Every input is read and
// checked before anything is written, so a refused file leaves no partial
// output. Rows go to `out` (or to --out, replaced whole); refusals and
// counts of partial records left out go to `messages`, one a line.
// Returns the exit status: 0 written, 1 an input was missing, refused or
// unreadable, or the output could not be written.
int run_export(const Options& options, std::ostream& out, std::ostream& messages);

}
