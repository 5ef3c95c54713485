/*
 * Builds one JSON object as text, appending each member to m_body as it is added. key writes the
 * opening brace before the first member and a comma before each later one, then the quoted name
 * and a colon. str adds the closing brace, or gives "{}" when nothing was added.
 */
#include "mqtt/json.h"

#include "export/table_writer.h"

#include <charconv>
#include <cstdio>

namespace halcyr::mqtt {

using exporter::append_json_string;

void JsonObject::key(std::string_view name)
{
    m_body += m_body.empty() ? '{' : ',';
    append_json_string(m_body, name);
    m_body += ':';
}

JsonObject& JsonObject::text(std::string_view name, std::string_view value)
{
    key(name);
    append_json_string(m_body, value);
    return *this;
}

JsonObject& JsonObject::number(std::string_view name, std::int64_t value)
{
    key(name);
    char digits[24];
    m_body.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    return *this;
}

JsonObject& JsonObject::fixed(std::string_view name, std::int64_t value, int decimals)
{
    key(name);
    const std::int64_t scale = decimals == 1 ? 10 : 100;
    // Sign and magnitude are split so that the remainder prints unsigned and zero-padded to the
    // width in decimals: -5 in tenths gives "-0.5", and 5 in hundredths gives "0.05". Negating
    // through unsigned also covers the most negative int64.
    const std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char digits[32];
    const int n = std::snprintf(digits, sizeof digits, "%s%llu.%0*llu", value < 0 ? "-" : "", static_cast<unsigned long long>(magnitude / scale),
        decimals, static_cast<unsigned long long>(magnitude % scale));
    m_body.append(digits, static_cast<std::size_t>(n));
    return *this;
}

JsonObject& JsonObject::boolean(std::string_view name, bool value)
{
    key(name);
    m_body += value ? "true" : "false";
    return *this;
}

JsonObject& JsonObject::null(std::string_view name)
{
    key(name);
    m_body += "null";
    return *this;
}

JsonObject& JsonObject::raw(std::string_view name, std::string_view json)
{
    key(name);
    // The value goes in unchecked, so the caller must pass valid JSON.
    m_body += json;
    return *this;
}

}
