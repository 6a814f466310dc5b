// The opcode map for the simulator: each opcode's length, machine cycles
// (branches not taken), whether it is defined and whether it branches on a
// condition.
#include "sim/opcodes.h"

#include "isa/cycles.h"
#include "isa/decode.h"

namespace tms7::sim {

namespace {

// BTJO/BTJZ in every dual-operand row and BTJOP/BTJZP (columns 6 and 7 of
// rows 1-A), DJNZ (BA, CA, DA) and the conditional jumps E1-E7.
constexpr bool is_conditional_branch(unsigned op) {
    unsigned row = op >> 4, column = op & 15;
    if (row >= 1 && row <= 0xA && (column == 6 || column == 7)) return true;
    if (op == 0xBA || op == 0xCA || op == 0xDA) return true;
    return op >= 0xE1 && op <= 0xE7;
}

// Lengths and which opcodes are defined come from the instruction set's one
// decode table (shared with the assembler and the disassembler), the cycles
// from its cycle table.
std::array<OpcodeInfo, 256> build_table() {
    const std::array<OpcodeEntry, 256>& decode = opcode_table();
    std::array<OpcodeInfo, 256> table{};
    for (unsigned op = 0; op < 256; ++op) {
        bool defined = decode[op].defined;
        table[op] = OpcodeInfo{decode[op].length, OPCODE_CYCLES[op], defined, defined && is_conditional_branch(op)};
    }
    return table;
}

}  // namespace

const std::array<OpcodeInfo, 256> OPCODES = build_table();

}  // namespace tms7::sim
