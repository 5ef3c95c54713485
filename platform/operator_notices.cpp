/*
 * Builds and records the notices the operator must see. report() keeps one notice per kind and
 * store under the mutex, so a failure reported from any thread on every write leaves a single
 * entry. take_new() gives the user-interface thread only the entries added since its last call, by
 * moving m_taken forward, while all() still returns the full list. notice_question() joins a batch
 * into one box, captioned by whether any notice lost data.
 */
#include "platform/operator_notices.h"

namespace halcyr::platform {

namespace {

// The failure itself, without the file name and the operation in front:
// "cannot write /x/LongTermDataLog.dat: No space left on device" gives
// "No space left on device".
std::string_view reason_of(std::string_view error)
{
    // The last ": " counts, so "cannot write /x/a: b: No space" gives "No space"; an error without
    // one is kept whole.
    const std::size_t colon = error.rfind(": ");
    return colon == std::string_view::npos ? error : error.substr(colon + 2);
}

}

bool OperatorNotices::report(Notice notice)
{
    std::lock_guard lock(m_mutex);
    // A repeat keeps the first notice's text and time, however its own text differs.
    for (const Notice& n : m_notices)
        if (n.kind == notice.kind && n.store == notice.store)
            return false;
    m_notices.push_back(std::move(notice));
    return true;
}

bool OperatorNotices::report_not_kept(std::string_view store, std::string_view lost, std::string_view error, const LocalTime& at)
{
    std::string text = "The " + std::string(store) + " cannot be written (" + std::string(reason_of(error)) + "): " + std::string(lost)
        + " are not kept until this is mended.";
    return report({ Kind::NotKept, std::string(store), std::move(text), at });
}

bool OperatorNotices::report_set_aside(std::string_view store, std::string_view text, const LocalTime& at)
{
    return report({ Kind::SetAside, std::string(store), std::string(text), at });
}

std::vector<OperatorNotices::Notice> OperatorNotices::all() const
{
    std::lock_guard lock(m_mutex);
    return m_notices;
}

std::vector<OperatorNotices::Notice> OperatorNotices::take_new()
{
    std::lock_guard lock(m_mutex);
    // Notices are only appended, so m_taken never passes the size: with 3 notices and 1 taken, the
    // last 2 come back and m_taken becomes 3.
    std::vector<Notice> fresh(m_notices.begin() + static_cast<std::ptrdiff_t>(m_taken), m_notices.end());
    m_taken = m_notices.size();
    return fresh;
}

std::string set_aside_text(std::string_view store, std::string_view why, std::string_view aside_name)
{
    return "The " + std::string(store) + " could not be read (" + std::string(reason_of(why)) + "); it was set aside as " + std::string(aside_name)
        + " and a new one was started.";
}

Question notice_question(const std::vector<OperatorNotices::Notice>& notices)
{
    Question q;
    q.caption = "DATA NOT SAVED";
    bool lost = false;
    for (const OperatorNotices::Notice& n : notices) {
        if (!q.text.empty())
            q.text += "\n\n";
        q.text += n.text;
        lost |= n.kind == OperatorNotices::Kind::NotKept;
    }
    // One NotKept among several SetAside keeps "DATA NOT SAVED"; an empty batch gives empty text
    // under "DATA SET ASIDE".
    if (!lost)
        q.caption = "DATA SET ASIDE";
    q.buttons = PromptButtons::Ok;
    q.icon = PromptIcon::Exclamation;
    return q;
}

}
