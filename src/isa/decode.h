// The instruction decoder: machine code back into an instruction of this
// assembler's dialect, with what a tracer needs to follow the program (the
// kind of flow and the direct target). The decode table is built from the
// instruction table and the addressing forms the encoder uses.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "isa/forms.h"

namespace tms7 {

// How an instruction passes control on.
enum FlowKind : std::uint8_t {
    FLOW_NEXT = 0,         // to the next instruction only
    FLOW_BRANCH,           // to `target` or to the next instruction (Jcc, BTJO..., DJNZ)
    FLOW_JUMP,             // to `target` only (JMP, BR @nnnn)
    FLOW_CALL,             // to `target`, returning to the next instruction (CALL @nnnn)
    FLOW_TRAP,             // through the vector at `vector`, returning to the next instruction
    FLOW_RETURN,           // back to the caller (RETS, RETI)
    FLOW_INDIRECT_JUMP,    // to an address known only at run time (BR *Rn, BR @T(B))
    FLOW_INDIRECT_CALL,    // likewise for CALL *Rn, CALL @T(B)
    FLOW_INVALID,          // undefined opcode or cut off: not an instruction
};

// One decoded operand: its kind and value (register, port, immediate, address,
// trap number or jump target).
struct DecodedOperand {
    OperandKind kind = OPK_A;
    std::uint16_t value = 0;
};

struct DecodedInstruction {
    std::uint16_t address = 0;
    std::uint8_t length = 0;        // bytes used; 1 for an undefined or cut-off opcode
    bool defined = false;           // a complete instruction of a defined opcode
    bool truncated = false;         // a defined opcode whose operands were cut off
    std::array<std::uint8_t, 4> bytes{};
    std::string_view mnemonic;      // "MOV"; empty when not defined
    InstructionForm form = FORM_NONE;
    std::uint8_t operand_count = 0;
    std::array<DecodedOperand, 4> operands{};
    std::string text;               // "MOV R5,R9", "JMP 0F00AH"; "BYTE 0B1H" when not defined
    FlowKind flow = FLOW_INVALID;
    bool has_target = false;        // `target` holds a direct jump, branch or call target
    std::uint16_t target = 0;
    bool target_wraps = false;      // a displacement that runs past 0FFFFH or below 0
    std::uint16_t vector = 0;       // TRAP: the address of its vector
};

// Decodes the instruction at `bytes` (of which `available` may be read) that
// sits at `address`. With `available` 0 nothing is read and the length is 0.
DecodedInstruction decode_instruction(const std::uint8_t* bytes, std::size_t available,
                                      std::uint16_t address);

// Text of one operand; `name_of` may give a name for an address (targets,
// direct and indexed addresses, 16-bit immediates), else the number is written.
using AddressNamer = std::function<std::string(const DecodedOperand& operand)>;
std::string operand_text(const DecodedOperand& operand, const AddressNamer& name_of = {});
// "MNEMONIC operands" with names where `name_of` has them.
std::string instruction_text(const DecodedInstruction& ins, const AddressNamer& name_of = {});

// Numbers as the assembler reads them: 0FFH, 05H, 0F00AH, 1234H.
std::string hex_byte(std::uint8_t value);
std::string hex_word(std::uint16_t value);

// One entry of the decode table.
struct OpcodeEntry {
    bool defined = false;
    std::uint8_t instruction = 0;      // index into instruction_table
    InstructionForm form = FORM_NONE;
    bool displacement = false;         // a jump target follows the form's operands
    std::uint8_t trap_number = 0;
    std::uint8_t length = 1;
};
// The 256 opcodes, built once from the instruction table and the forms.
const std::array<OpcodeEntry, 256>& opcode_table();

}  // namespace tms7
