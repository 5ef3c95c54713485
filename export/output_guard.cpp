/*
 * Decides whether --out may be written by comparing files by device and inode from stat, not by
 * name. refuse_output first compares the output, both followed through a symlink and as the link
 * itself, with every input. It then compares the folder it would land in with the panel root
 * itself, with the resolved "Hard Disk" stores folder and everything under it, and with any path
 * that passes through a folder named "Hard Disk".
 */
#include "export/output_guard.h"

#include "platform/panel_paths.h"

#include <sys/stat.h>

namespace halcyr::exporter {

namespace fs = std::filesystem;

namespace {

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity&) const = default;
};

std::optional<Identity> identity(const fs::path& path, bool follow)
{
    struct stat st {};
    // follow chooses stat or lstat; any failure, a missing path included, gives nothing.
    if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0)
        return std::nullopt;
    return Identity { st.st_dev, st.st_ino };
}

// True when `folder` is `ancestor` or lies inside it, by identity: symlinks,
// "..", letter case and bind mounts give no way around it.
bool inside(const fs::path& folder, const Identity& ancestor)
{
    std::error_code ec;
    // Symlinks and ".." in the existing part are resolved; an error makes the folder count as
    // outside.
    fs::path at = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    if (ec)
        return false;
    // Walks up one parent at a time: /a/b checks /a/b, then /a, then /; the root is its own
    // parent, which ends the walk.
    for (;;) {
        if (identity(at, true) == std::optional<Identity>(ancestor))
            return true;
        if (at == at.parent_path())
            return false;
        at = at.parent_path();
    }
}

// True when a folder on the way to `folder` is named "Hard Disk": the
// stores of some panel root, whichever.
bool in_a_store_folder(const fs::path& folder)
{
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    // Components are compared ignoring case, so "hard disk" counts too; an error leaves an empty
    // path with no parts, which gives false.
    for (const fs::path& part : real)
        if (platform::same_ignoring_case(part.string(), "Hard Disk"))
            return true;
    return false;
}

}

std::optional<std::string> refuse_output(const fs::path& out, std::span<const InputFile> inputs, const fs::path& root)
{
    // Checking both identities catches an --out that is a link to an input and one that the link
    // itself is; an output that does not exist yet gives two nothings and passes.
    for (const std::optional<Identity>& target : { identity(out, true), identity(out, false) }) {
        if (!target)
            continue;
        for (const InputFile& in : inputs)
            if (*target == Identity { static_cast<dev_t>(in.device()), static_cast<ino_t>(in.inode()) })
                return out.string() + " is the input " + in.path().string() + ": give another --out";
    }
    // A bare file name is written into the current folder, so "." is the folder checked.
    const fs::path folder = out.has_parent_path() ? out.parent_path() : fs::path(".");
    const std::optional<Identity> root_id = identity(root, true);
    const fs::path stores = platform::PanelPaths(root).resolve("\\Hard Disk");
    const std::optional<Identity> stores_id = identity(stores, true);
    // The root is refused only as the folder itself, while the stores are refused with everything
    // beneath them.
    if ((root_id && identity(folder, true) == root_id) || (stores_id && inside(folder, *stores_id)) || in_a_store_folder(folder))
        return out.string() + " lies where the panel keeps its stores (the root folder and its \"Hard Disk\"): give an --out elsewhere";
    return std::nullopt;
}

}
