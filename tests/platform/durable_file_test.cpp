#include "platform/durable_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace halcyr::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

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

    const FileResult nowhere = write_new_file(folder.path() / "missing folder" / "store", bytes);
    EXPECT_FALSE(nowhere.ok);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1) << "no temporary file left";
}

}
}
