#pragma once

#include "export/export_options.h"
#include "export/table_writer.h"

#include <filesystem>
#include <ostream>

namespace halcyr::exporter {

// One export as the command line asked for it. Every input is read through
// and checked before any row is written, so a refused input leaves no
// output at all; then the rows are streamed, a record at a time, to `out`
// or to --out (a temporary file beside it, renamed over it at the end).
// Records that cannot be records are left out and counted; refusals and
// counts go to `messages`, one a line. Returns the exit status: 0 written,
// 1 an input was missing or refused, --out was refused, or a read or the
// output failed.
int run_export(const Options& options, std::ostream& out, std::ostream& messages);

// One kind of data under a panel root, as `halcyr-export KIND --root ROOT`
// writes it to standard output, except that a store the panel has not made
// yet is its header alone rather than an error (a download of an empty table).
int export_panel_data(Kind kind, const std::filesystem::path& root, TableFormat format, std::ostream& out, std::ostream& messages);

}
