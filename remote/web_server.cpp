/*
 * Serves the remote view's site over HTTP or HTTPS with libmicrohttpd, one thread per connection,
 * passing each whole request to the site's handle under the site lock. A watchdog thread shuts
 * connections whose request head or body is late: connection_started sets a head deadline, answer
 * moves it to a body deadline once the head is in and clears it while answering, and request_done
 * sets a head deadline for the next request. Password posts to /login first queue in LoginGate,
 * which waits on LoginSchedule and reports each outcome back. libmicrohttpd's own messages go
 * through mhd_log, which folds repeats.
 */
#include "remote/web_server.h"

#include <microhttpd.h>

#include <algorithm>
#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <ctime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace halcyr::remote {

namespace {

using Clock = std::chrono::steady_clock;

// The current UTC time to the second, in the ISO 8601 form with a trailing Z, for log lines.
std::string utc_now()
{
    const std::time_t t = std::time(nullptr);
    std::tm tm {};
    ::gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &tm);
    return text;
}

// The client's address; an IPv4 client on an IPv6 socket counts as IPv4.
std::string address_text(const sockaddr* address)
{
    // "?" stays when the address is null or of another family.
    char text[INET6_ADDRSTRLEN] = "?";
    if (!address)
        return text;
    if (address->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    } else if (address->sa_family == AF_INET6) {
        const in6_addr& a = reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr;
        // An IPv4-mapped address keeps the IPv4 address in its last four bytes.
        if (IN6_IS_ADDR_V4MAPPED(&a))
            ::inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
        else
            ::inet_ntop(AF_INET6, &a, text, sizeof text);
    }
    return text;
}

// The address and port of this end of the connection: which of the
// machine's addresses the client reached (the view may listen on all).
void local_end(MHD_Connection* connection, std::string& address, unsigned& port)
{
    // On any failure address and port are left as the caller set them.
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    sockaddr_storage local {};
    socklen_t size = sizeof local;
    if (!info || ::getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return;
    address = address_text(reinterpret_cast<const sockaddr*>(&local));
    if (local.ss_family == AF_INET)
        port = ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
    else if (local.ss_family == AF_INET6)
        port = ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
}

// One field of an application/x-www-form-urlencoded body.
std::string form_field(const std::string& body, std::string_view name)
{
    std::size_t at = 0;
    // Walks the pairs split by '&' and returns the first whose key matches exactly, with '+'
    // turned to space and percent escapes undone: body "user=a&password=x+y%21" gives "x y!" for
    // "password". A missing field gives an empty string; at passes body.size() after the last
    // pair.
    while (at <= body.size()) {
        std::size_t end = body.find('&', at);
        if (end == std::string::npos)
            end = body.size();
        const std::string_view pair(body.data() + at, end - at);
        // The size test keeps the '=' index in range; "password=" is 9 bytes against 8 and yields
        // an empty value.
        if (pair.size() > name.size() && pair.substr(0, name.size()) == name && pair[name.size()] == '=') {
            std::string value(pair.substr(name.size() + 1));
            std::replace(value.begin(), value.end(), '+', ' ');
            // MHD_http_unescape decodes in place and returns the new length.
            value.resize(MHD_http_unescape(value.data()));
            return value;
        }
        at = end + 1;
    }
    return {};
}

// A missing value and an empty one both come back empty.
std::string connection_value(MHD_Connection* connection, MHD_ValueKind kind, const char* name)
{
    const char* value = MHD_lookup_connection_value(connection, kind, name);
    return value ? value : "";
}

// Moves the body to the heap, where libmicrohttpd frees it through the callback once the response
// is done; destroying the response after queueing drops only this function's reference.
MHD_Result send_response(MHD_Connection* connection, WebResponse&& r)
{
    auto* body = new std::string(std::move(r.body));
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(body->size(), body->data(),
        [](void* cls) { delete static_cast<std::string*>(cls); }, body);
    if (!response) {
        delete body;
        return MHD_NO;
    }
    if (!r.content_type.empty())
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, r.content_type.c_str());
    for (const auto& [name, value] : r.headers)
        MHD_add_response_header(response, name.c_str(), value.c_str());
    const MHD_Result queued = MHD_queue_response(connection, static_cast<unsigned>(r.status), response);
    MHD_destroy_response(response);
    return queued;
}

