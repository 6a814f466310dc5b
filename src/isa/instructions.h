// The TMS7000 instruction set as this assembler writes it: one row per
// mnemonic with its base opcode, its operand format and its group. The
// keyword table, the encoder's forms and the decode table are all built from
// these rows, so an instruction is added here and nowhere else.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace tms7 {

// How an instruction's operands are chosen and encoded (see isa/forms.h).
enum InstructionGroup : std::uint8_t {
    GROUP_NO_OPERAND = 0,  // NOP, RETS, SETC...
    GROUP_JUMP,            // JMP and the conditional jumps
    GROUP_DUAL,            // ADD, CMP, BTJO... (register, immediate, A and B forms)
    GROUP_MOV,             // MOV: the dual forms and A,Rd, A,B, B,Rd
    GROUP_PERIPHERAL,      // ANDP, MOVP, BTJOP...
    GROUP_SINGLE,          // CLR, INC, PUSH, DJNZ...
    GROUP_EXTENDED,        // BR, CALL, LDA, STA, CMPA, MOVD (16-bit addresses)
    GROUP_TRAP,            // TRAP n
};

// The operand formats: which parsed operands a statement accepts (the
// assembler's operand check) and which forms they select.
enum OperandFormat : std::uint16_t {
    OPF_NONE = 0,                  // no operand
    OPF_EXPRESSION = 2,            // one plain expression (jumps, TRAP)
    OPF_BIT_TEST = 11,             // BTJO, BTJZ: source, register, target
    OPF_PERIPHERAL_BIT_TEST = 12,  // BTJOP, BTJZP: source, port, target
    OPF_DUAL = 13,                 // source, destination
    OPF_PERIPHERAL = 14,           // source, port
    OPF_SINGLE = 15,               // A, B or Rn
    OPF_MOVP = 17,                 // MOVP: to or from a port
    OPF_STACK = 18,                // PUSH, POP: also ST
    OPF_EXTENDED = 19,             // @nnnn, *Rn, @nnnn(B)
    OPF_MOVD = 20,                 // MOVD: 16-bit source, register
    OPF_DJNZ = 21,                 // DJNZ: A, B or Rn, target
};

struct InstructionRow {
    std::string_view mnemonic;  // upper case, at most 6 characters
    std::uint16_t base_opcode;
    OperandFormat operand_format;
    InstructionGroup group;
};

