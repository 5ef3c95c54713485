#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace halcyr::mqtt {

// One JSON object built member by member, in the order given.
class JsonObject {
public:
    JsonObject& text(std::string_view key, std::string_view value);
    JsonObject& number(std::string_view key, std::int64_t value);
    // A fixed-point value as a JSON number: tenths 155 -> 15.5, hundredths 5 -> 0.05.
    JsonObject& tenths(std::string_view key, std::int64_t value) { return fixed(key, value, 1); }
    JsonObject& hundredths(std::string_view key, std::int64_t value) { return fixed(key, value, 2); }
    JsonObject& boolean(std::string_view key, bool value);
    JsonObject& null(std::string_view key);
    // A value that is already JSON (an object or an array).
    JsonObject& raw(std::string_view key, std::string_view json);

    std::string str() const { return (m_body.empty() ? std::string("{") : m_body) + "}"; }

private:
    JsonObject& fixed(std::string_view key, std::int64_t value, int decimals);
    void key(std::string_view name);
    std::string m_body;
};

}