// Short plain-text answers that are not cached and ask the client to close the connection.
WebResponse refusal(int status, std::string text)
{
    WebResponse r;
    r.status = status;
    r.content_type = "text/plain; charset=utf-8";
    r.body = std::move(text) + "\n";
    r.headers.emplace_back("Cache-Control", "no-store");
    r.headers.emplace_back("Connection", "close");
    return r;
}

// libmicrohttpd's own complaints (a connection limit reached, a request
// too large), each kind at most once in ten seconds.
void mhd_log(void*, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::string line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    static std::mutex s_mutex;
    static std::map<std::string, std::pair<Clock::time_point, int>> s_seen;
    std::lock_guard lock(s_mutex);
    // Messages group by their first 40 characters, so ones that differ only further on count as
    // one kind.
    const std::string key = line.substr(0, 40);
    auto [it, fresh] = s_seen.try_emplace(key, Clock::now(), 0);
    // Within 10 s of the last printed line of its kind, a message is only counted.
    if (!fresh && Clock::now() - it->second.first < std::chrono::seconds(10)) {
        ++it->second.second;
        return;
    }
    // The count of messages held back goes out with the next line of that kind.
    const int more = it->second.second;
    it->second = { Clock::now(), 0 };
    // Past 64 kinds the map is emptied, dropping their counts, so it stays small.
    if (s_seen.size() > 64)
        s_seen.clear();
    log_line(line + (more > 0 ? " (and " + std::to_string(more) + " more like it)" : ""));
}

}

// Writes one line to standard error, stamped with the UTC time.
void log_line(const std::string& text) { std::fprintf(stderr, "remote view: %s %s\n", utc_now().c_str(), text.c_str()); }

LoginGate::LoginGate(std::function<LoginSchedule::Ms()> now)
    : m_now(std::move(now))
{
}

// Blocks the connection's thread until the schedule lets its ticket go. Empty when the schedule
// refuses on arrival or later, or when kMostWait passes, in which case the ticket is given up.
// Arrival refusals are logged at most once per 10 s, with a count.
std::optional<std::uint64_t> LoginGate::enter(const std::string& address)
{
    std::unique_lock lock(m_mutex);
    const std::optional<std::uint64_t> ticket = m_schedule.arrive(address, m_now());
    if (!ticket) {
        // Once per burst: a flood would fill the log.
        ++m_refused;
        if (Clock::now() - m_refused_noted_at >= std::chrono::seconds(10)) {
            log_line("too many logins waiting: refused " + std::to_string(m_refused) + ", the last from " + address);
            m_refused = 0;
            m_refused_noted_at = Clock::now();
        }
        return std::nullopt;
    }
    const auto give_up_at = Clock::now() + kMostWait;
    for (;;) {
        const LoginSchedule::Ms now = m_now();
        const std::size_t waited = m_schedule.waiting();
        const LoginSchedule::Turn turn = m_schedule.may_start(*ticket, now);
        // may_start can change how many wait; a change may let others go.
        if (m_schedule.waiting() != waited)
            m_changed.notify_all(); // this look may have let others in: they go now
        if (turn == LoginSchedule::Turn::Go)
            return ticket;
        if (turn == LoginSchedule::Turn::Refused)
            return std::nullopt;
        if (Clock::now() >= give_up_at) {
            m_schedule.give_up(*ticket);
            m_changed.notify_all();
            return std::nullopt;
        }
        // Sleeps until the schedule's next look or the give-up time, whichever comes first, at
        // least 1 ms; a look kMostWait or more away leaves give_up_at alone. A look 300 ms ahead
        // with 20 s left sleeps 300 ms, unless leave or another look notifies first.
        const LoginSchedule::Ms look = m_schedule.next_look(now);
        auto until = give_up_at;
        if (look - now < std::chrono::duration_cast<std::chrono::milliseconds>(kMostWait).count())
            until = std::min(until, Clock::now() + std::chrono::milliseconds(std::max<LoginSchedule::Ms>(look - now, 1)));
        m_changed.wait_until(lock, until);
    }
}

