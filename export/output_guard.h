#pragma once

#include "export/input_file.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace halcyr::exporter {

// Why --out must not be written, or nothing: it is one of the inputs (the
// same file by device and inode, whatever the names), or it lies where the
// panel keeps its stores (the root's folder itself, or anywhere in its
// "Hard Disk" or in any folder of that name), where replacing a file
// would destroy a live store.
std::optional<std::string> refuse_output(const std::filesystem::path& out, std::span<const InputFile> inputs, const std::filesystem::path& root);

}
