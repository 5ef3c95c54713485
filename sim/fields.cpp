/*
 * Turns command text into image access. split_words breaks a line into words. resolve_target maps
 * a field name, a name[index] or a raw byte offset to a FieldTarget. parse_value reads a value
 * within that target's encoding range. read_target and write_target go through the link entry
 * codec, or touch one byte for a raw offset. The target is resolved first, because parse_value
 * takes its range and label from it.
 */
#include "sim/fields.h"

#include <charconv>
#include <cmath>

namespace halcyr::sim {

using link::Encoding;

// Inclusive limits per encoding. MinSec holds seconds up to 255:59, which is 255 * 60 + 59 =
// 15359.
ValueRange value_range(const link::Field& field)
{
    switch (field.encoding) {
    case Encoding::U8:
    case Encoding::Bits:
    case Encoding::Raw:
        return { 0, 0xFF };
    case Encoding::LE16:
    case Encoding::BE16:
        return { 0, 0xFFFF };
    case Encoding::LE16Signed:
    case Encoding::BE16Signed:
        return { -32768, 32767 };
    case Encoding::LE32:
        return { 0, 0xFFFFFFFFLL };
    case Encoding::MinSec:
        return { 0, 255 * 60 + 59 };
    }
    return { 0, 0 };
}

std::vector<std::string_view> split_words(std::string_view line)
{
    // Carriage return counts as blank so CRLF lines lose their trailing \r. Runs of blanks yield
    // no empty words, and the views point into line, so line must outlive them.
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && blank(line[i]))
            ++i;
        std::size_t start = i;
        while (i < line.size() && !blank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::optional<std::int64_t> parse_integer(std::string_view text)
{
    // from_chars takes a leading '-' but not '+', so one '+' is stripped first. Empty text,
    // trailing characters ("12x") or a value beyond int64 give nullopt.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Accepts only digits with at most one '.' and no sign. At least one digit is needed overall and
// no more than nine before the point: "5." and ".5" pass, while "." and "-1" fail.
std::optional<double> parse_decimal(std::string_view text)
{
    // from_chars for double would also take "inf", "1e9" and hex floats.
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        ++i;
    std::size_t whole = i;
    std::size_t fraction = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            ++i;
            ++fraction;
        }
    }
    if (i != text.size() || whole + fraction == 0 || whole > 9)
        return std::nullopt;
    double value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

namespace {

std::string quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Per-fan-heater arrays are written 1 to 6; other arrays run from 0, so a field with count 4 hints
// name[0]..name[3].
std::string entry_hint(const link::Field& f)
{
    std::string name(f.name);
    if (f.order == link::ArrayOrder::PerFanHeater)
        return name + "[1].." + name + "[6] (fan/heater 1 to 6)";
    return name + "[0].." + name + "[" + std::to_string(f.count - 1) + "]";
}

}

// A leading digit means a raw image offset with no field. Otherwise the text is a name with an
// optional [index]: array fields need the index, and single fields refuse one.
std::optional<FieldTarget> resolve_target(std::string_view field_text, std::string* error)
{
    if (field_text.empty()) {
        *error = "missing field";
        return std::nullopt;
    }
    if (field_text[0] >= '0' && field_text[0] <= '9') {
        auto at = parse_integer(field_text);
        if (!at || *at < 0 || *at >= static_cast<std::int64_t>(link::kImageSize)) {
            *error = "offset " + quoted(field_text) + " is not 0..299";
            return std::nullopt;
        }
        return FieldTarget { nullptr, static_cast<std::size_t>(*at), std::string(field_text) };
    }

    std::string_view name = field_text;
    std::optional<std::int64_t> index;
    if (auto open = field_text.find('['); open != std::string_view::npos) {
        if (field_text.back() != ']') {
            *error = "bad field " + quoted(field_text);
            return std::nullopt;
        }
        name = field_text.substr(0, open);
        index = parse_integer(field_text.substr(open + 1, field_text.size() - open - 2));
        if (!index) {
            *error = "bad index in " + quoted(field_text);
            return std::nullopt;
        }
    }
    const link::Field* f = link::find_field(name);
    if (!f) {
        *error = "unknown field " + quoted(name);
        return std::nullopt;
    }
    bool array = f->order != link::ArrayOrder::Single;
    if (array && !index) {
        *error = quoted(name) + " has " + std::to_string(f->count) + " entries: use " + entry_hint(*f);
        return std::nullopt;
    }
    if (!array && index) {
        *error = quoted(name) + " is not an array";
        return std::nullopt;
    }
    std::optional<std::size_t> at;
    // An index outside 0..2 * kMaxFanHeaters is refused before entry_offset is asked; entry_offset
    // then decides whether that entry exists in the field. A single field uses entry 0.
    if (!index || (*index >= 0 && *index <= link::kMaxFanHeaters * 2))
        at = link::entry_offset(*f, index ? static_cast<int>(*index) : 0);
    if (!at) {
        *error = "no entry " + std::to_string(*index) + " in " + quoted(name) + ": use " + entry_hint(*f);
        return std::nullopt;
    }
    return FieldTarget { f, *at, std::string(field_text) };
}

// Takes hex ("0x1F"), M:SS for MinSec fields only, or a decimal integer; a raw offset is limited
// to 0..255. "0x" alone is too short for the hex branch and fails as a bad value.
std::optional<std::int64_t> parse_value(std::string_view text, const FieldTarget& target, std::string* error)
{
    ValueRange range = target.field ? value_range(*target.field) : ValueRange { 0, 0xFF };
    std::optional<std::int64_t> value;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::int64_t v = 0;
        auto [end, ec] = std::from_chars(text.data() + 2, text.data() + text.size(), v, 16);
        if (ec == std::errc {} && end == text.data() + text.size())
            value = v;
    } else if (auto colon = text.find(':'); colon != std::string_view::npos) {
        if (!target.field || target.field->encoding != Encoding::MinSec) {
            *error = target.label + " takes no minutes:seconds value";
            return std::nullopt;
        }
        auto minutes = parse_integer(text.substr(0, colon));
        auto seconds = parse_integer(text.substr(colon + 1));
        // Exactly two digits must follow the colon, so "3:05" gives 185 while "3:5" is refused.
        if (!minutes || !seconds || *minutes < 0 || *seconds < 0 || *seconds > 59 || text.size() - colon != 3) {
            *error = "bad minutes:seconds value " + quoted(text) + " (use M:SS)";
            return std::nullopt;
        }
        // Checked before multiplying: a huge minute count would overflow.
        if (*minutes > range.max / 60) {
            *error = "value " + std::string(text) + " out of range for " + target.label + " (0:00.." + std::to_string(range.max / 60)
                + ":" + std::to_string(range.max % 60) + ")";
            return std::nullopt;
        }
        value = *minutes * 60 + *seconds;
    } else {
        value = parse_integer(text);
    }
    if (!value) {
        *error = "bad value " + quoted(text);
        return std::nullopt;
    }
    if (*value < range.min || *value > range.max) {
        *error = "value " + std::string(text) + " out of range for " + target.label + " (" + std::to_string(range.min) + ".."
            + std::to_string(range.max) + ")";
        return std::nullopt;
    }
    return value;
}

std::int64_t read_target(const link::ImageBytes& image, const FieldTarget& target)
{
    // A raw offset reads or writes one byte; parse_value has already held its value to 0..255.
    if (!target.field)
        return image[target.at];
    return link::read_entry(image, *target.field, target.at);
}

void write_target(link::ImageBytes& image, const FieldTarget& target, std::int64_t value)
{
    if (!target.field) {
        image[target.at] = static_cast<std::uint8_t>(value);
        return;
    }
    link::write_entry(image, *target.field, target.at, value);
}

}