// Reports the outcome to the schedule, logs what the notice asks for, and wakes every waiting
// login to look again.
void LoginGate::leave(std::uint64_t ticket, const std::string& address, LoginSchedule::Outcome outcome)
{
    std::lock_guard lock(m_mutex);
    const LoginSchedule::Ms now = m_now();
    const LoginSchedule::Notice notice = m_schedule.finish(ticket, outcome, now);
    if (notice.wrong_to_log > 0)
        log_line(std::to_string(notice.wrong_to_log) + (notice.wrong_to_log == 1 ? " wrong password" : " wrong passwords") + " from " + address);
    if (notice.address_limit_reached)
        log_line("login checks for " + address + " slowed to one per " + std::to_string(LoginSchedule::kMostAddressDelay / 1000) + " s after "
            + std::to_string(m_schedule.failures(address, now)) + " wrong passwords");
    if (notice.limit_in_all_reached)
        log_line("wrong passwords from many addresses: every login check waits " + std::to_string(LoginSchedule::kMostDelayInAll) + " ms");
    m_changed.notify_all();
}

// Shared between the connection map and the watchdog. An empty deadline sets no limit; shut keeps
// a socket from being shut twice.
struct WebServer::Watched {
    int fd = -1;
    std::optional<Clock::time_point> deadline;
    bool shut = false;
};

// Collects a request's body; it lives in *state from answer's first call until request_done.
struct WebServer::Request {
    std::string body;
    bool too_large = false;
};

WebServer::WebServer(RemoteSite& site, SiteLock& lock, LoginGate& gate, Limits limits)
    : m_site(site)
    , m_lock(lock)
    , m_gate(gate)
    , m_limits(limits)
{
}

WebServer::~WebServer() { stop(); }

// Parses listen.address as IPv4, then IPv6, and refuses anything else. HTTPS is used when either
// PEM is given. On success the bound port, which libmicrohttpd reports when 0 asked for any free
// one, goes to m_port and the watchdog starts.
bool WebServer::start(const Listen& listen, std::string& error)
{
    sockaddr_storage address {};
    socklen_t address_size = 0;
    // With a thread per connection, a request waiting in the login gate blocks only its own
    // connection.
    unsigned flags = MHD_USE_THREAD_PER_CONNECTION | MHD_USE_POLL_INTERNAL_THREAD | MHD_USE_ERROR_LOG;
    if (auto* v4 = reinterpret_cast<sockaddr_in*>(&address); ::inet_pton(AF_INET, listen.address.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<std::uint16_t>(listen.port));
        address_size = sizeof(sockaddr_in);
    } else if (auto* v6 = reinterpret_cast<sockaddr_in6*>(&address); ::inet_pton(AF_INET6, listen.address.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<std::uint16_t>(listen.port));
        address_size = sizeof(sockaddr_in6);
        flags |= MHD_USE_IPv6;
    } else {
        error = "\"" + listen.address + "\" is not an IP address";
        return false;
    }
    (void)address_size;
    const bool https = !listen.cert_pem.empty() || !listen.key_pem.empty();
    if (https)
        flags |= MHD_USE_TLS;

    // Capture-free lambdas convert to the plain function pointers libmicrohttpd takes, with this
    // as their cls.
    auto access = [](void* cls, MHD_Connection* c, const char* url, const char* method, const char*, const char* upload, std::size_t* upload_size,
                      void** state) {
        return static_cast<MHD_Result>(static_cast<WebServer*>(cls)->answer(c, url, method, upload, upload_size, state));
    };
    auto completed = [](void* cls, MHD_Connection* c, void** state, MHD_RequestTerminationCode) { static_cast<WebServer*>(cls)->request_done(c, state); };
    auto notify = [](void* cls, MHD_Connection* c, void** socket_state, MHD_ConnectionNotificationCode code) {
        auto* self = static_cast<WebServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_STARTED)
            self->connection_started(c, socket_state);
        else
            self->connection_closed(socket_state);
    };
    MHD_AccessHandlerCallback access_fn = access;
    MHD_RequestCompletedCallback completed_fn = completed;
    MHD_NotifyConnectionCallback notify_fn = notify;
    MHD_LogCallback log_fn = mhd_log;

    // The priority string allows TLS 1.2 and 1.3 only.
    MHD_OptionItem tls[] = {
        { MHD_OPTION_HTTPS_MEM_CERT, 0, const_cast<char*>(listen.cert_pem.c_str()) },
        { MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(listen.key_pem.c_str()) },
        { MHD_OPTION_HTTPS_PRIORITIES, 0, const_cast<char*>("NORMAL:-VERS-ALL:+VERS-TLS1.3:+VERS-TLS1.2") },
        { MHD_OPTION_END, 0, nullptr },
    };
    MHD_OptionItem none[] = { { MHD_OPTION_END, 0, nullptr } };

    m_daemon = MHD_start_daemon(flags, static_cast<std::uint16_t>(listen.port), nullptr, nullptr, access_fn, this,
        MHD_OPTION_EXTERNAL_LOGGER, log_fn, nullptr,
        MHD_OPTION_SOCK_ADDR, reinterpret_cast<sockaddr*>(&address),
        MHD_OPTION_LISTENING_ADDRESS_REUSE, 1u,
        MHD_OPTION_CONNECTION_LIMIT, m_limits.most_connections,
        MHD_OPTION_PER_IP_CONNECTION_LIMIT, m_limits.most_per_address,
        MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(m_limits.idle.count()),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, m_limits.connection_memory,
        MHD_OPTION_THREAD_STACK_SIZE, static_cast<std::size_t>(256 * 1024),
        MHD_OPTION_NOTIFY_COMPLETED, completed_fn, this,
        MHD_OPTION_NOTIFY_CONNECTION, notify_fn, this,
        MHD_OPTION_ARRAY, https ? tls : none,
        MHD_OPTION_END);
    if (!m_daemon) {
        error = "cannot listen on " + listen.address + " port " + std::to_string(listen.port)
            + (https ? " (or the certificate and key do not go together)" : "");
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    m_port = info ? info->port : listen.port;
    m_stopping = false;
    m_watchdog = std::thread([this] { watch_deadlines(); });
    return true;
}

