// The opcode map as three grids of 16 x 16 entries, one row per high nibble:
// lengths, machine cycles (branches not taken) and the undefined opcodes.
#include "sim/opcodes.h"

namespace tms7::sim {

namespace {

// clang-format off
constexpr std::uint8_t LENGTHS[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 0x  misc
    1, 1, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,  // 1x  Rs,A
    1, 1, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,  // 2x  %n,A
    1, 1, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,  // 3x  Rs,B
    1, 1, 3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3,  // 4x  Rs,Rd
    1, 1, 2, 2, 2, 2, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2,  // 5x  %n,B
    1, 1, 1, 1, 1, 1, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,  // 6x  B,A
    1, 1, 3, 3, 3, 3, 4, 4, 3, 3, 3, 3, 3, 3, 3, 3,  // 7x  %n,Rd
    2, 1, 2, 2, 2, 2, 3, 3, 4, 1, 3, 3, 3, 3, 3, 1,  // 8x  A,Pn / @nnnn
    1, 2, 2, 2, 2, 2, 3, 3, 3, 1, 2, 2, 2, 2, 2, 1,  // 9x  B,Pn / *Rn
    1, 1, 3, 3, 3, 3, 4, 4, 4, 1, 3, 3, 3, 3, 3, 1,  // Ax  %n,Pn / @nnnn(B)
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1,  // Bx  A
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1,  // Cx  B
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2,  // Dx  Rn
    2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1,  // Ex  jumps, TRAP 23-16
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // Fx  TRAP 15-0
};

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

// 1 = undefined (B1, MOV B,A on the chips but undocumented, counts as such).
constexpr std::uint8_t UNDEFINED[256] = {
//  0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F
    0, 0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1,  // 0x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 1x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 2x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 3x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 4x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 5x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 6x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 7x
    0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,  // 8x
    1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,  // 9x
    1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1,  // Ax
    0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Bx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Cx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Dx
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Ex
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // Fx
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

constexpr std::array<OpcodeInfo, 256> build_table() {
    std::array<OpcodeInfo, 256> table{};
    for (unsigned op = 0; op < 256; ++op) {
        table[op] = OpcodeInfo{LENGTHS[op], CYCLES[op], UNDEFINED[op] == 0,
                               UNDEFINED[op] == 0 && is_conditional_branch(op)};
    }
    return table;
}

}  // namespace

const std::array<OpcodeInfo, 256> OPCODES = build_table();

}  // namespace tms7::sim
