#pragma once

#include "sim/simulator.h"

#include <cstdint>
#include <span>
#include <string>

namespace halcyr::fuzz {

// A simulator fed as the line feeds it: time moves on by a pause, then the
// bytes arrive; what it answers is dropped.
struct SimOnTheLine {
    sim::Simulator sim { [](const std::string&) { } };
    sim::Millis now { 0 };

    void feed(sim::Millis pause, std::span<const std::uint8_t> bytes)
    {
        now += pause;
        sim.advance(now);
        sim.receive(bytes, now);
        sim.take_output();
    }
};

}