// The watchdog is stopped and joined before the daemon; a second call finds m_daemon null and
// returns.
void WebServer::stop()
{
    if (!m_daemon)
        return;
    {
        std::lock_guard lock(m_watch_mutex);
        m_stopping = true;
    }
    m_watch_stop.notify_all();
    if (m_watchdog.joinable())
        m_watchdog.join();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
}

// Keyed by the connection pointer, which also goes into socket_state for connection_closed; the
// head deadline runs from the first moment.
void WebServer::connection_started(MHD_Connection* connection, void** socket_state)
{
    auto watched = std::make_shared<Watched>();
    if (const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD))
        watched->fd = info->connect_fd;
    watched->deadline = Clock::now() + m_limits.headers;
    std::lock_guard lock(m_watch_mutex);
    m_watched[connection] = watched;
    *socket_state = connection;
}

void WebServer::connection_closed(void** socket_state)
{
    // Called before the socket is closed: the watchdog never shuts a
    // descriptor that another connection has taken over.
    std::lock_guard lock(m_watch_mutex);
    m_watched.erase(static_cast<MHD_Connection*>(*socket_state));
}

// Does nothing for a connection no longer in the map.
void WebServer::set_deadline(MHD_Connection* connection, std::optional<Clock::time_point> when)
{
    std::lock_guard lock(m_watch_mutex);
    if (auto it = m_watched.find(connection); it != m_watched.end())
        it->second->deadline = when;
}

// Deletes the request's state whatever ended it.
void WebServer::request_done(MHD_Connection* connection, void** state)
{
    delete static_cast<Request*>(*state);
    *state = nullptr;
    // The next request's head must come within its time again.
    set_deadline(connection, Clock::now() + m_limits.headers);
}

