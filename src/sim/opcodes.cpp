// The opcode map for the simulator: each opcode's length, machine cycles
// (branches not taken), whether it is defined and whether it branches on a
// condition.
#include "sim/opcodes.h"

#include "isa/decode.h"

namespace tms7::sim {

namespace {

// clang-format off
constexpr std::uint8_t CYCLES[256] = {
//  0   1   2   3   4   5   6   7   8   9   A   B   C   D   E   F
    5,  6,  5,  5,  5,  5,  5,  5,  6,  6,  7,  9,  5,  5,  6,  5,  // 0x
    5,  5,  8,  8,  8,  8, 10, 10,  8,  8,  8,  8, 47,  8, 10, 10,  // 1x
    5,  5,  7,  7,  7,  7,  9,  9,  7,  7,  7,  7, 46,  7,  9,  9,  // 2x
    5,  5,  8,  8,  8,  8, 10, 10,  8,  8,  8,  8, 47,  8, 10, 10,  // 3x
    5,  5, 10, 10, 10, 10, 12, 12, 10, 10, 10, 10, 49, 10, 12, 12,  // 4x
    5,  5,  7,  7,  7,  7,  9,  9,  7,  7,  7,  7, 46,  7,  9,  9,  // 5x
    5,  5,  5,  5,  5,  5,  7,  7,  5,  5,  5,  5, 44,  5,  7,  7,  // 6x
    5,  5,  9,  9,  9,  9, 11, 11,  9,  9,  9,  9, 48,  9, 11, 11,  // 7x
    9,  5, 10, 10, 10, 10, 12, 12, 15,  5, 11, 11, 10, 12, 14,  5,  // 8x
    5,  8,  9,  9,  9,  9, 11, 11, 14,  5, 10, 10,  9, 11, 13,  5,  // 9x
    5,  5, 11, 11, 11, 11, 13, 13, 17,  5, 13, 13, 12, 14, 16,  5,  // Ax
    6,  5,  5,  5,  5,  5,  6,  8,  6,  6,  7,  9,  5,  5,  5,  5,  // Bx
    6,  6,  5,  5,  5,  5,  6,  8,  6,  6,  7,  9,  5,  5,  5,  5,  // Cx
    8,  7,  7,  7,  7,  7,  8, 10,  8,  8,  9, 11,  7,  7,  7,  7,  // Dx
    7,  5,  5,  5,  5,  5,  5,  5, 14, 14, 14, 14, 14, 14, 14, 14,  // Ex
   14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14, 14,  // Fx
};
// clang-format on

// BTJO/BTJZ in every dual-operand row and BTJOP/BTJZP (columns 6 and 7 of
// rows 1-A), DJNZ (BA, CA, DA) and the conditional jumps E1-E7.
constexpr bool is_conditional_branch(unsigned op) {
    unsigned row = op >> 4, column = op & 15;
    if (row >= 1 && row <= 0xA && (column == 6 || column == 7)) return true;
    if (op == 0xBA || op == 0xCA || op == 0xDA) return true;
    return op >= 0xE1 && op <= 0xE7;
}

// Lengths and which opcodes are defined come from the instruction set's one
// decode table (shared with the assembler and the disassembler); the cycles
// are the simulator's own.
std::array<OpcodeInfo, 256> build_table() {
    const std::array<OpcodeEntry, 256>& decode = opcode_table();
    std::array<OpcodeInfo, 256> table{};
    for (unsigned op = 0; op < 256; ++op) {
        bool defined = decode[op].defined;
        table[op] = OpcodeInfo{decode[op].length, CYCLES[op], defined, defined && is_conditional_branch(op)};
    }
    return table;
}

}  // namespace

const std::array<OpcodeInfo, 256> OPCODES = build_table();

}  // namespace tms7::sim
