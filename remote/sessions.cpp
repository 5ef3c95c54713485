#include "remote/sessions.h"

#include <algorithm>

namespace halcyr::remote {

SessionBook::SessionBook(TokenSource make_token)
    : m_make_token(std::move(make_token))
{
}

std::string SessionBook::open(std::int64_t now)
{
    for (auto it = m_expiry.begin(); it != m_expiry.end();)
        it = it->second <= now ? m_expiry.erase(it) : std::next(it);
    if (m_expiry.size() >= kMaxSessions)
        m_expiry.erase(std::min_element(m_expiry.begin(), m_expiry.end(), [](const auto& a, const auto& b) { return a.second < b.second; }));
    std::string token = m_make_token();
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
    if (it->second <= now) {
        m_expiry.erase(it);
        return false;
    }
    return true;
}

void SessionBook::end(const std::string& token) { m_expiry.erase(token); }

void LoginThrottle::forget_old(std::deque<std::int64_t>& failures, std::int64_t now) const
{
    while (!failures.empty() && failures.front() <= now - kWindow)
        failures.pop_front();
}

std::int64_t LoginThrottle::refused_for(const std::string& address, std::int64_t now)
{
    auto it = m_failures.find(address);
    if (it == m_failures.end())
        return 0;
    forget_old(it->second, now);
    if (it->second.empty()) {
        m_failures.erase(it);
        return 0;
    }
    if (it->second.size() < static_cast<std::size_t>(kMaxFailures))
        return 0;
    // Refused until the oldest failure that counts is a window old.
    const std::int64_t oldest = it->second[it->second.size() - kMaxFailures];
    return std::max<std::int64_t>(1, oldest + kWindow - now);
}

void LoginThrottle::failed(const std::string& address, std::int64_t now)
{
    if (!m_failures.contains(address) && m_failures.size() >= kMaxAddresses) {
        for (auto it = m_failures.begin(); it != m_failures.end();) {
            forget_old(it->second, now);
            it = it->second.empty() ? m_failures.erase(it) : std::next(it);
        }
        if (m_failures.size() >= kMaxAddresses)
            m_failures.erase(std::min_element(m_failures.begin(), m_failures.end(),
                [](const auto& a, const auto& b) { return a.second.back() < b.second.back(); }));
    }
    std::deque<std::int64_t>& failures = m_failures[address];
    failures.push_back(now);
    // Only the newest few can ever refuse an attempt.
    while (failures.size() > static_cast<std::size_t>(kMaxFailures))
        failures.pop_front();
}

void LoginThrottle::succeeded(const std::string& address) { m_failures.erase(address); }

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
            if (eq < end && header.compare(start, eq - start, name) == 0 && eq - start == name.size())
                return header.substr(eq + 1, end - eq - 1);
        }
        at = end + 1;
    }
    return {};
}

}