// Every 250 ms, or when woken by stop, shuts the socket of each connection past its deadline;
// shutdown, not close, leaves the descriptor to libmicrohttpd. noted_at starts 10 s back so the
// first shut is logged at once; later counts at most once per 10 s.
void WebServer::watch_deadlines()
{
    std::unique_lock lock(m_watch_mutex);
    int shut = 0;
    auto noted_at = Clock::now() - std::chrono::seconds(10);
    while (!m_stopping) {
        m_watch_stop.wait_for(lock, std::chrono::milliseconds(250));
        const auto now = Clock::now();
        for (auto& [connection, w] : m_watched) {
            if (!w->shut && w->deadline && *w->deadline < now && w->fd >= 0) {
                // The connection's own thread sees the end and closes it.
                ::shutdown(w->fd, SHUT_RDWR);
                w->shut = true;
                ++shut;
            }
        }
        if (shut > 0 && now - noted_at >= std::chrono::seconds(10)) {
            log_line("closed " + std::to_string(shut) + " connection(s) that sent no whole request within " + std::to_string(m_limits.headers.count()) + " s");
            shut = 0;
            noted_at = now;
        }
    }
}

// Called several times per request: first with the head, which creates the Request and checks
// Content-Length; then with each body chunk; then with upload_size 0 to answer.
int WebServer::answer(MHD_Connection* connection, const char* url, const char* method, const char* upload, std::size_t* upload_size, void** state)
{
    if (!*state) {
        // The request's head is in: its body must follow within its time.
        auto* request = new Request;
        *state = request;
        set_deadline(connection, Clock::now() + m_limits.body);
        const std::string length = connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
        std::size_t declared = 0;
        if (!length.empty()) {
            const auto [end, ec] = std::from_chars(length.data(), length.data() + length.size(), declared);
            // A length like "12abc", one past what size_t holds, or one above most_body gets 413
            // before any body is read; without the header the chunk check below holds the limit.
            if (ec != std::errc {} || end != length.data() + length.size() || declared > m_limits.most_body)
                return send_response(connection, refusal(413, "The request's body is too large"));
        }
        return MHD_YES;
    }
    auto* request = static_cast<Request*>(*state);
    if (*upload_size > 0) {
        if (request->body.size() + *upload_size > m_limits.most_body)
            return MHD_NO; // a chunked body past the limit: the connection ends here
        request->body.append(upload, *upload_size);
        *upload_size = 0;
        return MHD_YES;
    }

    // The whole request is in; answering may take a while (a password check waits its turn).
    set_deadline(connection, std::nullopt);
    WebRequest r;
    // HEAD is answered as GET: libmicrohttpd sends the head alone, with the
    // length of the body it leaves out.
    r.method = std::string_view(method) == MHD_HTTP_METHOD_HEAD ? MHD_HTTP_METHOD_GET : method;
    r.path = url;
    // Only the "limit" query argument is passed on.
    r.query = connection_value(connection, MHD_GET_ARGUMENT_KIND, "limit");
    r.cookies = connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_COOKIE);
    r.host = connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_HOST);
    r.origin = connection_value(connection, MHD_HEADER_KIND, "Origin");
    r.referer = connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_REFERER);
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
    r.address = address_text(info ? info->client_addr : nullptr);
    local_end(connection, r.local_address, r.local_port);
    const bool login = r.method == "POST" && r.path == "/login";
    if (login)
        r.password = form_field(request->body, "password");

    std::optional<std::uint64_t> ticket;
    if (login) {
        ticket = m_gate.enter(r.address);
        if (!ticket) {
            WebResponse busy = refusal(429, "Too many login attempts are waiting. Try again in a few seconds.");
            busy.headers.emplace_back("Retry-After", "5");
            return send_response(connection, std::move(busy));
        }
    }
    WebResponse response;
    {
        // The site lock lets one connection at a time into the site; its time in seconds comes
        // from the steady clock, not the wall clock.
        std::unique_lock lock = m_lock.hold();
        response = m_site.handle(r, std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch()).count());
    }
    if (ticket) {
        // 303 counts as a right password, 401 as a wrong one, anything else as not checked.
        const LoginSchedule::Outcome outcome = response.status == 303 ? LoginSchedule::Outcome::Right
            : response.status == 401                                   ? LoginSchedule::Outcome::Wrong
                                                                       : LoginSchedule::Outcome::NotChecked;
        m_gate.leave(*ticket, r.address, outcome);
        // The wait counted against the connection's idle time: start it afresh.
        MHD_set_connection_option(connection, MHD_CONNECTION_OPTION_TIMEOUT, static_cast<unsigned>(m_limits.idle.count()));
    }
    return send_response(connection, std::move(response));
}

}