// Sorted by mnemonic; mnemonics that share an opcode (JC and JHS) are
// aliases, of which the disassembler writes the preferred one.
inline constexpr std::array<InstructionRow, 68> instruction_table = {{
    {"ADC", 0x19, OPF_DUAL, GROUP_DUAL},
    {"ADD", 0x18, OPF_DUAL, GROUP_DUAL},
    {"AND", 0x13, OPF_DUAL, GROUP_DUAL},
    {"ANDP", 0x81, OPF_PERIPHERAL, GROUP_PERIPHERAL},
    {"BR", 0x8C, OPF_EXTENDED, GROUP_EXTENDED},
    {"BTJO", 0x16, OPF_BIT_TEST, GROUP_DUAL},
    {"BTJOP", 0x84, OPF_PERIPHERAL_BIT_TEST, GROUP_PERIPHERAL},
    {"BTJZ", 0x17, OPF_BIT_TEST, GROUP_DUAL},
    {"BTJZP", 0x85, OPF_PERIPHERAL_BIT_TEST, GROUP_PERIPHERAL},
    {"CALL", 0x8E, OPF_EXTENDED, GROUP_EXTENDED},
    {"CLR", 0xB5, OPF_SINGLE, GROUP_SINGLE},
    {"CLRC", 0xB0, OPF_NONE, GROUP_NO_OPERAND},
    {"CMP", 0x1D, OPF_DUAL, GROUP_DUAL},
    {"CMPA", 0x8D, OPF_EXTENDED, GROUP_EXTENDED},
    {"DAC", 0x1E, OPF_DUAL, GROUP_DUAL},
    {"DEC", 0xB2, OPF_SINGLE, GROUP_SINGLE},
    {"DECD", 0xBB, OPF_SINGLE, GROUP_SINGLE},
    {"DINT", 0x06, OPF_NONE, GROUP_NO_OPERAND},
    {"DJNZ", 0xBA, OPF_DJNZ, GROUP_SINGLE},
    {"DSB", 0x1F, OPF_DUAL, GROUP_DUAL},
    {"EINT", 0x05, OPF_NONE, GROUP_NO_OPERAND},
    {"IDLE", 0x01, OPF_NONE, GROUP_NO_OPERAND},
    {"INC", 0xB3, OPF_SINGLE, GROUP_SINGLE},
    {"INV", 0xB4, OPF_SINGLE, GROUP_SINGLE},
    {"JC", 0xE3, OPF_EXPRESSION, GROUP_JUMP},
    {"JEQ", 0xE2, OPF_EXPRESSION, GROUP_JUMP},
    {"JGE", 0xE5, OPF_EXPRESSION, GROUP_JUMP},
    {"JGT", 0xE4, OPF_EXPRESSION, GROUP_JUMP},
    {"JHS", 0xE3, OPF_EXPRESSION, GROUP_JUMP},
    {"JL", 0xE7, OPF_EXPRESSION, GROUP_JUMP},
    {"JLT", 0xE1, OPF_EXPRESSION, GROUP_JUMP},
    {"JMP", 0xE0, OPF_EXPRESSION, GROUP_JUMP},
    {"JN", 0xE1, OPF_EXPRESSION, GROUP_JUMP},
    {"JNC", 0xE7, OPF_EXPRESSION, GROUP_JUMP},
    {"JNE", 0xE6, OPF_EXPRESSION, GROUP_JUMP},
    {"JNZ", 0xE6, OPF_EXPRESSION, GROUP_JUMP},
    {"JP", 0xE4, OPF_EXPRESSION, GROUP_JUMP},
    {"JPZ", 0xE5, OPF_EXPRESSION, GROUP_JUMP},
    {"JZ", 0xE2, OPF_EXPRESSION, GROUP_JUMP},
    {"LDA", 0x8A, OPF_EXTENDED, GROUP_EXTENDED},
    {"LDSP", 0x0D, OPF_NONE, GROUP_NO_OPERAND},
    {"MOV", 0x12, OPF_DUAL, GROUP_MOV},
    {"MOVD", 0x88, OPF_MOVD, GROUP_EXTENDED},
    {"MOVP", 0x80, OPF_MOVP, GROUP_PERIPHERAL},
    {"MPY", 0x1C, OPF_DUAL, GROUP_DUAL},
    {"NOP", 0x00, OPF_NONE, GROUP_NO_OPERAND},
    {"OR", 0x14, OPF_DUAL, GROUP_DUAL},
    {"ORP", 0x82, OPF_PERIPHERAL, GROUP_PERIPHERAL},
    {"POP", 0xB9, OPF_STACK, GROUP_SINGLE},
    {"PUSH", 0xB8, OPF_STACK, GROUP_SINGLE},
    {"RETI", 0x0B, OPF_NONE, GROUP_NO_OPERAND},
    {"RETS", 0x0A, OPF_NONE, GROUP_NO_OPERAND},
    {"RL", 0xBE, OPF_SINGLE, GROUP_SINGLE},
    {"RLC", 0xBF, OPF_SINGLE, GROUP_SINGLE},
    {"RR", 0xBC, OPF_SINGLE, GROUP_SINGLE},
    {"RRC", 0xBD, OPF_SINGLE, GROUP_SINGLE},
    {"SBB", 0x1B, OPF_DUAL, GROUP_DUAL},
    {"SETC", 0x07, OPF_NONE, GROUP_NO_OPERAND},
    {"STA", 0x8B, OPF_EXTENDED, GROUP_EXTENDED},
    {"STSP", 0x09, OPF_NONE, GROUP_NO_OPERAND},
    {"SUB", 0x1A, OPF_DUAL, GROUP_DUAL},
    {"SWAP", 0xB7, OPF_SINGLE, GROUP_SINGLE},
    {"TRAP", 0xFF, OPF_EXPRESSION, GROUP_TRAP},
    {"TSTA", 0xB0, OPF_NONE, GROUP_NO_OPERAND},
    {"TSTB", 0xC1, OPF_NONE, GROUP_NO_OPERAND},
    {"XCHB", 0xB6, OPF_SINGLE, GROUP_SINGLE},
    {"XOR", 0x15, OPF_DUAL, GROUP_DUAL},
    {"XORP", 0x83, OPF_PERIPHERAL, GROUP_PERIPHERAL},
}};

inline constexpr bool instruction_table_sorted() {
    for (std::size_t i = 1; i < instruction_table.size(); ++i) {
        if (!(instruction_table[i - 1].mnemonic < instruction_table[i].mnemonic)) return false;
        if (instruction_table[i].mnemonic.size() > 6) return false;
    }
    return true;
}
static_assert(instruction_table_sorted());

}  // namespace tms7
