/*
 * Checks copy_to_usb_card against scripted prompts. With no card it asks under "NO CARD", where
 * Retry looks again and Cancel ends. With a card it asks under "COPY", and only Yes runs the copy
 * callback. The callback's caption is then shown with an Information icon on success or a Stop
 * icon on failure. The call returns true only when the copy worked.
 */
#include "platform/usb_copy.h"

#include "support/scripted_prompts.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace halcyr::platform {
namespace {

using A = PromptAnswer;

// The captions "NO CARD" and "COPY" show in the recorded prompts which question was asked.
const UsbCopyTexts kTexts { "insert the card", "NO CARD", "copy it?", "COPY" };

TEST(UsbCopy, AsksForTheCardConfirmsCopiesAndTells)
{
    struct Case {
        const char* what;
        bool card_at_start;
        bool card_on_retry;
        std::vector<A> answers;
        bool copy_works;
        bool copied_expected;
        std::vector<std::string> captions; // what was asked, in order
    };
    const Case cases[] = {
        { "card there, yes, copied", true, false, { A::Yes, A::Ok }, true, true, { "COPY", "done" } },
        { "card there, copy fails", true, false, { A::Yes, A::Ok }, false, false, { "COPY", "failed" } },
        { "card there, no", true, false, { A::No }, true, false, { "COPY" } },
        { "card there, cancel", true, false, { A::Cancel }, true, false, { "COPY" } },
        { "no card, cancel", false, false, { A::Cancel }, true, false, { "NO CARD" } },
        { "no card, retry still none, cancel", false, false, { A::Retry, A::Cancel }, true, false, { "NO CARD", "NO CARD" } },
        { "no card, put in, retry, yes", false, true, { A::Retry, A::Yes, A::Ok }, true, true, { "NO CARD", "COPY", "done" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        halcyr::testing::TempFolder root { "halcyr-usb" };
        const PanelPaths paths { root.path(), root.path() / "card" };
        if (c.card_at_start)
            root.folder("card");
        halcyr::testing::ScriptedPrompts prompts;
        for (A a : c.answers)
            prompts.then_answer(a);
        if (c.card_on_retry)
            prompts.while_open = [&] { root.folder("card"); };

        int copies = 0;
        // The callback receives the card folder. It returns whether the copy worked, a detail text
        // and the caption of the box shown afterwards.
        const bool copied = copy_to_usb_card(prompts, paths, kTexts, [&](const std::filesystem::path& card) {
            ++copies;
            EXPECT_EQ(card, root.path() / "card");
            return c.copy_works ? UsbCopyOutcome { true, "file.dat", "done" } : UsbCopyOutcome { false, "could not", "failed" };
        });

        EXPECT_EQ(copied, c.copied_expected);
        std::vector<std::string> captions;
        for (const auto& asked : prompts.asked())
            captions.push_back(asked.caption);
        EXPECT_EQ(captions, c.captions);
        // The copy runs once exactly when a Yes was given; No and Cancel never copy.
        const bool confirmed = std::find(c.answers.begin(), c.answers.end(), A::Yes) != c.answers.end();
        EXPECT_EQ(copies, confirmed ? 1 : 0);
        if (copies)
            EXPECT_EQ(prompts.asked().back().icon, c.copy_works ? PromptIcon::Information : PromptIcon::Stop);
        // Every scripted answer must be used, which shows the flow asked no fewer questions than
        // the case expects.
        EXPECT_EQ(prompts.unused_answers(), 0u);
    }
}

}
}
