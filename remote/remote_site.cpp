#include "remote/remote_site.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace halcyr::remote {

namespace {

enum class Target { Page, Login, Logout, Status, History, Journal, Screen, Download };

struct Route {
    std::string_view path;
    Target target;
    const char* method; // the one method the route answers
    bool open;          // answers without a session
};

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
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

WebResponse plain(int status, std::string text)
{
    WebResponse r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::move(text) + "\n";
    return r;
}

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
    for (const auto& [key, value] : headers)
        if (key == name)
            return value;
    return {};
}

RemoteSite::RemoteSite(PasswordCheck check, SiteContent& content, bool https, SessionBook::TokenSource make_token)
    : m_check(std::move(check))
    , m_content(content)
    , m_https(https)
    , m_sessions(make_token)
    , m_make_token(std::move(make_token))
{
}

std::string RemoteSite::session_cookie(const std::string& token, std::int64_t max_age) const
{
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
    replace_all(r.body, "{{MESSAGE}}", html_escaped(message));
    r.headers.emplace_back("Content-Security-Policy",
        "default-src 'none'; script-src 'nonce-" + nonce + "'; style-src 'nonce-" + nonce
            + "'; img-src 'self' blob:; connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'");
    return r;
}

WebResponse RemoteSite::login(const WebRequest& request, std::int64_t now)
{
    // How often passwords are checked is the server's to pace (LoginGate).
    if (request.password.empty() || !m_check(request.password))
        return page(false, "Wrong password.", 401);
    WebResponse r;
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
    r.headers.emplace_back("Set-Cookie", session_cookie("", 0));
    return r;
}

WebResponse RemoteSite::handle(const WebRequest& request, std::int64_t now)
{
    WebResponse r;
    const auto route = std::find_if(kRoutes.begin(), kRoutes.end(), [&](const Route& x) { return x.path == request.path; });
    const bool logged_in = m_sessions.valid(cookie_value(request.cookies, kCookie), now);
    if (route == kRoutes.end()) {
        r = plain(404, "Not found");
    } else if (request.method != route->method) {
        // Nothing on the panel can be changed from here, whoever asks.
        r = plain(405, "Method not allowed");
        r.headers.emplace_back("Allow", route->method);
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
            const std::string_view name = request.path.substr(std::string_view("/download/").size());
            const std::string kind(name.substr(0, name.size() - std::string_view(".csv").size()));
            if (m_content.export_csv(kind, text, why)) {
                r.content_type = "text/csv; charset=utf-8";
                r.body = std::move(text);
                r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + std::string(name) + "\"");
            } else {
                r = plain(404, why);
            }
            break;
        }
        }
    }
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("X-Content-Type-Options", "nosniff");
    r.headers.emplace_back("X-Frame-Options", "DENY");
    r.headers.emplace_back("Referrer-Policy", "no-referrer");
    return r;
}

}
