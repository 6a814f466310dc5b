// A machine for simulator tests: code placed as ROM at F000 with the reset
// vector pointing at it, RAM elsewhere (microprocessor mode), reset done.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image.h"
#include "sim/bus.h"
#include "sim/cpu.h"
#include "sim/host.h"
#include "sim/machine.h"

namespace tms7::sim::testing {

inline constexpr std::uint16_t CODE = 0xF000;

struct TestMachine {
    std::unique_ptr<Machine> machine = std::make_unique<Machine>();
    MemoryHost host;
    Machine& m = *machine;

    explicit TestMachine(std::string input = {}) : host(std::move(input)) { m.host = &host; }

    // Lays out the machine with `code` at `at` and resets it.
    void load(const std::vector<std::uint8_t>& code, MachineConfig config = {}, std::uint16_t at = CODE) {
        Image image;
        for (std::size_t i = 0; i < code.size(); ++i) image.set(static_cast<std::uint16_t>(at + i), code[i]);
        image.set(0xFFFE, static_cast<std::uint8_t>(at >> 8));
        image.set(0xFFFF, static_cast<std::uint8_t>(at));
        load_image(image, config);
    }
    void load_image(const Image& image, MachineConfig config = {}) {
        std::string error;
        ASSERT_TRUE(configure_machine(m, config, image, error)) << error;
        reset_cpu(m);
        m.cpu.cycles = 0;
        m.cpu.instructions = 0;
    }
    // Runs until `count` more instructions have been executed (or a stop).
    void instructions(std::uint64_t count) {
        resume(NEVER);
        std::uint64_t target = m.cpu.instructions + count;
        while (m.cpu.instructions < target && m.run.stop == StopReason::none) step(m);
    }
    void run_cycles(std::uint64_t cycles) {
        resume(m.cpu.cycles + cycles);
        run(m);
    }
    // Clears the last stop and sets a new cycle limit.
    void resume(std::uint64_t cycle_limit) {
        m.run.stop = StopReason::none;
        m.run.cycle_limit = cycle_limit;
        m.run.next_event = 0;
    }
    std::uint8_t r(unsigned n) const { return static_cast<std::uint8_t>(m.memory[n & 0xFF]); }
};

}  // namespace tms7::sim::testing
