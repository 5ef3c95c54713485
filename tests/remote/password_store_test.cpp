#include "remote/password_store.h"
#include "remote/set_password.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/stat.h>

namespace halcyr::remote {
namespace {

namespace fs = std::filesystem;

mode_t mode_of(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
}

// Runs --set-web-password with `input` on standard input; its exit status.
int set_from(const fs::path& root, const std::string& input)
{
    std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    std::FILE* messages = std::tmpfile();
    const int status = set_web_password(root, in, messages);
    std::fclose(in);
    std::fclose(messages);
    return status;
}

TEST(PasswordStore, KeepsOnlyASlowSaltedHashThatOnlyItsOwnerCanRead)
{
    testing::TempFolder root;
    ::umask(0);
    ASSERT_EQ(set_from(root.path(), "harvest-moon-42\n"), 0);
    ::umask(022);
    PasswordStore store(root.path());
    EXPECT_EQ(mode_of(store.file()), 0600u);
    std::ifstream in(store.file());
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line.rfind("$argon2id$", 0), 0u) << line;
    EXPECT_EQ(line.find("harvest"), std::string::npos);

    std::string why;
    EXPECT_TRUE(store.ready(why)) << why;
    EXPECT_TRUE(store.check("harvest-moon-42"));
    EXPECT_FALSE(store.check("harvest-moon-43"));
    EXPECT_FALSE(store.check(""));

    // The same password again gets another salt.
    ASSERT_EQ(set_from(root.path(), "harvest-moon-42"), 0);
    std::ifstream again(store.file());
    std::string second;
    std::getline(again, second);
    EXPECT_NE(second, line);
}

TEST(PasswordStore, RefusesWhatCannotBeAPassword)
{
    testing::TempFolder root;
    EXPECT_EQ(set_from(root.path(), ""), 1);
    EXPECT_EQ(set_from(root.path(), "short\n"), 1);
    EXPECT_EQ(set_from(root.path(), std::string(2000, 'a') + "\n"), 1);
    EXPECT_FALSE(fs::exists(root.path() / PasswordStore::kFileName));
}

TEST(PasswordStore, AFileOthersCanReadOrThatHoldsNoHashIsNotUsed)
{
    testing::TempFolder root;
    PasswordStore store(root.path());
    std::string why;
    EXPECT_FALSE(store.ready(why));
    EXPECT_NE(why.find("no remote view password"), std::string::npos) << why;

    ASSERT_TRUE(store.set("harvest-moon-42").ok);
    ::chmod(store.file().c_str(), 0644);
    EXPECT_FALSE(store.ready(why));
    EXPECT_NE(why.find("only its owner"), std::string::npos) << why;
    EXPECT_FALSE(store.check("harvest-moon-42"));

    root.write(PasswordStore::kFileName, "harvest-moon-42\n");
    ::chmod(store.file().c_str(), 0600);
    EXPECT_FALSE(store.ready(why));
    EXPECT_FALSE(store.check("harvest-moon-42")) << "a password in clear is no hash";
}

}
}
