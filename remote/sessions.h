#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// Who may look. Times are seconds of a steady clock, given by the caller,
// so tests move time by hand.
namespace halcyr::remote {

// Sessions of people logged in to the remote view: random tokens that end
// after 12 hours or at logout. The server keeps them in memory only; a
// restart of the panel logs everyone out.
class SessionBook {
public:
    static constexpr std::int64_t kLifetime = 12 * 3600;
    // Past this many, a new login ends the session closest to its end.
    static constexpr std::size_t kMaxSessions = 64;

    using TokenSource = std::function<std::string()>;

    // `make_token` gives a new unguessable token (tests give fixed ones).
    explicit SessionBook(TokenSource make_token);

    // A new session from `now`; its token.
    std::string open(std::int64_t now);
    // True while the token's session runs. An ended one is forgotten.
    bool valid(const std::string& token, std::int64_t now);
    void end(const std::string& token);
    // Everyone is logged out (the password changed).
    void end_all() { m_expiry.clear(); }

    std::size_t size() const { return m_expiry.size(); }

private:
    TokenSource m_make_token;
    std::map<std::string, std::int64_t> m_expiry;
};

// The value of one cookie in a Cookie header ("a=1; halcyr_session=XYZ");
// empty when it is not there.
std::string cookie_value(const std::string& header, const std::string& name);

}
