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

// How an instruction leaves one flag of the status register.
enum FlagEffect : std::uint8_t {
    FX_UNCHANGED = 0,
    FX_CLEARED,            // always 0
    FX_SET,                // always 1
    FX_RESULT,             // N: bit 7 of the 8-bit result (or tested value); Z: it is 0
    FX_WORD_RESULT,        // N: bit 15 of the 16-bit result; Z: its high byte is 0
    FX_CARRY,              // C: the carry out of bit 7
    FX_NO_BORROW,          // C: 1 when no borrow occurred (unsigned d >= s), 0 after a borrow
    FX_DECIMAL_CARRY,      // C: the decimal (BCD) carry
    FX_DECIMAL_NO_BORROW,  // C: 1 when no decimal borrow occurred
    FX_BIT_7,              // C: the old bit 7, rotated out
    FX_BIT_0,              // C: the old bit 0, rotated out
    FX_BIT_4,              // C: the old bit 4 (bit 0 of the swapped result)
    FX_RESTORED,           // loaded from the stack with the whole status register
};

// The flags C, N and Z of the status register after an instruction.
struct FlagEffects {
    FlagEffect c = FX_UNCHANGED;
    FlagEffect n = FX_UNCHANGED;
    FlagEffect z = FX_UNCHANGED;
    bool operator==(const FlagEffects&) const = default;
};

struct InstructionRow {
    std::string_view mnemonic;  // upper case, at most 6 characters
    std::uint16_t base_opcode;
    OperandFormat operand_format;
    InstructionGroup group;
    FlagEffects flags;          // of the register forms (PUSH ST and POP ST: see flag_effects)
};

