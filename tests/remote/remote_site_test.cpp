#include "remote/remote_site.h"
#include "remote/sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace halcyr::remote {
namespace {

constexpr const char* kPassword = "harvest-moon-42";
constexpr std::int64_t kStart = 1000;

class FakeContent final : public SiteContent {
public:
    std::string status_json() override { return R"({"fake":"status"})"; }
    std::string history_json(std::size_t limit) override { return "history " + std::to_string(limit); }
    std::string journal_json(std::size_t limit) override { return "journal " + std::to_string(limit); }
    bool export_csv(const std::string& kind, std::string& csv, std::string& why) override
    {
        if (kind == "graph") {
            why = "no graph data log";
            return false;
        }
        csv = "csv of " + kind;
        return true;
    }
    bool screen_png(std::string& png) override
    {
        png = "PNG";
        return true;
    }
};

// Tokens "t1", "t2", ... so a test knows which session it holds.
SessionBook::TokenSource counting_tokens()
{
    return [n = 0]() mutable { return "t" + std::to_string(++n) + std::string(40, 'x'); };
}

class Site : public ::testing::Test {
protected:
    explicit Site(bool https = false)
        : m_site([this](const std::string& p) { ++m_checks; return p == kPassword; }, m_content, https, counting_tokens())
    {
    }

    WebResponse get(const std::string& path, const std::string& cookies = {}, std::int64_t now = kStart)
    {
        return m_site.handle({ "GET", path, {}, cookies, "10.0.0.7", {} }, now);
    }
    WebResponse send(const std::string& method, const std::string& path, const std::string& cookies = {})
    {
        return m_site.handle({ method, path, {}, cookies, "10.0.0.7", {} }, kStart);
    }
    WebResponse log_in(const std::string& password, std::int64_t now = kStart, const std::string& address = "10.0.0.7")
    {
        return m_site.handle({ "POST", "/login", {}, {}, address, password }, now);
    }
    // The Cookie header a browser sends after this login.
    std::string session(std::int64_t now = kStart)
    {
        WebResponse r = log_in(kPassword, now);
        EXPECT_EQ(r.status, 303);
        const std::string set = r.header("Set-Cookie");
        return set.substr(0, set.find(';'));
    }

