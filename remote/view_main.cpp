// halcyr-remote-view: the remote view's web server, a process of its own
// beside the panel, which starts it with one end of a socket pair as
// descriptor 3 (see feed.h). Whatever a web client does to it, the panel's
// descriptors, memory, locks and threads are not its own: the panel sees at
// most a feed that stops reading, and starts the view again.

#include "remote/feed_content.h"
#include "remote/password_store.h"
#include "remote/remote_site.h"
#include "remote/web_server.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

using namespace halcyr::remote;

namespace {

constexpr int kFeedFd = 3;
// The view's own limits, whatever the panel was allowed: its connections
// and threads fit well within them, and a fault ends the view, not the panel.
constexpr rlim_t kMostDescriptors = 256;
constexpr rlim_t kMostAddressSpace = 768ull * 1024 * 1024;
constexpr std::size_t kLongestPem = 64 * 1024;

const char* kUsage = "usage: halcyr-remote-view --root DIR --listen ADDRESS:PORT [--cert FILE --key FILE] [--name NAME ...]\n"
                     "Started by HalcyrDryer --web; not meant to be run by hand.\n";

bool read_small_file(const std::string& file, std::string& out, std::string& why)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        why = "cannot read " + file + ": " + std::strerror(errno);
        return false;
    }
    out.assign(kLongestPem + 1, '\0');
    std::size_t have = 0;
    ssize_t n = 0;
    while (have < out.size() && (n = ::read(fd, out.data() + have, out.size() - have)) > 0)
        have += static_cast<std::size_t>(n);
    ::close(fd);
    if (n < 0 || have > kLongestPem) {
        why = file + " cannot be read or is too large for a PEM file";
        return false;
    }
    out.resize(have);
    return true;
}

void limit(int resource, rlim_t most)
{
    rlimit now {};
    if (::getrlimit(resource, &now) == 0 && (now.rlim_cur == RLIM_INFINITY || now.rlim_cur > most)) {
        now.rlim_cur = most;
        if (now.rlim_max != RLIM_INFINITY && now.rlim_max < most)
            now.rlim_cur = now.rlim_max;
        ::setrlimit(resource, &now);
    }
}

}

int main(int argc, char** argv)
{
    // Nothing of the panel's but the feed: no descriptor it holds stays open here.
    ::close_range(kFeedFd + 1, ~0U, 0);
    ::fcntl(kFeedFd, F_SETFD, FD_CLOEXEC);
    ::signal(SIGPIPE, SIG_IGN);
    // Few arenas: every one reserves address space, and the view counts it.
    ::mallopt(M_ARENA_MAX, 2);
    limit(RLIMIT_NOFILE, kMostDescriptors);
    // AddressSanitizer has reserved terabytes for its shadow by now: a build
    // checked with it goes without the address-space limit.
#ifndef __SANITIZE_ADDRESS__
    limit(RLIMIT_AS, kMostAddressSpace);
#endif

    std::string root, listen_at, cert_file, key_file;
    std::vector<std::string> own_names;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        if (name == "--name") {
            own_names.emplace_back(argv[i + 1]);
            continue;
        }
        (name == "--root" ? root : name == "--listen" ? listen_at : name == "--cert" ? cert_file : name == "--key" ? key_file : root) = argv[i + 1];
        if (name != "--root" && name != "--listen" && name != "--cert" && name != "--key") {
            std::fputs(kUsage, stderr);
            return 2;
        }
    }
    const std::size_t colon = listen_at.rfind(':');
    if (root.empty() || colon == std::string::npos || argc % 2 == 0 || ::fcntl(kFeedFd, F_GETFD) < 0) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    SiteLock lock;
    FeedContent content(kFeedFd, lock);
    auto fail = [&](const std::string& why) {
        content.send("failed", why);
        return 1;
    };

    WebServer::Listen listen;
    listen.address = listen_at.substr(0, colon);
    if (listen.address.size() > 2 && listen.address.front() == '[' && listen.address.back() == ']')
        listen.address = listen.address.substr(1, listen.address.size() - 2);
    listen.port = static_cast<unsigned>(std::strtoul(listen_at.c_str() + colon + 1, nullptr, 10));
    std::string why;
    if (!cert_file.empty() || !key_file.empty()) {
        if (!read_small_file(cert_file, listen.cert_pem, why) || !read_small_file(key_file, listen.key_pem, why))
            return fail(why);
    }
    if (!init_crypto())
        return fail("libsodium cannot start");
    PasswordStore password(root);
    if (!password.ready(why))
        return fail(why + "; set one with HalcyrDryer --set-web-password --root " + root);

    // The Argon2id check runs without the site's lock; the gate lets few run at once.
    // Every session ends when the stored password changes, seen at the next request.
    RemoteSite site([&](const std::string& p) { return lock.released([&] { return password.check(p); }); }, content,
        !listen.cert_pem.empty(), [] { return random_hex(32); }, own_names, [&] { return password.stamp(); });
    LoginGate gate([] { return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count(); });
    WebServer server(site, lock, gate, WebServer::Limits {});
    if (!server.start(listen, why))
        return fail(why);
    content.send("listening", std::to_string(server.port()));

    // Until the panel closes the feed (it stops, or starts the view anew).
    content.read_until_closed();
    server.stop();
    return 0;
}
