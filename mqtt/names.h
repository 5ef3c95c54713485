#pragma once

#include <optional>
#include <string>
#include <string_view>

// What names a panel's messages: the broker's address, the dryer's id and
// the topics under its prefix.
namespace halcyr::mqtt {

// A dryer id goes into topics and client ids: letters, digits, '-' and '_',
// 1 to 64 of them, so it never holds a level separator or a wildcard.
bool valid_dryer_id(std::string_view id);
// The topic prefix: levels of the same characters joined by '/'.
bool valid_prefix(std::string_view prefix);

// mqtt://HOST[:PORT] (port 1883) or mqtts://HOST[:PORT] (8883); HOST may be
// a name, an IPv4 address or an IPv6 address in brackets.
struct BrokerUrl {
    bool tls = false;
    std::string host;
    int port = 1883;
    bool operator==(const BrokerUrl&) const = default;
};
std::optional<BrokerUrl> parse_broker_url(std::string_view url);

class Topics {
public:
    Topics(std::string prefix, std::string dryer_id);

    std::string online() const { return m_base + "online"; }
    std::string status() const { return m_base + "status"; }
    std::string warning() const { return m_base + "warning"; }
    std::string journal() const { return m_base + "journal"; }
    const std::string& dryer_id() const { return m_id; }

private:
    std::string m_id;
    std::string m_base; // "halcyr/dryer-1/"
};

}
