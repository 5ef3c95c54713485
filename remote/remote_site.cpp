/*
 * Answers the remote view's web requests through a fixed order of checks: the Host must name this
 * server, the path must be in the route table, the method must be the route's (HEAD taken as GET),
 * posts must come from the page's own origin, and routes that are not open need a live session.
 * Requests that pass get the login or view page, log in or out, or get JSON, the screen PNG or CSV
 * files from SiteContent. Sessions live in a SessionBook and all end when the password stamp
 * changes. Every response gets the same caching and framing headers, and a HEAD answer loses its
 * body last.
 */
#include "remote/remote_site.h"

#include "remote/ascii.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace halcyr::remote {

namespace {

// All five CSV routes share Download; the file is told apart later by the path itself.
enum class Target { Page, Login, Logout, Status, History, Journal, Screen, Download };

struct Route {
    std::string_view path;
    Target target;
    // Compared after handle() has turned HEAD into GET.
    const char* method; // the one method the route answers (GET: and HEAD)
    bool open;          // answers without a session
};

// Looked up by exact match on the path alone: "/api/status/" or "/Screen.png" gives 404, and the
// query string is never part of the path.
constexpr std::array<Route, 12> kRoutes { {
    { "/", Target::Page, "GET", true },
    { "/login", Target::Login, "POST", true },
    { "/logout", Target::Logout, "POST", false },
    { "/api/status", Target::Status, "GET", false },
    { "/api/history", Target::History, "GET", false },
    { "/api/journal", Target::Journal, "GET", false },
    { "/screen.png", Target::Screen, "GET", false },
    { "/download/journal.csv", Target::Download, "GET", false },
    { "/download/history.csv", Target::Download, "GET", false },
    { "/download/long-term.csv", Target::Download, "GET", false },
    { "/download/short-term.csv", Target::Download, "GET", false },
    { "/download/graph.csv", Target::Download, "GET", false },
} };

// Used for the page's message; "<b>" becomes "&lt;b&gt;", and quotes are escaped too, so the text
// also fits inside an attribute.
std::string html_escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

void replace_all(std::string& text, std::string_view from, std::string_view to)
{
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not replaced again.
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

WebResponse plain(int status, std::string text)
{
    WebResponse r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    // The text always ends with one newline.
    r.body = std::move(text) + "\n";
    return r;
}

// "name", "name:port", "[v6]:port" as a lower-case name without brackets
// or a trailing dot, and the port (`default_port` when none is given);
// false for anything else.
bool split_host(std::string_view text, unsigned default_port, std::string& name, unsigned& port)
{
    std::string_view port_text;
    // Bracketed form: the name is what lies between the brackets and anything after them must be
    // empty or ":port"; "[::1]:8080" gives "::1" and 8080, "[::1]x" is refused.
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos)
            return false;
        name = ascii_lower(text.substr(1, close - 1));
        const std::string_view rest = text.substr(close + 1);
        if (!rest.empty() && !rest.starts_with(':'))
            return false;
        port_text = rest.empty() ? rest : rest.substr(1);
    } else {
        // Unbracketed form splits at the first colon; a second colon, as in a bare "::1", is
        // refused.
        const std::size_t colon = text.find(':');
        name = ascii_lower(text.substr(0, colon));
        if (colon != std::string_view::npos)
            port_text = text.substr(colon + 1);
        if (port_text.find(':') != std::string_view::npos)
            return false;
    }
    // "localhost." and "localhost" count as the same name.
    if (name.ends_with('.'))
        name.pop_back();
    if (name.empty())
        return false;
    port = default_port;
    if (port_text.empty())
        return true;
    auto [end, ec] = std::from_chars(port_text.data(), port_text.data() + port_text.size(), port);
    // The port must be all digits and within 1 to 65535: "80x", "0" and "70000" are refused.
    return ec == std::errc {} && end == port_text.data() + port_text.size() && port > 0 && port <= 65535;
}

bool method_is_get(std::string_view method) { return method == "GET"; }

bool loopback(std::string_view address) { return address.starts_with("127.") || address == "::1" || address.starts_with("::ffff:127."); }

// An empty or unparsable limit ("abc", "-5") uses kDefaultRows; any number is then clamped, so "0"
// gives 1 and a huge one gives kMostRows.
std::size_t row_limit(const std::string& text)
{
    std::size_t n = RemoteSite::kDefaultRows;
    if (!text.empty()) {
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
        if (ec != std::errc {} || end != text.data() + text.size())
            n = RemoteSite::kDefaultRows;
    }
    return std::clamp<std::size_t>(n, 1, RemoteSite::kMostRows);
}

}

