// dryer-sim's control commands, one a line as they come from stdin or the
// control socket, with a poll from the panel after each: every command gets
// one line back that begins "ok" or "error", and the board keeps answering.
#include "fuzz_input.h"
#include "link/parameters.h"
#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr::sim;
    halcyr::fuzz::FuzzInput in(data, size);
    Simulator sim([](const std::string&) { });
    Millis now { 0 };
    while (!in.empty()) {
        std::string_view line = in.line();
        if (auto reply = sim.execute(line, now)) {
            FUZZ_CHECK(reply->starts_with("ok") || reply->starts_with("error"));
            FUZZ_CHECK(reply->find_first_of("\r\n") == std::string::npos);
        }
        if (sim.quit_requested())
            break;
        now += Millis { 100 };
        sim.advance(now);
        sim.receive(halcyr::link::kIdleFrame, now);
        sim.take_output();
    }
    return 0;
}
