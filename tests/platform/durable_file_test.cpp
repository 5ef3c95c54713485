/*
 * Checks two file helpers against real files in a temporary folder. write_new_file must write the
 * whole content and must not overwrite an existing file. When it fails, it must leave no temporary
 * file behind. remove_stale_temporaries must delete only regular files whose names follow the
 * target's "<name>.tmp-<pid>-<digits>" pattern and whose pid is gone or is this process's own. It
 * must return exactly the paths it deleted.
 */
#include "platform/durable_file.h"
#include "support/child_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// The 20000-byte content is large enough that a write stopping part way would show up as a length
// mismatch in read_file.
TEST(WriteNewFile, MakesTheFileWholeAndNeverReplacesOne)
{
    testing::TempFolder folder;
    const fs::path file = folder.path() / "store";
    const std::string bytes(20000, '\x5a');

    ASSERT_TRUE(write_new_file(file, bytes).ok);
    EXPECT_EQ(read_file(file), bytes);

    const FileResult again = write_new_file(file, "other bytes");
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.error.find("exists already"), std::string::npos) << again.error;
    EXPECT_EQ(read_file(file), bytes) << "the file there is kept";

    // The parent folder does not exist, so this write fails. The folder then still holds one
    // entry, the store from the first write, which shows the failed write left no temporary file.
    const FileResult nowhere = write_new_file(folder.path() / "missing folder" / "store", bytes);
    EXPECT_FALSE(nowhere.ok);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "no temporary file left";
}

}
}

namespace halcyr::platform {
namespace {


TEST(StaleTemporaries, OnlyRegularFilesOfTheTargetsPatternWhoseProcessIsGoneAreRemoved)
{
    testing::TempFolder folder;
    testing::TempFolder outside("halcyr-outside");
    const fs::path target = folder / "ChangeJournalDB-closed";
    // This pid belongs to a process that has already ended, so temporaries carrying it count as
    // stale.
    const std::string dead = std::to_string(testing::ended_process_id());
    // The parent process is alive for the whole test. It stands for another running process whose
    // temporary must be kept.
    const std::string living = std::to_string(::getppid());
    // This process's own id is also removed: a temporary carrying it is taken to come from an
    // earlier process that had the same id.
    const std::string mine = std::to_string(::getpid());
    const fs::path outside_file = outside.write("kept.txt", "not ours\n");

    enum class Kind { File, Link, Fifo };
    struct Case {
        std::string name;
        Kind kind;
        bool removed;
    };
    // A name passes only as target ".tmp-" pid "-" digits. A missing counter, a non-digit tail, a
    // non-numeric or zero pid, or another file's prefix keeps the file. Links and FIFOs are kept
    // even when the name matches.
    const Case kCases[] = {
        { "ChangeJournalDB-closed.tmp-" + dead + "-3", Kind::File, true },
        { "ChangeJournalDB-closed.tmp-" + mine + "-0", Kind::File, true }, // an earlier process with this id
        { "ChangeJournalDB-closed.tmp-" + living + "-0", Kind::File, false }, // still running: its own
        { "ChangeJournalDB-closed.tmp-" + dead + "-4", Kind::Link, false },
        { "ChangeJournalDB-closed.tmp-" + dead + "-5", Kind::Fifo, false },
        { "ChangeJournalDB-closed", Kind::File, false },
        { "ChangeJournalDB-closed.tmp-" + dead, Kind::File, false },
        { "ChangeJournalDB-closed.tmp-" + dead + "-1x", Kind::File, false },
        { "ChangeJournalDB-closed.tmp-x-1", Kind::File, false },
        { "ChangeJournalDB.tmp-" + dead + "-1", Kind::File, false }, // another target's
        { "OtherFile.tmp-" + dead + "-1", Kind::File, false },
        { "ChangeJournalDB-closed.tmp-0-1", Kind::File, false },
    };
    for (const Case& c : kCases) {
        const fs::path at = folder / c.name;
        switch (c.kind) {
        case Kind::File: folder.write(c.name, "x"); break;
        // The link points into a separate folder, so handling it must not touch outside_file; the
        // last check confirms that.
        case Kind::Link: fs::create_symlink(outside_file, at); break;
        case Kind::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); break;
        }
    }

    const std::vector<fs::path> removed = remove_stale_temporaries(target);
    for (const Case& c : kCases) {
        // symlink_status does not follow the link, so a link counts as present even if following
        // it would fail.
        EXPECT_EQ(fs::exists(fs::symlink_status(folder / c.name)), !c.removed) << c.name;
        // Each removed path must appear exactly once in the returned list, and kept paths not at
        // all.
        EXPECT_EQ(std::count(removed.begin(), removed.end(), folder / c.name), c.removed ? 1 : 0) << c.name;
    }
    EXPECT_TRUE(fs::exists(outside_file));
}

}
}
