// The addressing forms of the TMS7000 instructions: for each form the opcode
// it gives to an instruction's base opcode and the operands it writes, in
// source order (which is also the order of their bytes after the opcode).
// The encoder picks a form from the parsed operands and asks for its opcode;
// the decoder enumerates every instruction in every form it accepts and reads
// the same table backwards.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "isa/instructions.h"

namespace tms7 {

enum InstructionForm : std::uint8_t {
    FORM_NONE = 0,             // NOP
    FORM_JUMP,                 // JMP target
    FORM_R_A,                  // Rs,A
    FORM_I_A,                  // %n,A
    FORM_R_B,                  // Rs,B
    FORM_R_R,                  // Rs,Rd
    FORM_I_B,                  // %n,B
    FORM_B_A,                  // B,A
    FORM_I_R,                  // %n,Rd
    FORM_A_R,                  // MOV A,Rd
    FORM_A_B,                  // MOV A,B
    FORM_B_R,                  // MOV B,Rd
    FORM_A_P,                  // A,Pn
    FORM_B_P,                  // B,Pn
    FORM_I_P,                  // %n,Pn
    FORM_P_A,                  // MOVP Pn,A
    FORM_P_B,                  // MOVP Pn,B
    FORM_A,                    // A
    FORM_B,                    // B
    FORM_R,                    // Rn
    FORM_ST,                   // PUSH ST, POP ST
    FORM_DIRECT,               // @nnnn
    FORM_INDIRECT,             // *Rn
    FORM_INDEXED,              // @nnnn(B)
    FORM_MOVD_IMMEDIATE,       // MOVD %nnnn,Rd
    FORM_MOVD_REGISTER,        // MOVD Rs,Rd
    FORM_MOVD_INDEXED,         // MOVD %nnnn(B),Rd
    FORM_TRAP,                 // TRAP n
};
inline constexpr int FORM_COUNT = FORM_TRAP + 1;

// What one operand of a form is and how many bytes it takes after the opcode.
enum OperandKind : std::uint8_t {
    OPK_A = 0,            // A (no byte)
    OPK_B,                // B (no byte)
    OPK_ST,               // ST (no byte)
    OPK_REGISTER,         // Rn: one byte
    OPK_PORT,             // Pn: one byte
    OPK_IMMEDIATE,        // %n: one byte
    OPK_IMMEDIATE16,      // %nnnn: two bytes, high first
    OPK_IMMEDIATE16_B,    // %nnnn(B): two bytes
    OPK_DIRECT,           // @nnnn: two bytes
    OPK_INDEXED,          // @nnnn(B): two bytes
    OPK_INDIRECT,         // *Rn: one byte
    OPK_RELATIVE,         // a jump target: one signed displacement byte
    OPK_TRAP_NUMBER,      // TRAP's number, held in the opcode (no byte)
};

// Bytes an operand of this kind takes after the opcode.
constexpr int operand_size(OperandKind kind) {
    switch (kind) {
    case OPK_REGISTER:
    case OPK_PORT:
    case OPK_IMMEDIATE:
    case OPK_INDIRECT:
    case OPK_RELATIVE: return 1;
    case OPK_IMMEDIATE16:
    case OPK_IMMEDIATE16_B:
    case OPK_DIRECT:
    case OPK_INDEXED: return 2;
    default: return 0;
    }
}

// The operands of a form, in source order.
struct FormOperands {
    std::uint8_t count = 0;
    std::array<OperandKind, 3> kinds{};
};
FormOperands form_operands(InstructionForm form);

// The opcode of an instruction with base opcode `base` (its row's base_opcode)
// in `form`. TRAP's number is `trap_number`; other forms ignore it.
std::uint16_t form_opcode(std::uint16_t base, InstructionForm form, int trap_number = 0);

// The forms an instruction accepts, by its group and operand format; whether
// a bit test or DJNZ ends with a displacement is told by
// `ends_with_displacement` (a jump's target is its form's own operand).
std::span<const InstructionForm> forms_of(const InstructionRow& instruction);
bool ends_with_displacement(const InstructionRow& instruction);

// The flags an instruction leaves in `form`: its row's, except that PUSH ST
// changes none and POP ST loads all of them from the stack.
FlagEffects flag_effects(const InstructionRow& instruction, InstructionForm form);

inline constexpr std::uint16_t PUSH_BASE_OPCODE = 0xB8;
inline constexpr int HIGHEST_TRAP_NUMBER = 23;

}  // namespace tms7
