/*
 * Checks OperatorNotices, which records problems with the stores for the operator. A notice is
 * recorded once per store and kind for the run, all() lists every recorded notice, and take_new()
 * hands each one out only once, from whatever thread it was reported. notice_question turns a
 * batch of fresh notices into one message box whose caption depends on the kinds in it.
 */
#include "platform/operator_notices.h"

#include <gtest/gtest.h>

#include <thread>

namespace halcyr::platform {
namespace {

// One fixed local time is passed as the moment of every report.
constexpr LocalTime kAt { 2026, 12, 18, 1, 30, 0 };

TEST(OperatorNotices, EachKindOfEachStoreIsToldOncePerRun)
{
    using Kind = OperatorNotices::Kind;
    struct Report {
        Kind kind;
        const char* store;
        const char* error;
        bool recorded;
    };
    // The second NotKept for the shutdown history is dropped even though its error differs. The
    // same store with the other kind, and another store with the same kind, are recorded. The
    // repeated SetAside is dropped, which leaves three notices.
    const Report kReports[] = {
        { Kind::NotKept, "shutdown history", "cannot record in the shutdown history: database or disk is full", true },
        { Kind::NotKept, "shutdown history", "cannot record in the shutdown history: disk I/O error", false },
        { Kind::SetAside, "shutdown history", "The shutdown history could not be read", true },
        { Kind::NotKept, "change journal", "change journal: attempt to write a readonly database", true },
        { Kind::SetAside, "shutdown history", "again", false },
    };
    OperatorNotices notices;
    for (const Report& r : kReports) {
        const bool recorded = r.kind == Kind::NotKept ? notices.report_not_kept(r.store, "entries", r.error, kAt) : notices.report_set_aside(r.store, r.error, kAt);
        EXPECT_EQ(recorded, r.recorded) << r.store << ": " << r.error;
    }
    const std::vector<OperatorNotices::Notice> all = notices.all();
    ASSERT_EQ(all.size(), 3u);
    // Only the error text after its colon and space appears in brackets, and the store name starts
    // the sentence capitalised.
    EXPECT_EQ(all[0].text, "The shutdown history cannot be written (database or disk is full): entries are not kept until this is mended.");
    EXPECT_EQ(all[2].text, "The change journal cannot be written (attempt to write a readonly database): entries are not kept until this is mended.");
}

TEST(OperatorNotices, TheUserInterfaceTakesWhatIsNewOnceWhateverThreadToldIt)
{
    OperatorNotices notices;
    EXPECT_TRUE(notices.take_new().empty());
    // The report comes from another thread and is joined before take_new, which must still see it.
    std::thread writer([&] { notices.report_not_kept("change journal", "changes sent to the dryer", "change journal: database or disk is full", kAt); });
    writer.join();
    // The error passed here is the full sentence built by set_aside_text from the store, the raw
    // error and the name the file was moved to.
    notices.report_set_aside("shutdown history", set_aside_text("shutdown history", "shutdown history: file is not a database", "ShutdownHistoryDB.unreadable-1"), kAt);
    std::vector<OperatorNotices::Notice> fresh = notices.take_new();
    ASSERT_EQ(fresh.size(), 2u);
    EXPECT_EQ(fresh[1].text,
        "The shutdown history could not be read (file is not a database); it was set aside as ShutdownHistoryDB.unreadable-1 and a new one was started.");
    // take_new empties only the list of new notices; all() keeps both.
    EXPECT_TRUE(notices.take_new().empty());
    EXPECT_EQ(notices.all().size(), 2u) << "the remote view still lists them";

    // One box for what came together; its caption says whether anything is being lost.
    const Question both = notice_question(fresh);
    // "DATA NOT SAVED" is chosen because the batch contains a not-kept notice. A set-aside notice
    // alone gives "DATA SET ASIDE", and the texts are joined by a blank line.
    EXPECT_EQ(both.caption, "DATA NOT SAVED");
    EXPECT_EQ(both.text, fresh[0].text + "\n\n" + fresh[1].text);
    EXPECT_EQ(both.buttons, PromptButtons::Ok);
    EXPECT_EQ(notice_question({ fresh[1] }).caption, "DATA SET ASIDE");
}

}
}
