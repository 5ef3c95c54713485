// What a client sends the automation socket, cut into reads anywhere: the
// lines come out the same however the bytes were cut; every line gets one
// answer line, which begins "ok" or "error" (the calls stand in for what
// the widgets would answer); a line too long refuses the client exactly
// when one is; a call's words are as the line had them; a control id reads
// back the value it names; a quoted text unquotes to itself.
//
// Input: the sizes of the reads (one byte, repeated), then the bytes.
#include "fuzz_input.h"
#include "platform/automation_parse.h"

#include <charconv>
#include <climits>
#include <string>
#include <vector>

using namespace halcyr::platform;

namespace {

constexpr std::size_t kLongest = 64; // short, so that the fuzzer meets it

struct Heard {
    std::vector<std::string> lines;
    AutomationLines::Added last = AutomationLines::Added::Read;
};

Heard read_in_pieces(std::string_view bytes, std::size_t piece)
{
    AutomationLines reader(kLongest);
    Heard heard;
    for (std::size_t at = 0; at < bytes.size() && heard.last == AutomationLines::Added::Read; at += piece)
        heard.last = reader.add(bytes.substr(at, piece), [&](std::string_view line) {
            heard.lines.emplace_back(line);
            return true;
        });
    return heard;
}

std::string unquoted(std::string_view q)
{
    FUZZ_CHECK(q.size() >= 2 && q.front() == '"' && q.back() == '"');
    std::string out;
    for (std::size_t i = 1; i + 1 < q.size(); ++i) {
        FUZZ_CHECK(q[i] != '"' && q[i] != '\n' && q[i] != '\r' && q[i] != '\t');
        if (q[i] != '\\') {
            out += q[i];
            continue;
        }
        FUZZ_CHECK(i + 2 < q.size());
        const char e = q[++i];
        out += e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        FUZZ_CHECK(std::string_view("nrt\\\"").find(e) != std::string_view::npos);
    }
    return out;
}

void check_line(std::string_view line)
{
    FUZZ_CHECK(line.find('\n') == std::string_view::npos);
    const ParsedAutomationLine parsed = parse_automation_line(line);
    FUZZ_CHECK(parsed.call.has_value() == parsed.refusal.empty());
    const std::string answer = parsed.call ? "ok" : parsed.refusal;
    FUZZ_CHECK(answer.starts_with("ok") || answer.starts_with("error "));
    const std::string sent = automation_answer_line(answer);
    FUZZ_CHECK(sent.find('\n') == sent.size() - 1);
    if (!parsed.call) {
        const std::string_view unknown = "error unknown command ";
        if (parsed.refusal.starts_with(unknown))
            FUZZ_CHECK(unquoted(std::string_view(parsed.refusal).substr(unknown.size())) == line.substr(0, line.find(' ')));
        return;
    }
    const std::vector<std::string>& args = parsed.call->args;
    if (parsed.call->verb == AutomationVerb::Shot) {
        FUZZ_CHECK(args.size() == 1 && !args[0].empty() && line == "shot " + args[0]);
        return;
    }
    // The words, joined by one space each, are the line's own.
    std::string words;
    for (const std::string& a : args) {
        FUZZ_CHECK(!a.empty() && a.find(' ') == std::string::npos);
        words += a + ' ';
    }
    std::string squeezed;
    for (std::size_t at = line.find(' '); at != std::string_view::npos && at < line.size(); ++at)
        if (line[at] != ' ' || (!squeezed.empty() && squeezed.back() != ' '))
            squeezed += line[at];
    if (!squeezed.empty() && squeezed.back() != ' ')
        squeezed += ' ';
    FUZZ_CHECK(squeezed == words);

    for (const std::string& a : args) {
        const std::optional<int> id = parse_control_id(a);
        if (!id)
            continue;
        FUZZ_CHECK(*id > 0);
        const bool hex = a.size() > 2 && a[0] == '0' && (a[1] == 'x' || a[1] == 'X');
        unsigned long long value = 0;
        const auto [end, ec] = std::from_chars(a.data() + (hex ? 2 : 0), a.data() + a.size(), value, hex ? 16 : 10);
        FUZZ_CHECK(ec == std::errc() && end == a.data() + a.size() && value == static_cast<unsigned long long>(*id));
    }
}

}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::FuzzInput in(data, size);
    const std::size_t piece = in.byte() % 97 + 1;
    const std::string_view bytes = halcyr::fuzz::as_text(in.rest());

    const Heard whole = read_in_pieces(bytes, bytes.size() + 1);
    const Heard pieces = read_in_pieces(bytes, piece);
    FUZZ_CHECK(whole.last == pieces.last);
    FUZZ_CHECK(whole.lines == pieces.lines);

    // Too long exactly when some line, the unfinished last one too, is.
    bool too_long = false;
    for (std::size_t at = 0; at <= bytes.size() && !too_long;) {
        const std::size_t end = std::min(bytes.find('\n', at), bytes.size());
        too_long = end - at > kLongest;
        at = end + 1;
    }
    FUZZ_CHECK(too_long == (whole.last == AutomationLines::Added::TooLong));

    for (const std::string& line : whole.lines)
        check_line(line);

    // Any text quotes and unquotes to itself.
    const std::string quoted = automation_quoted(bytes);
    FUZZ_CHECK(unquoted(quoted) == bytes);
    return 0;
}
