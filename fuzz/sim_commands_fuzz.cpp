// dryer-sim's control commands, one a line as they come from stdin or the
// control socket, with a poll from the panel after each: every command gets
// one line back that begins "ok" or "error", and the board keeps answering.
#include "fuzz_input.h"
#include "link/parameters.h"
#include "sim_on_the_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::FuzzInput in(data, size);
    halcyr::fuzz::SimOnTheLine line;
    while (!in.empty()) {
        if (auto reply = line.sim.execute(in.line(), line.now)) {
            FUZZ_CHECK(reply->starts_with("ok") || reply->starts_with("error"));
            FUZZ_CHECK(reply->find_first_of("\r\n") == std::string::npos);
        }
        if (line.sim.quit_requested())
            break;
        line.feed(halcyr::sim::Millis { 100 }, halcyr::link::kIdleFrame);
    }
    return 0;
}