// Sorted by mnemonic; mnemonics that share an opcode (JC and JHS) are
// aliases, of which the disassembler writes the preferred one.
inline constexpr std::array<InstructionRow, 68> instruction_table = {{
    {"ADC", 0x19, OPF_DUAL, GROUP_DUAL, {FX_CARRY, FX_RESULT, FX_RESULT}},
    {"ADD", 0x18, OPF_DUAL, GROUP_DUAL, {FX_CARRY, FX_RESULT, FX_RESULT}},
    {"AND", 0x13, OPF_DUAL, GROUP_DUAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"ANDP", 0x81, OPF_PERIPHERAL, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"BR", 0x8C, OPF_EXTENDED, GROUP_EXTENDED, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"BTJO", 0x16, OPF_BIT_TEST, GROUP_DUAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"BTJOP", 0x84, OPF_PERIPHERAL_BIT_TEST, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"BTJZ", 0x17, OPF_BIT_TEST, GROUP_DUAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"BTJZP", 0x85, OPF_PERIPHERAL_BIT_TEST, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"CALL", 0x8E, OPF_EXTENDED, GROUP_EXTENDED, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"CLR", 0xB5, OPF_SINGLE, GROUP_SINGLE, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"CLRC", 0xB0, OPF_NONE, GROUP_NO_OPERAND, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"CMP", 0x1D, OPF_DUAL, GROUP_DUAL, {FX_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"CMPA", 0x8D, OPF_EXTENDED, GROUP_EXTENDED, {FX_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"DAC", 0x1E, OPF_DUAL, GROUP_DUAL, {FX_DECIMAL_CARRY, FX_RESULT, FX_RESULT}},
    {"DEC", 0xB2, OPF_SINGLE, GROUP_SINGLE, {FX_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"DECD", 0xBB, OPF_SINGLE, GROUP_SINGLE, {FX_NO_BORROW, FX_WORD_RESULT, FX_WORD_RESULT}},
    {"DINT", 0x06, OPF_NONE, GROUP_NO_OPERAND, {FX_CLEARED, FX_CLEARED, FX_CLEARED}},
    {"DJNZ", 0xBA, OPF_DJNZ, GROUP_SINGLE, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"DSB", 0x1F, OPF_DUAL, GROUP_DUAL, {FX_DECIMAL_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"EINT", 0x05, OPF_NONE, GROUP_NO_OPERAND, {FX_SET, FX_SET, FX_SET}},
    {"IDLE", 0x01, OPF_NONE, GROUP_NO_OPERAND, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"INC", 0xB3, OPF_SINGLE, GROUP_SINGLE, {FX_CARRY, FX_RESULT, FX_RESULT}},
    {"INV", 0xB4, OPF_SINGLE, GROUP_SINGLE, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"JC", 0xE3, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JEQ", 0xE2, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JGE", 0xE5, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JGT", 0xE4, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JHS", 0xE3, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JL", 0xE7, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JLT", 0xE1, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JMP", 0xE0, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JN", 0xE1, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JNC", 0xE7, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JNE", 0xE6, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JNZ", 0xE6, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JP", 0xE4, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JPZ", 0xE5, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"JZ", 0xE2, OPF_EXPRESSION, GROUP_JUMP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"LDA", 0x8A, OPF_EXTENDED, GROUP_EXTENDED, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"LDSP", 0x0D, OPF_NONE, GROUP_NO_OPERAND, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"MOV", 0x12, OPF_DUAL, GROUP_MOV, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"MOVD", 0x88, OPF_MOVD, GROUP_EXTENDED, {FX_CLEARED, FX_WORD_RESULT, FX_WORD_RESULT}},
    {"MOVP", 0x80, OPF_MOVP, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"MPY", 0x1C, OPF_DUAL, GROUP_DUAL, {FX_CLEARED, FX_WORD_RESULT, FX_WORD_RESULT}},
    {"NOP", 0x00, OPF_NONE, GROUP_NO_OPERAND, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"OR", 0x14, OPF_DUAL, GROUP_DUAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"ORP", 0x82, OPF_PERIPHERAL, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"POP", 0xB9, OPF_STACK, GROUP_SINGLE, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"PUSH", 0xB8, OPF_STACK, GROUP_SINGLE, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"RETI", 0x0B, OPF_NONE, GROUP_NO_OPERAND, {FX_RESTORED, FX_RESTORED, FX_RESTORED}},
    {"RETS", 0x0A, OPF_NONE, GROUP_NO_OPERAND, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"RL", 0xBE, OPF_SINGLE, GROUP_SINGLE, {FX_BIT_7, FX_RESULT, FX_RESULT}},
    {"RLC", 0xBF, OPF_SINGLE, GROUP_SINGLE, {FX_BIT_7, FX_RESULT, FX_RESULT}},
    {"RR", 0xBC, OPF_SINGLE, GROUP_SINGLE, {FX_BIT_0, FX_RESULT, FX_RESULT}},
    {"RRC", 0xBD, OPF_SINGLE, GROUP_SINGLE, {FX_BIT_0, FX_RESULT, FX_RESULT}},
    {"SBB", 0x1B, OPF_DUAL, GROUP_DUAL, {FX_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"SETC", 0x07, OPF_NONE, GROUP_NO_OPERAND, {FX_SET, FX_CLEARED, FX_SET}},
    {"STA", 0x8B, OPF_EXTENDED, GROUP_EXTENDED, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"STSP", 0x09, OPF_NONE, GROUP_NO_OPERAND, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"SUB", 0x1A, OPF_DUAL, GROUP_DUAL, {FX_NO_BORROW, FX_RESULT, FX_RESULT}},
    {"SWAP", 0xB7, OPF_SINGLE, GROUP_SINGLE, {FX_BIT_4, FX_RESULT, FX_RESULT}},
    {"TRAP", 0xFF, OPF_EXPRESSION, GROUP_TRAP, {FX_UNCHANGED, FX_UNCHANGED, FX_UNCHANGED}},
    {"TSTA", 0xB0, OPF_NONE, GROUP_NO_OPERAND, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"TSTB", 0xC1, OPF_NONE, GROUP_NO_OPERAND, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"XCHB", 0xB6, OPF_SINGLE, GROUP_SINGLE, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"XOR", 0x15, OPF_DUAL, GROUP_DUAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
    {"XORP", 0x83, OPF_PERIPHERAL, GROUP_PERIPHERAL, {FX_CLEARED, FX_RESULT, FX_RESULT}},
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
