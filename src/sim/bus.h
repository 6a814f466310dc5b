// The memory bus: lays out the address space for a part, a memory mode, the
// images and the serial port; the slow paths of reads and writes that reach
// ROM, on-chip registers and devices; side-effect-free peeks for traces.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "image/image.h"
#include "sim/machine.h"

namespace tms7::sim {

struct AciaPlacement {
    std::uint16_t base = 0;
    std::uint8_t line = 0;  // 1, 3 or 0 (not wired)
};

struct MachineConfig {
    const ChipInfo* chip = nullptr;  // the default part when null
    MemoryMode mode = MemoryMode::microprocessor;
    std::optional<AciaPlacement> acia;
};

// Lays out `m` afresh (everything cleared) and loads `image` as ROM. False
// with a message when an image byte or the serial port falls where the mode
// puts no external memory or where on-chip registers sit.
bool configure_machine(Machine& m, const MachineConfig& config, const Image& image, std::string& error);

std::uint8_t bus_read_slow(Machine& m, std::uint16_t address);
void bus_write_slow(Machine& m, std::uint16_t address, std::uint8_t value);
// The value a read would give, without its side effects.
std::uint8_t bus_peek(const Machine& m, std::uint16_t address);
// Sets a byte from outside the program: RAM and ROM directly, a port's
// pins and latch, any other register as a program write.
void bus_poke(Machine& m, std::uint16_t address, std::uint8_t value);
// A read of `address` by the instruction at instruction_pc: with the byte
// marked AT_READ_WATCH (and not one of the instruction's own bytes being
// fetched), the run stops after the instruction, at its first such read.
void note_read(Machine& m, std::uint16_t address);
// Ordinary accesses with the hooks.
inline __attribute__((always_inline)) std::uint8_t bus_read(Machine& m, std::uint16_t address) {
    return (m.attributes[address] & AT_READ_HOOK) ? bus_read_slow(m, address) : static_cast<std::uint8_t>(m.memory[address]);
}
inline __attribute__((always_inline)) void bus_write(Machine& m, std::uint16_t address, std::uint8_t value) {
    if (m.attributes[address] & AT_WRITE_HOOK) {
        bus_write_slow(m, address, value);
    } else {
        m.memory[address] = static_cast<char8_t>(value);
    }
}

// Recomputes the #INT1/#INT3 levels from the serial port's interrupt output.
void update_interrupt_lines(Machine& m);

}  // namespace tms7::sim
