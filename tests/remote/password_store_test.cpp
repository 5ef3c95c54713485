/*
 * Tests the stored remote view password and set_web_password. set_from feeds a password through an
 * in-memory standard input and collects the messages. PasswordStore then reads the file: it must
 * hold a salted argon2id hash readable only by its owner, and check must accept only the right
 * password. ready must refuse files others can read, files holding no hash, and hashes asking for
 * more memory or time than the panel sets. stamp must change whenever the file is rewritten.
 */
#include "remote/password_store.h"
#include "remote/set_password.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>

namespace halcyr::remote {
namespace {

namespace fs = std::filesystem;

// Keeps the permission bits only, masking off the file type.
mode_t mode_of(const fs::path& file)
{
    struct stat st {};
    ::stat(file.c_str(), &st);
    return st.st_mode & 0777;
}

// Runs --set-web-password with `input` on standard input; its exit status.
int set_from(const fs::path& root, const std::string& input)
{
    // The stream reads input's own buffer, so input must stay alive until in is closed.
    std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    // Messages go to an unread temporary file; only the exit status matters to this overload.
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
    // rfind at position 0 tests for the prefix.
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

// Runs --set-web-password; its exit status, and what it said in `said`.
int set_from(const fs::path& root, const std::string& input, std::string& said)
{
    std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    char* text = nullptr;
    std::size_t size = 0;
    // open_memstream grows text as messages are written. text and size are valid after fclose, and
    // the buffer is freed by the caller.
    std::FILE* messages = ::open_memstream(&text, &size);
    const int status = set_web_password(root, in, messages);
    std::fclose(in);
    std::fclose(messages);
    said.assign(text, size);
    std::free(text);
    return status;
}

TEST(PasswordStore, RefusesWhatCannotBeAPasswordOrIsGuessedAtOnce)
{
    struct Case {
        std::string input;
        const char* said; // empty: taken
    };
    const Case cases[] = {
        { "", "no password given" },
        { "short\n", "at least 10 characters" },
        { "12345678\n", "at least 10 characters" },
        { "        \n", "at least 10 characters" },
        { "harvest42\n", "at least 10 characters" },
        { "gr\xc3\xbc\xc3\x9f gott\n", "at least 10 characters" }, // 9 characters in 11 bytes
        { "          \n", "one character over and over" },
        { "aaaaaaaaaaaaaaaa\n", "one character over and over" },
        { "1234567890\n", "first that anyone guesses" },
        { "QwertyUiop\n", "first that anyone guesses" },
        { "password123\n", "first that anyone guesses" },
        { std::string(2000, 'a') + "\n", "at most 1024" },
        { "harvest-moon\n", "" },
        { "gr\xc3\xbc\xc3\x9f gott!\n", "" },
        { "aaaaaaaaab\n", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        testing::TempFolder root;
        std::string said;
        // An empty said marks an accepted case: status 0, a "stored" message, and a file created.
        const bool refused = *c.said != '\0';
        EXPECT_EQ(set_from(root.path(), c.input, said), refused ? 1 : 0);
        EXPECT_NE(said.find(refused ? c.said : "stored"), std::string::npos) << said;
        // A refused password must leave no file behind.
        EXPECT_EQ(fs::exists(root.path() / PasswordStore::kFileName), !refused);
    }
}

TEST(PasswordStore, AHashAskingForMoreThanThePanelSetsIsRefused)
{
    testing::TempFolder root;
    PasswordStore store(root.path());
    ASSERT_TRUE(store.set("harvest-moon-42").ok);
    std::string hash;
    std::getline(std::ifstream(store.file()), hash);
    // The panel writes memory 65536 KiB, two passes and one lane. Each case below swaps in other
    // parameters.
    ASSERT_NE(hash.find("$m=65536,t=2,p=1$"), std::string::npos) << hash;

    struct Case {
        const char* parameters;
        bool usable;
    };
    const Case cases[] = {
        { "m=65536,t=2,p=1", true },
        { "m=32768,t=1,p=1", true }, // cheaper than today's: an older panel's
        { "m=4194304,t=2,p=1", false }, // 4 GiB per check
        { "m=65537,t=2,p=1", false },
        { "m=65536,t=3,p=1", false },
        { "m=65536,t=99999999,p=1", false },
        { "m=65536,t=2,p=4", false },
        { "m=65536,p=1", false },
        { "m=x,t=2,p=1", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters);
        std::string tampered = hash;
        // The replacement starts just after the '$' before "m=" and spans the panel's own
        // parameter string, leaving the salt and digest in place.
        tampered.replace(tampered.find("$m=") + 1, std::string("m=65536,t=2,p=1").size(), c.parameters);
        root.write(PasswordStore::kFileName, tampered + "\n");
        ::chmod(store.file().c_str(), 0600);
        std::string why;
        const bool ready = store.ready(why);
        EXPECT_EQ(ready, c.usable) << why;
        // Checked only when refused: a check that took such a hash would run for hours.
        if (!c.usable && !ready) {
            EXPECT_NE(why.find("more memory or time"), std::string::npos) << why;
            EXPECT_FALSE(store.check("harvest-moon-42"));
        }
    }
}

TEST(PasswordStore, ItsStampChangesWithTheFile)
{
    testing::TempFolder root;
    PasswordStore store(root.path());
    // stamp with no file is the baseline it must return to once the file is removed.
    const std::string none = store.stamp();
    ASSERT_TRUE(store.set("harvest-moon-42").ok);
    const std::string first = store.stamp();
    EXPECT_NE(first, none);
    EXPECT_EQ(store.stamp(), first) << "unchanged while the file is";
    ASSERT_TRUE(store.set("harvest-moon-42").ok);
    // Setting the same password again gives a new salt, so the file changes even though the
    // password does not.
    EXPECT_NE(store.stamp(), first) << "the same password set again";
    fs::remove(store.file());
    EXPECT_EQ(store.stamp(), none);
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
    // The hash itself is valid here; only the 0644 mode makes ready and check refuse.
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
