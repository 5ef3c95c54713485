#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>

// Who may look, and how often one may guess. Times are seconds of a steady
// clock, given by the caller, so tests move time by hand.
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

// Wrong passwords per address: after kMaxFailures within kWindow seconds
// every further attempt from that address is refused until the oldest of
// them is kWindow seconds old. A right password forgets the address.
class LoginThrottle {
public:
    static constexpr int kMaxFailures = 5;
    static constexpr std::int64_t kWindow = 60;
    // Addresses remembered at most; the longest quiet is forgotten first.
    static constexpr std::size_t kMaxAddresses = 4096;

    // Seconds until `address` may try again; 0 when it may now.
    std::int64_t refused_for(const std::string& address, std::int64_t now);
    void failed(const std::string& address, std::int64_t now);
    void succeeded(const std::string& address);

private:
    void forget_old(std::deque<std::int64_t>& failures, std::int64_t now) const;

    std::map<std::string, std::deque<std::int64_t>> m_failures;
};

// The value of one cookie in a Cookie header ("a=1; halcyr_session=XYZ");
// empty when it is not there.
std::string cookie_value(const std::string& header, const std::string& name);

}
