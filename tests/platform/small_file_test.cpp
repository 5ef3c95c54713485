/*
 * Checks read_small_file. A file up to the limit is read whole. Over the limit, it is refused as
 * TooLarge with no bytes, or cut to the limit, as OverLimit says. size reports the file's real
 * length in every case.
 */
#include "platform/small_file.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace halcyr::platform {
namespace {

using Status = SmallFile::Status;

// The limit, not the file, once sized the buffer: a limit far beyond memory
// could not read a file of a few bytes.
TEST(SmallFile, ReadsUpToTheLimitWhateverItIs)
{
    // A quarter of the largest size_t is more memory than any buffer can have, so reading a few
    // bytes works only if the buffer is sized by the file.
    constexpr std::size_t kHuge = std::numeric_limits<std::size_t>::max() / 4;
    struct Case {
        std::string content;
        std::size_t limit;
        OverLimit over;
        Status status;
        std::string bytes;
    };
    // Exactly 10 bytes is read whole; 11 is refused or cut to 10; an empty file is read as empty.
    const Case cases[] = {
        { "", 10, OverLimit::Refuse, Status::Read, "" },
        { "0123456789", 10, OverLimit::Refuse, Status::Read, "0123456789" },
        { "0123456789A", 10, OverLimit::Refuse, Status::TooLarge, "" },
        { "0123456789A", 10, OverLimit::Truncate, Status::Read, "0123456789" },
        { "small", kHuge, OverLimit::Refuse, Status::Read, "small" },
        { "small", kHuge, OverLimit::Truncate, Status::Read, "small" },
        { std::string(100000, 'x'), kHuge, OverLimit::Refuse, Status::Read, std::string(100000, 'x') },
    };
    halcyr::testing::TempFolder dir { "halcyr-small-file" };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.content.size()) + " bytes, limit " + std::to_string(c.limit));
        dir.write("file", c.content);
        const SmallFile file = read_small_file(dir / "file", c.limit, c.over);
        EXPECT_EQ(file.status, c.status);
        EXPECT_EQ(file.bytes, c.bytes);
        EXPECT_EQ(file.size, c.content.size());
    }
}

}
}
