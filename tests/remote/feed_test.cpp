/*
 * Tests the remote feed's framing and history helpers. A FrameReader is given bytes in chunks
 * through add and drained through next until it yields nothing. Frames must come out whole however
 * the bytes are split, and malformed or oversized input must set broken. entries_json turns
 * newline-separated rows into an entries array capped at a limit, and a quoted first row becomes
 * an error field.
 */
#include "remote/feed.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::remote::feed {
namespace {

TEST(FrameReader, SplitsFramesHoweverTheBytesArrive)
{
    const std::string stream = frame("status", "{\"a\":1}") + frame("watch") + frame("screen", std::string(300, 'p'));
    // The piece sizes are 1, 7 and the whole stream. Single bytes split every header and length, 7
    // cuts across frame boundaries, and one add delivers all three frames at once.
    for (std::size_t piece : { std::size_t(1), std::size_t(7), stream.size() }) {
        FrameReader reader(1000);
        std::vector<Frame> got;
        for (std::size_t at = 0; at < stream.size(); at += piece) {
            ASSERT_TRUE(reader.add(std::string_view(stream).substr(at, piece)));
            // Frames are drained after each add, so a frame must appear once its last byte arrives
            // and must not be yielded again later.
            while (auto f = reader.next())
                got.push_back(*f);
        }
        ASSERT_EQ(got.size(), 3u) << piece;
        EXPECT_EQ(got[0].name, "status");
        EXPECT_EQ(got[0].body, "{\"a\":1}");
        EXPECT_EQ(got[1].name, "watch");
        EXPECT_EQ(got[1].body, "");
        EXPECT_EQ(got[2].body.size(), 300u);
    }
}

TEST(FrameReader, ABrokenOrOversizedStreamIsRefused)
{
    struct Case {
        const char* what;
        std::string bytes;
    };
    for (const Case& c : std::vector<Case> {
             { "a frame longer than allowed", "screen 101\n" },
             { "no length", "status\n" },
             { "a length that is no number", "status 1x\n" },
             { "a header that never ends", std::string(kLongestHeader + 1, 'a') },
             { "no name", " 3\nabc" },
             { "more bytes than one frame may hold", "watch 0\n" + std::string(200, 'z') },
         }) {
        // With a limit of 100, the declared length 101 in the first case is one byte over.
        FrameReader reader(100);
        // add's result is not checked here: whether a case is caught in add or only while
        // draining, broken must end up true.
        reader.add(c.bytes);
        while (reader.next())
            ;
        EXPECT_TRUE(reader.broken()) << c.what;
    }
}

TEST(EntriesJson, TakesTheFirstRowsAndTheError)
{
    struct Case {
        std::string rows;
        std::size_t limit;
        std::string json;
    };
    // The rows start with an empty line. With limit 2 only the first two of three rows are kept,
    // and a row holding a quoted string becomes the error beside an empty array.
    for (const Case& c : std::vector<Case> {
             { "\n{\"a\":1}\n{\"a\":2}\n{\"a\":3}\n", 2, R"({"entries":[{"a":1},{"a":2}]})" },
             { "\n{\"a\":1}\n", 100, R"({"entries":[{"a":1}]})" },
             { "\n", 5, R"({"entries":[]})" },
             { "", 5, R"({"entries":[]})" },
             { "\"cannot open the history\"\n", 5, R"({"entries":[],"error":"cannot open the history"})" },
         })
        EXPECT_EQ(entries_json(c.rows, c.limit), c.json) << c.rows;
}

}
}