    FakeContent m_content;
    int m_checks = 0;
    RemoteSite m_site;
};

TEST_F(Site, EveryRouteAnswersOneMethodAndNeedsASessionButThePageAndTheLogin)
{
    const std::string cookie = session();
    struct Case {
        const char* method;
        const char* path;
        int without_session;
        int with_session;
    };
    const Case cases[] = {
        { "GET", "/", 200, 200 },
        { "GET", "/api/status", 401, 200 },
        { "GET", "/api/history", 401, 200 },
        { "GET", "/api/journal", 401, 200 },
        { "GET", "/screen.png", 401, 200 },
        { "GET", "/download/journal.csv", 401, 200 },
        { "GET", "/download/graph.csv", 401, 404 }, // nothing to export
        { "POST", "/logout", 401, 303 },
        // Nothing can be changed from here: any other method is refused first.
        { "POST", "/", 405, 405 },
        { "POST", "/api/status", 405, 405 },
        { "PUT", "/api/journal", 405, 405 },
        { "DELETE", "/api/history", 405, 405 },
        { "HEAD", "/screen.png", 405, 405 },
        { "POST", "/download/history.csv", 405, 405 },
        { "GET", "/login", 405, 405 },
        { "GET", "/logout", 405, 405 },
        { "GET", "/etc/passwd", 404, 404 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        EXPECT_EQ(send(c.method, c.path).status, c.without_session);
        WebResponse with = send(c.method, c.path, cookie);
        EXPECT_EQ(with.status, c.with_session);
        if (with.status == 405) {
            EXPECT_EQ(with.header("Allow"), std::string(c.path) == "/login" || std::string(c.path) == "/logout" ? "POST" : "GET");
        }
        EXPECT_EQ(with.header("Cache-Control"), "no-store");
        if (std::string(c.path) == "/logout" && with.status == 303)
            break; // the session has ended
    }
}

TEST_F(Site, ThePageIsTheLoginFormWithoutASessionAndTheViewWithOne)
{
    WebResponse login = get("/");
    EXPECT_NE(login.body.find("name=\"password\""), std::string::npos);
    EXPECT_EQ(login.body.find("{{"), std::string::npos) << "every placeholder filled";
    WebResponse view = get("/", session());
    EXPECT_NE(view.body.find("/api/status"), std::string::npos);
    EXPECT_EQ(view.body.find("{{"), std::string::npos);
    // Only the page's own script runs, with this response's nonce.
    const std::string csp = view.header("Content-Security-Policy");
    const std::size_t at = csp.find("'nonce-");
    ASSERT_NE(at, std::string::npos) << csp;
    const std::string nonce = csp.substr(at + 7, csp.find('\'', at + 7) - at - 7);
    EXPECT_NE(view.body.find("<script nonce=\"" + nonce + "\">"), std::string::npos);
    EXPECT_NE(nonce, get("/", session()).header("Content-Security-Policy").substr(at + 7, nonce.size())) << "a new nonce each time";
}

TEST_F(Site, TheContentGoesOutWithItsType)
{
    const std::string cookie = session();
    EXPECT_EQ(get("/api/status", cookie).content_type, "application/json");
    EXPECT_EQ(get("/api/status", cookie).body, R"({"fake":"status"})");
    EXPECT_EQ(get("/screen.png", cookie).content_type, "image/png");
    WebResponse csv = get("/download/journal.csv", cookie);
    EXPECT_EQ(csv.body, "csv of journal");
    EXPECT_EQ(csv.header("Content-Disposition"), "attachment; filename=\"journal.csv\"");
    // Row limits: default, given, clamped, nonsense.
    const std::pair<std::string, std::string> limits[] = { { "", "journal 100" }, { "20", "journal 20" }, { "99999", "journal 1000" }, { "x", "journal 100" } };
    for (const auto& [query, body] : limits)
        EXPECT_EQ(m_site.handle({ "GET", "/api/journal", query, cookie, "10.0.0.7", {} }, kStart).body, body) << query;
}

TEST_F(Site, ALoginSetsAStrictHttpOnlyCookieThatEndsAtLogoutOrAfterTwelveHours)
{
    WebResponse r = log_in(kPassword);
    EXPECT_EQ(r.status, 303);
    EXPECT_EQ(r.header("Location"), "/");
    const std::string set = r.header("Set-Cookie");
    EXPECT_EQ(set.substr(set.find(';')), "; Path=/; Max-Age=43200; HttpOnly; SameSite=Strict") << "no Secure over plain HTTP";
    const std::string cookie = set.substr(0, set.find(';'));

    EXPECT_EQ(get("/api/status", cookie, kStart + 12 * 3600 - 1).status, 200);
    EXPECT_EQ(get("/api/status", cookie, kStart + 12 * 3600).status, 401);

    const std::string other = session();
    WebResponse out = send("POST", "/logout", "theme=dark; " + other);
    EXPECT_EQ(out.status, 303);
    EXPECT_NE(out.header("Set-Cookie").find("halcyr_session=; Path=/; Max-Age=0"), std::string::npos);
    EXPECT_EQ(get("/api/status", other).status, 401);
    EXPECT_EQ(get("/api/status", "halcyr_session=made-up").status, 401);
}

class SecureSite : public Site {
protected:
    SecureSite() : Site(true) { }
};

TEST_F(SecureSite, TheCookieIsSecureUnderHttps)
{
    const std::string set = log_in(kPassword).header("Set-Cookie");
    EXPECT_NE(set.find("; Secure"), std::string::npos) << set;
}

TEST_F(Site, EveryLoginThatReachesTheSiteIsChecked)
{
    // Pacing the checks is the server's (LoginGate): the site never turns
    // the right password away, however many wrong ones came before.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(log_in("wrong", kStart + i).status, 401) << i;
    EXPECT_EQ(log_in("", kStart + 9).status, 401) << "an empty password is wrong without a check";
    EXPECT_EQ(m_checks, 8);
    EXPECT_EQ(log_in(kPassword, kStart + 10).status, 303);
}

TEST(SessionBook, AFullBookEndsTheSessionClosestToItsEnd)
{
    SessionBook book(counting_tokens());
    const std::string first = book.open(0);
    for (std::size_t i = 1; i < SessionBook::kMaxSessions; ++i)
        book.open(static_cast<std::int64_t>(i));
    EXPECT_TRUE(book.valid(first, 100));
    const std::string latest = book.open(200);
    EXPECT_FALSE(book.valid(first, 200));
    EXPECT_TRUE(book.valid(latest, 200));
    EXPECT_EQ(book.size(), SessionBook::kMaxSessions);
}

TEST(CookieValue, FindsTheNamedCookieOnly)
{
    struct Case {
        const char* header;
        const char* value;
    };
    const Case cases[] = {
        { "halcyr_session=abc", "abc" },
        { "theme=dark; halcyr_session=abc; x=1", "abc" },
        { "xhalcyr_session=abc", "" },
        { "halcyr_session_old=abc", "" },
        { "halcyr_session=", "" },
        { "", "" },
        { ";;;", "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(cookie_value(c.header, "halcyr_session"), c.value) << c.header;
}

}
}
