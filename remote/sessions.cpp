/*
 * Keeps session tokens mapped to their expiry second: open() prunes expired ones and, at the cap,
 * evicts before adding; valid() checks a token and erases it lazily once expired. cookie_value()
 * picks one cookie out of a Cookie header.
 */
#include "remote/sessions.h"

#include <algorithm>

namespace halcyr::remote {

SessionBook::SessionBook(TokenSource make_token)
    : m_make_token(std::move(make_token))
{
}

std::string SessionBook::open(std::int64_t now)
{
    // Every open() drops expired sessions first, so the cap below counts live ones only.
    for (auto it = m_expiry.begin(); it != m_expiry.end();)
        it = it->second <= now ? m_expiry.erase(it) : std::next(it);
    // At 64 live sessions the one expiring soonest goes, keeping the book at no more than 64.
    if (m_expiry.size() >= kMaxSessions)
        m_expiry.erase(std::min_element(m_expiry.begin(), m_expiry.end(), [](const auto& a, const auto& b) { return a.second < b.second; }));
    std::string token = m_make_token();
    // A token the source repeats only resets that entry's expiry.
    m_expiry[token] = now + kLifetime;
    return token;
}

bool SessionBook::valid(const std::string& token, std::int64_t now)
{
    if (token.empty())
        return false;
    auto it = m_expiry.find(token);
    if (it == m_expiry.end())
        return false;
    // Expiry at exactly `now` counts as ended: opened at 0, valid at 43199, not at 43200.
    if (it->second <= now) {
        m_expiry.erase(it);
        return false;
    }
    return true;
}

void SessionBook::end(const std::string& token) { m_expiry.erase(token); }

std::string cookie_value(const std::string& header, const std::string& name)
{
    std::size_t at = 0;
    while (at < header.size()) {
        std::size_t end = header.find(';', at);
        if (end == std::string::npos)
            end = header.size();
        std::size_t start = header.find_first_not_of(' ', at);
        if (start < end) {
            const std::size_t eq = header.find('=', start);
            // The length check makes the whole name match, so "halcyr_session_x=1" is not taken
            // for "halcyr_session"; the first match wins, and its value is returned as is up to
            // the next ';'.
            if (eq < end && header.compare(start, eq - start, name) == 0 && eq - start == name.size())
                return header.substr(eq + 1, end - eq - 1);
        }
        at = end + 1;
    }
    return {};
}

}
