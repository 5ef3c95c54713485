#pragma once

#include "remote/sessions.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halcyr::remote {

// One request as the HTTP server parsed it.
struct WebRequest {
    std::string method;   // "GET", "POST", ...
    std::string path;     // "/api/status", without the query
    std::string query;    // the query's value of "limit", or empty
    std::string cookies;  // the Cookie header
    std::string address;  // the client's address
    std::string password; // the form field "password" of a POST /login
    std::string host;     // the Host header
    std::string origin;   // the Origin header, or empty
    std::string referer;  // the Referer header, or empty
    std::string local_address; // the address and port the client reached
    unsigned local_port = 0;
};

struct WebResponse {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;

    std::string header(std::string_view name) const;
};

// What the site shows. Called on the server's thread only.
class SiteContent {
public:
    virtual ~SiteContent() = default;
    virtual std::string status_json() = 0;
    virtual std::string history_json(std::size_t limit) = 0;
    virtual std::string journal_json(std::size_t limit) = 0;
    // The export of `kind` ("journal", "history", "long-term", ...) as
    // halcyr-export writes it; false with the reason when there is none.
    virtual bool export_csv(const std::string& kind, std::string& csv, std::string& why) = 0;
    // The panel's screen as a PNG; false when it cannot be had now.
    virtual bool screen_png(std::string& png) = 0;
};

// The remote view's routes and rules, apart from the HTTP server so tests
// call them directly. Nothing here can change the dryer or the panel: every
// route but the login and logout answers GET (and HEAD) only, everything but
// the page and the login needs a session, and the login and logout are taken
// only from the view's own pages. The server paces the password checks
// (LoginGate) and may call handle() from several threads, one at a time;
// `check` may let others in while it runs, so the site keeps no reference
// into its state across it.
//
// Every request must name the view in its Host: the address and port the
// client reached, "localhost" when that is a loopback address, or one of
// `own_names` (host names or addresses the farm's network gives the panel).
// A page whose name was pointed at this machine (DNS rebinding) reads
// nothing. Times are seconds of a steady clock.
class RemoteSite {
public:
    using PasswordCheck = std::function<bool(const std::string&)>;
    // Something that changes whenever the stored password does; every
    // session ends when it changes.
    using PasswordStamp = std::function<std::string()>;

    static constexpr const char* kCookie = "halcyr_session";
    static constexpr std::size_t kDefaultRows = 100;
    static constexpr std::size_t kMostRows = 1000;

    RemoteSite(PasswordCheck check, SiteContent& content, bool https, SessionBook::TokenSource make_token,
        std::vector<std::string> own_names = {}, PasswordStamp password_stamp = {});

    WebResponse handle(const WebRequest& request, std::int64_t now);

private:
    WebResponse login(const WebRequest& request, std::int64_t now);
    WebResponse logout(const WebRequest& request);
    WebResponse page(bool logged_in, const std::string& message, int status = 200);
    std::string session_cookie(const std::string& token, std::int64_t max_age) const;
    bool own_host(const WebRequest& request) const;
    bool same_origin(const WebRequest& request) const;
    void end_sessions_if_password_changed();

    PasswordCheck m_check;
    SiteContent& m_content;
    bool m_https;
    SessionBook m_sessions;
    SessionBook::TokenSource m_make_token;
    std::vector<std::string> m_own_names; // lower case
    PasswordStamp m_password_stamp;
    std::string m_password_seen;
};

// The pages, with {{NONCE}} (and {{MESSAGE}} on the login page) to fill in.
extern const std::string_view kLoginPage;
extern const std::string_view kViewPage;

}