std::string WebResponse::header(std::string_view name) const
{
    // Exact, case-sensitive name; the first match is returned, and an empty string when there is
    // none.
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

RemoteSite::RemoteSite(PasswordCheck check, SiteContent& content, bool https, SessionBook::TokenSource make_token,
    std::vector<std::string> own_names, PasswordStamp password_stamp)
    : m_check(std::move(check))
    , m_content(content)
    , m_https(https)
    , m_sessions(make_token)
    , m_make_token(std::move(make_token))
    , m_password_stamp(std::move(password_stamp))
{
    // Normalised as split_host() normalises a Host, so "[::1]" and "Panel.Local." compare equal to
    // a parsed "::1" or "panel.local"; "[]" is left as it is.
    for (const std::string& name : own_names) {
        std::string n = ascii_lower(name);
        if (n.size() > 2 && n.front() == '[' && n.back() == ']')
            n = n.substr(1, n.size() - 2);
        if (n.ends_with('.'))
            n.pop_back();
        m_own_names.push_back(std::move(n));
    }
    // The stamp at construction is the baseline, so only a later change ends sessions.
    if (m_password_stamp)
        m_password_seen = m_password_stamp();
}

bool RemoteSite::own_host(const WebRequest& request) const
{
    std::string name;
    unsigned port = 0;
    if (!split_host(request.host, m_https ? 443 : 80, name, port) || port != request.local_port)
        return false;
    // The name must be the listening address, "localhost" on a loopback listener, or one of the
    // configured names.
    if (name == ascii_lower(request.local_address) || (name == "localhost" && loopback(request.local_address)))
        return true;
    return std::find(m_own_names.begin(), m_own_names.end(), name) != m_own_names.end();
}

// The Origin, or without one the Referer, is the page's own: scheme, name
// and port as in Host (which own_host has checked).
bool RemoteSite::same_origin(const WebRequest& request) const
{
    std::string_view from = request.origin;
    if (from.empty()) {
        from = request.referer;
        const std::size_t scheme_end = from.find("://");
        // The Referer is cut at the first "/", "?" or "#" after "://", leaving scheme, name and
        // port; one without "://" is kept whole and fails the scheme test below.
        const std::size_t end = scheme_end == std::string_view::npos ? from.size() : from.find_first_of("/?#", scheme_end + 3);
        from = from.substr(0, end);
    }
    const std::string_view scheme = m_https ? "https://" : "http://";
    // The scheme is compared without case and must be followed by at least one character.
    if (from.size() <= scheme.size() || ascii_lower(from.substr(0, scheme.size())) != scheme)
        return false;
    const unsigned default_port = m_https ? 443 : 80;
    std::string from_name, host_name;
    unsigned from_port = 0, host_port = 0;
    return split_host(from.substr(scheme.size()), default_port, from_name, from_port)
        && split_host(request.host, default_port, host_name, host_port) && from_name == host_name && from_port == host_port;
}

void RemoteSite::end_sessions_if_password_changed()
{
    if (!m_password_stamp)
        return;
    // Compared as a string: any difference from the last stamp seen ends every session.
    std::string stamp = m_password_stamp();
    if (stamp != m_password_seen) {
        m_sessions.end_all();
        m_password_seen = std::move(stamp);
    }
}

std::string RemoteSite::session_cookie(const std::string& token, std::int64_t max_age) const
{
    // Max-Age 0 with an empty token, as logout() sends, makes the browser drop the cookie; Secure
    // is added only under HTTPS.
    return std::string(kCookie) + "=" + token + "; Path=/; Max-Age=" + std::to_string(max_age) + "; HttpOnly; SameSite=Strict"
        + (m_https ? "; Secure" : "");
}

WebResponse RemoteSite::page(bool logged_in, const std::string& message, int status)
{
    // A fresh nonce per page: only the page's own script and style run.
    const std::string nonce = m_make_token().substr(0, 32);
    WebResponse r;
    r.status = status;
    r.content_type = "text/html; charset=utf-8";
    r.body = std::string(logged_in ? kViewPage : kLoginPage);
    replace_all(r.body, "{{NONCE}}", nonce);
    // The message is escaped; the nonce is inserted as it is.
    replace_all(r.body, "{{MESSAGE}}", html_escaped(message));
    r.headers.emplace_back("Content-Security-Policy",
        "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" + nonce
            + "'; img-src 'self' blob:; connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    return r;
}

WebResponse RemoteSite::login(const WebRequest& request, std::int64_t now)
{
    // How often passwords are checked is the server's to pace (LoginGate).
    const std::string stamp = m_password_stamp ? m_password_stamp() : std::string();
    // An empty password is refused without calling the check.
    if (request.password.empty() || !m_check(request.password))
        return page(false, "Wrong password.", 401);
    // Replaced while it was checked: the check may have been of the old one,
    // whose sessions have ended. Neither right nor wrong.
    if (m_password_stamp && m_password_stamp() != stamp)
        return page(false, "The password was changed just now. Log in again.", 409);
    WebResponse r;
    // 303 sends the browser to GET "/", which then shows the view page with the new cookie.
    r.status = 303;
    r.headers.emplace_back("Location", "/");
    r.headers.emplace_back("Set-Cookie", session_cookie(m_sessions.open(now), SessionBook::kLifetime));
    return r;
}

WebResponse RemoteSite::logout(const WebRequest& request)
{
    m_sessions.end(cookie_value(request.cookies, kCookie));
    WebResponse r;
    r.status = 303;
    r.headers.emplace_back("Location", "/");
    // Cleared whether or not the cookie named a live session.
    r.headers.emplace_back("Set-Cookie", session_cookie("", 0));
    return r;
}

WebResponse RemoteSite::handle(const WebRequest& request, std::int64_t now)
{
    WebResponse r;
    // Runs first, so after a password change this request's own cookie is already invalid.
    end_sessions_if_password_changed();
    const auto route = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const Route& x) { return x.path == request.path; });
    const bool logged_in = m_sessions.valid(cookie_value(request.cookies, kCookie), now);
    // HEAD is GET without the body.
    const bool head = request.method == "HEAD";
    const std::string_view method = head ? std::string_view("GET") : std::string_view(request.method);
    // The Host is checked before anything else, so a wrong Host gets 403 even for an unknown path.
    if (!own_host(request)) {
        r = plain(403, "This is not the address of the remote view");
    } else if (route == kRoutes.end()) {
        r = plain(404, "Not found");
    } else if (method != route->method) {
        // Nothing on the panel can be changed from here, whoever asks.
        r = plain(405, "Method not allowed");
        // GET routes also allow HEAD; the others name their one method, which is POST.
        r.headers.emplace_back("Allow", method_is_get(route->method) ? "GET, HEAD" : route->method);
    } else if (!method_is_get(route->method) && !same_origin(request)) {
        // A form on another site posting through the user's browser.
        r = plain(403, "Only the remote view's own page may do this");
    } else if (!route->open && !logged_in) {
        r = plain(401, "Log in first");
    } else {
        std::string text;
        std::string why;
        switch (route->target) {
        case Target::Page: r = page(logged_in, {}); break;
        case Target::Login: r = login(request, now); break;
        case Target::Logout: r = logout(request); break;
        case Target::Status:
            r.content_type = "application/json";
            r.body = m_content.status_json();
            break;
        case Target::History:
            r.content_type = "application/json";
            r.body = m_content.history_json(row_limit(request.query));
            break;
        case Target::Journal:
            r.content_type = "application/json";
            r.body = m_content.journal_json(row_limit(request.query));
            break;
        case Target::Screen:
            if (m_content.screen_png(text)) {
                r.content_type = "image/png";
                r.body = std::move(text);
            } else {
                r = plain(503, "The panel's screen is not available now");
                r.headers.emplace_back("Retry-After", "2");
            }
            break;
        case Target::Download: {
            // For "/download/history.csv" the name is "history.csv" and the kind "history"; every
            // Download route ends in ".csv".
            const std::string name = request.path.substr(std::string_view("/download/").size());
            const std::string kind(name.substr(0, name.size() - std::string_view(".csv").size()));
            if (m_content.export_csv(kind, text, why)) {
                r.content_type = "text/csv; charset=utf-8";
                r.body = std::move(text);
                r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name + "\"");
            } else {
                // The content's own reason becomes the 404 text.
                r = plain(404, why);
            }
            break;
        }
        }
    }
    // Added to every response, refusals included.
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    // Not "no-referrer": under it a browser posts the login form with
    // "Origin: null", which same_origin() refuses.
    r.headers.emplace_back("Referrer-Policy", "same-origin");
    if (m_https)
        r.headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
    if (head)
        r.body.clear();
    return r;
}

}
