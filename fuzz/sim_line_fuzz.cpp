// What dryer-sim reads from the line: the panel's poll frames and the
// bootloader's node commands, whole, split, run together or damaged, with
// pauses between the pieces.
//
// The input is a list of pieces: the pause before it in milliseconds (one
// byte), its length (one byte), its bytes.
#include "fuzz_input.h"
#include "sim_on_the_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    halcyr::fuzz::FuzzInput in(data, size);
    halcyr::fuzz::SimOnTheLine line;
    while (!in.empty()) {
        const halcyr::sim::Millis pause { in.byte() };
        line.feed(pause, in.bytes(in.byte()));
    }
    line.sim.advance(line.now + halcyr::sim::Millis { 1000 });
    line.sim.take_output();
    return 0;
}
