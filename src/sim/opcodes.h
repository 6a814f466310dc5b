// The 256-entry opcode table of the TMS7000: instruction length, machine
// cycles and whether the opcode is a documented instruction.
#pragma once

#include <array>
#include <cstdint>

namespace tms7::sim {

struct OpcodeInfo {
    std::uint8_t length;   // bytes, the opcode included
    std::uint8_t cycles;   // machine cycles (a conditional branch: when not taken)
    bool defined;          // false: undefined or undocumented (B1)
    bool branch;           // a conditional relative branch: 2 more cycles when taken
};

// Indexed by the opcode.
extern const std::array<OpcodeInfo, 256> OPCODES;

// Extra cycles of a relative branch that is taken.
inline constexpr std::uint8_t BRANCH_TAKEN_CYCLES = 2;
// Machine cycles of the reset sequence and of taking an interrupt (two fewer
// when the interrupt ends an IDLE).
inline constexpr std::uint8_t RESET_CYCLES = 17;
inline constexpr std::uint8_t INTERRUPT_CYCLES = 19;
inline constexpr std::uint8_t INTERRUPT_FROM_IDLE_CYCLES = 17;

}  // namespace tms7::sim
