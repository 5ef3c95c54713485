#pragma once

#include "platform/clock.h"
#include "platform/prompts.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace halcyr::platform {

// Failures that lose data or set a store aside. On a kiosk nobody reads the
// log, so besides its log line each kind (a store and what happened to it)
// is shown to the operator once per run, in a message box, and listed on
// the remote view's status. Any thread may report (the change journal is
// written on a thread of its own); the user-interface thread takes what
// is new and posts the box.
class OperatorNotices {
public:
    enum class Kind {
        NotKept,  // a store cannot be written: what goes to it is lost
        SetAside, // a store could not be read and was started afresh
    };
    struct Notice {
        Kind kind = Kind::NotKept;
        std::string store; // "long-term data log"
        std::string text;  // for the operator
        LocalTime at;      // when it first happened
    };

    // "The long-term data log cannot be written (No space left on device):
    // its records are not kept until this is mended." `lost` says what goes
    // to the store; `error` is the failure as logged, of which the words
    // after the last ": " are kept.
    bool report_not_kept(std::string_view store, std::string_view lost, std::string_view error, const LocalTime& at);
    // `text`: what was set aside as which file (set_aside_text below).
    bool report_set_aside(std::string_view store, std::string_view text, const LocalTime& at);

    // Every notice of this run, oldest first.
    std::vector<Notice> all() const;
    // The notices not yet taken, oldest first.
    std::vector<Notice> take_new();

private:
    // False when one of this kind and store came before.
    bool report(Notice notice);

    mutable std::mutex m_mutex;
    std::vector<Notice> m_notices;
    std::size_t m_taken = 0;
};

// "The shutdown history could not be read (file is not a database); it was
// set aside as ShutdownHistoryDB.unreadable-... and a new one was started."
std::string set_aside_text(std::string_view store, std::string_view why, std::string_view aside_name);

// The message box that tells the operator of `notices` (one box for all
// that came together).
Question notice_question(const std::vector<OperatorNotices::Notice>& notices);

// The key the box is posted under: one at a time.
inline constexpr std::string_view kOperatorNoticeKey = "operator notice";

}
