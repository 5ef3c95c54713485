/*
 * Checks the names that go into a panel's MQTT traffic and splits a broker URL into TLS flag, host
 * and port. Dryer ids and every prefix level share the one character rule of name_char, and a
 * broker host allows the same characters plus '.' and ':'. Topics joins prefix and id once into a
 * base that each topic getter appends its last level to.
 */
#include "mqtt/names.h"

#include <charconv>

namespace halcyr::mqtt {

namespace {

bool name_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}

bool valid_dryer_id(std::string_view id)
{
    if (id.empty() || id.size() > 64)
        return false;
    for (char c : id)
        if (!name_char(c))
            return false;
    return true;
}

bool valid_prefix(std::string_view prefix)
{
    if (prefix.empty() || prefix.size() > 128)
        return false;
    // Each level between slashes must pass as a dryer id, so a leading, trailing or doubled '/'
    // fails on an empty level: for "a//b" the second level starts at 2, finds '/' at 2 and is "".
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = prefix.find('/', start);
        const std::string_view level = prefix.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        if (!valid_dryer_id(level))
            return false;
        if (slash == std::string_view::npos)
            return true;
        start = slash + 1;
    }
}

std::optional<BrokerUrl> parse_broker_url(std::string_view url)
{
    BrokerUrl out;
    if (url.starts_with("mqtt://")) {
        url.remove_prefix(7);
    } else if (url.starts_with("mqtts://")) {
        url.remove_prefix(8);
        out.tls = true;
        out.port = 8883;
    } else {
        return std::nullopt;
    }
    if (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    std::string_view port;
    if (url.starts_with("[")) {
        const std::size_t close = url.find(']');
        // close == 1 means empty brackets, "[]".
        if (close == std::string_view::npos || close == 1)
            return std::nullopt;
        out.host = std::string(url.substr(1, close - 1));
        const std::string_view rest = url.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return std::nullopt;
            port = rest.substr(1);
            if (port.empty())
                return std::nullopt;
        }
    } else {
        // Without brackets the first ':' splits host from port, so "a:b:c" gives port "b:c", which
        // from_chars rejects as not a number.
        const std::size_t colon = url.find(':');
        out.host = std::string(url.substr(0, colon));
        if (colon != std::string_view::npos) {
            port = url.substr(colon + 1);
            if (port.empty())
                return std::nullopt;
        }
    }
    if (out.host.empty() || out.host.size() > 253)
        return std::nullopt;
    for (char c : out.host)
        if (!(name_char(c) || c == '.' || c == ':'))
            return std::nullopt;
    if (!port.empty()) {
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // end must reach the port's last character, so "80x" fails, and so do 0 and anything above
        // 65535.
        if (ec != std::errc {} || end != port.data() + port.size() || value < 1 || value > 65535)
            return std::nullopt;
        out.port = value;
    }
    return out;
}

Topics::Topics(std::string prefix, std::string dryer_id)
    : m_id(std::move(dryer_id))
    , m_base(std::move(prefix) + "/" + m_id + "/")
{
}

}
