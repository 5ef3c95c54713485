#pragma once

#include "export/export_options.h"
#include "export/input_file.h"

#include <filesystem>
#include <optional>

namespace halcyr::exporter {

// The kind a file's name says it holds, if it says.
std::optional<Kind> kind_by_name(const std::filesystem::path& file);

// "long-term data log", for messages.
const char* kind_title(Kind kind);

// Where the panel keeps this kind, as a panel path.
const char* where_on_panel(Kind kind);

// True when the file starts as every SQLite database does.
bool is_sqlite_file(const InputFile& file);

}
