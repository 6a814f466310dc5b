// The instruction encoder: operand parsing, the operand-format check and the
// emission of every TMS7000 addressing form.
#pragma once

#include <array>
#include <cstdint>

namespace tms7 {

struct Assembler;

enum OperandMode : std::uint8_t {
    OM_NONE = 0, OM_EXPR = 2, OM_INDIRECT = 3, OM_IMMEDIATE = 4, OM_DIRECT = 5,
    OM_INDEXED = 6, OM_A = 7, OM_B = 8, OM_ST = 9, OM_IMMEDIATE_INDEXED = 10,
};
static_assert(OM_IMMEDIATE_INDEXED == 10);

struct OperandState {
    std::array<std::uint8_t, 4> operand_mode{};  // [1..3]
    std::array<int, 4> operand_index{};          // [1..3]
};

// Reads up to three operands separated by commas into the operand state.
void parse_operands(Assembler& as);
// Reads one operand at the current token: its mode and the expression stack
// index of its value.
void parse_operand(Assembler& as, std::uint8_t& mode, int& index);
// True when the operand modes fit the statement keyword's operand format.
bool check_operands(Assembler& as);
// Emits the statement of class statement_class with base opcode current_opcode.
void encode_statement(Assembler& as);

}  // namespace tms7
