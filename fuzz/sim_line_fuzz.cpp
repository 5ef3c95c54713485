// What dryer-sim reads from the line: the panel's poll frames and the
// bootloader's node commands, whole, split, run together or damaged, with
// pauses between the pieces.
//
// The input is a list of pieces: the pause before it in milliseconds (one
// byte), its length (one byte), its bytes.
#include "fuzz_input.h"
#include "sim/simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace halcyr::sim;
    halcyr::fuzz::FuzzInput in(data, size);
    Simulator sim([](const std::string&) { });
    Millis now { 0 };
    while (!in.empty()) {
        now += Millis { in.byte() };
        sim.advance(now);
        sim.receive(in.bytes(in.byte()), now);
        sim.take_output();
    }
    sim.advance(now + Millis { 1000 });
    sim.take_output();
    return 0;
}
