// The instruction encoder: reads up to three operands, checks them against
// the keyword's operand format and emits the opcode (base opcode plus the
// offset of the addressing form) and the operand fields.
#include "codegen/encoder.h"

#include <initializer_list>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "isa/forms.h"
#include "directives/directives.h"
#include "directives/dispatch.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "scanner/scanner.h"

namespace tms7 {

namespace {

// The RANGE_ values index the limit tables of the object writer. An absolute field is checked here
// against the limits of its class. For a plain relocatable field, the class is announced in the
// object file and the offset is checked against separate limits.
constexpr int RANGE_SIGNED_OR_UNSIGNED = 1;  // -128..255 / -32768..65535
constexpr int RANGE_DISPLACEMENT = 2;        // -128..127
constexpr int RANGE_UNSIGNED = 3;            // 0..255 / 0..65535
constexpr int RANGE_WIDE = 0;                // -256..255 / -65536..65535

// The rest of a parenthesised index "(B)" after an @ or % operand.
void parse_index_register(Assembler& as) {
    // Entered with "(" as the current token and left with the token after ")", so the caller goes
    // on as after a plain operand.
    next_token(as);
    if (as.token.token_class != TK_REG_B) report_error(as, 0, ERR_SYNTAX);
    next_token(as);
    if (as.token.token_class != TK_RPAREN) report_error(as, 0, ERR_SYNTAX);
    next_token(as);
}

// @expr, @expr(B), %expr, %expr(B): the plain and the indexed mode.
void parse_address_operand(Assembler& as, std::uint8_t plain, std::uint8_t indexed,
                           std::uint8_t& mode, int& index) {
    next_token(as);
    parse_expression(as, TERM_OPEN);
    // Operands are passed on as stack indices, not values: the entry also carries the relocation
    // kind and number that emit_operand_value needs later.
    index = as.expr.expr_top;
    if (as.token.token_class == TK_LPAREN) {
        parse_index_register(as);
        mode = indexed;
    } else {
        mode = plain;
    }
}

}  // namespace

// The leading token alone decides the mode, and on return the current token is the one behind the
// operand, where parse_operands looks for a comma.
void parse_operand(Assembler& as, std::uint8_t& mode, int& index) {
    switch (as.token.token_class) {
    case TK_AT: parse_address_operand(as, OM_DIRECT, OM_INDEXED, mode, index); return;
    case TK_PERCENT:
        parse_address_operand(as, OM_IMMEDIATE, OM_IMMEDIATE_INDEXED, mode, index);
        return;
    case TK_MUL:
        next_token(as);
        parse_expression(as, TERM_NONE);
        index = as.expr.expr_top;
        mode = OM_INDIRECT;
        return;
    case TK_REG_A:
    case TK_REG_B:
    case TK_REG_ST:
        mode = as.token.token_class == TK_REG_A ? OM_A : (as.token.token_class == TK_REG_B ? OM_B : OM_ST);
        // A register pushes nothing, so this index is merely the current top and may belong to an
        // earlier operand. For OM_A, OM_B and OM_ST the mode says it all.
        index = as.expr.expr_top;
        next_token(as);
        return;
    // A register number, a peripheral number and a jump target all come out as OM_EXPR. Whether
    // the value becomes a field or a displacement depends on the instruction group and the
    // operand's position.
    default:
        parse_expression(as, TERM_NONE);
        index = as.expr.expr_top;
        mode = OM_EXPR;
        return;
    }
}

namespace {

// ---- Operand formats -------------------------------------------------------

bool in(std::uint8_t mode, std::initializer_list<std::uint8_t> modes) {
    for (std::uint8_t m : modes) {
        if (m == mode) return true;
    }
    return false;
}

// Operands a format does not use must be OM_NONE, so a surplus operand is refused just like a
// wrong mode. Format 13, for example, takes "%5,B" but neither "%5,B,X" nor "A,%5".
bool format_accepts(int format, std::uint8_t op1, std::uint8_t op2, std::uint8_t op3) {
    switch (format) {
    case 2: return op1 == OM_EXPR && op2 == OM_NONE && op3 == OM_NONE;
    case 11: return in(op1, {OM_EXPR, OM_IMMEDIATE, OM_A, OM_B}) && in(op2, {OM_EXPR, OM_A, OM_B}) && op3 == OM_EXPR;
    case 12: return in(op1, {OM_IMMEDIATE, OM_A, OM_B}) && op2 == OM_EXPR && op3 == OM_EXPR;
    case 13: return in(op1, {OM_EXPR, OM_IMMEDIATE, OM_A, OM_B}) && in(op2, {OM_EXPR, OM_A, OM_B}) && op3 == OM_NONE;
    case 14: return in(op1, {OM_IMMEDIATE, OM_A, OM_B}) && op2 == OM_EXPR && op3 == OM_NONE;
    case 15: return in(op1, {OM_EXPR, OM_A, OM_B}) && op2 == OM_NONE && op3 == OM_NONE;
    // One of the two operands must be an expression, but not both: "%5,X", "A,X" and "X,B" pass,
    // "X,X" and "A,B" do not.
    case 17:
        return op3 == OM_NONE && ((in(op1, {OM_IMMEDIATE, OM_A, OM_B}) && op2 == OM_EXPR) ||
                                  (op1 == OM_EXPR && in(op2, {OM_A, OM_B})));
    case 18: return in(op1, {OM_EXPR, OM_A, OM_B, OM_ST}) && op2 == OM_NONE && op3 == OM_NONE;
    case 19: return in(op1, {OM_INDIRECT, OM_DIRECT, OM_INDEXED}) && op2 == OM_NONE && op3 == OM_NONE;
    case 20: return in(op1, {OM_EXPR, OM_IMMEDIATE, OM_IMMEDIATE_INDEXED}) && op2 == OM_EXPR && op3 == OM_NONE;
    case 21: return in(op1, {OM_EXPR, OM_A, OM_B}) && op2 == OM_EXPR && op3 == OM_NONE;
    default: return true;  // formats without parsed operands
    }
}

// ---- Operand fields --------------------------------------------------------

std::uint8_t mode_of(const Assembler& as, int k) { return as.operands.operand_mode[k]; }

// The opcode of the statement's instruction in `form`.
void select_form(Assembler& as, InstructionForm form) {
    // The base opcode is overwritten by the result, so a second call for the same statement would
    // add an offset to an opcode that already has one. Each path through the encoders calls this
    // once at most.
    as.location.current_opcode = form_opcode(as.location.current_opcode, form);
}

void emit_opcode(Assembler& as) {
    emit_value(as, SIZE_BYTE, as.location.current_opcode, RK_ABSOLUTE, 0, RANGE_UNSIGNED);
}

void emit_register_field(Assembler& as, int k) {
    emit_operand_value(as, SIZE_BYTE, as.operands.operand_index[k], RANGE_UNSIGNED);
}

// Both signed and unsigned notation are accepted: -1 and 255 give the same byte FFh.
void emit_immediate_byte(Assembler& as, int k) {
    emit_operand_value(as, SIZE_BYTE, as.operands.operand_index[k], RANGE_SIGNED_OR_UNSIGNED);
}

// An index outside the stack falls back to entry 0, the same rule as in emit_operand_value.
const ExprEntry& operand_entry(const Assembler& as, int k) {
    const auto& stack = as.expr.expr_stack;
    int index = as.operands.operand_index[k];
    return index >= 0 && static_cast<std::size_t>(index) < stack.size() ? stack[index] : stack[0];
}

// The distance from the byte after the displacement to the operand's target.
void emit_displacement(Assembler& as, int k) {
    int index = as.operands.operand_index[k];
    std::uint32_t target = operand_entry(as, k).value;
    // The location counter still stands at the start of the statement, and line_byte_count holds
    // the bytes emitted so far; the 1 is the displacement byte itself. A jump at 1000h with its
    // opcode out has following = 2, so target 1010h gives 0Eh and target 0FF0h gives -18, written
    // as EEh.
    auto following = static_cast<std::uint32_t>(static_cast<std::int32_t>(as.location.line_byte_count) + 1);
    std::uint32_t distance = target - as.location.location_counter - following;
    // The difference is a plain number only if target and location share their relocation, which
    // is why the byte can then go out as RK_ABSOLUTE.
    if (!same_relocation_as_location(as, index)) report_error(as, 1, ERR_RELOCATION_MISMATCH);
    emit_value(as, SIZE_BYTE, distance, RK_ABSOLUTE, 0, RANGE_DISPLACEMENT);
}

// Operands A and B get no field because the opcode implies them. The displacement must come last,
// since it is computed from the bytes already emitted: after an opcode, an immediate and a
// register field it counts from the fourth byte's end.
void emit_standard_operands(Assembler& as) {
    emit_opcode(as);
    if (mode_of(as, 1) == OM_EXPR) emit_register_field(as, 1);
    if (mode_of(as, 1) == OM_IMMEDIATE) emit_immediate_byte(as, 1);
    if (mode_of(as, 2) == OM_EXPR) emit_register_field(as, 2);
    if (mode_of(as, 3) == OM_EXPR) emit_displacement(as, 3);
}

// Declared ahead because encode_dual and substitute_register call each other.
void encode_dual(Assembler& as);

// Encodes the dual-operand statement again with A or B replaced by register n
// as operand 1. The stack has one spare entry beyond its limit for this push.
void substitute_register(Assembler& as, std::uint32_t n) {
    // "A,X" is encoded as if register 0 had been written, "B,X" as register 1. The recursion ends
    // after one step, as operand 1 is then OM_EXPR.
    ExprState& e = as.expr;
    int top = e.expr_top < 0 ? 0 : e.expr_top;
    // The new entry goes above the current top so that the values of operands 2 and 3 stay intact.
    // An empty stack (top -1) counts as top 0, and the index is held to the last entry. The raised
    // expr_top is not restored.
    int index = top + 1 < static_cast<int>(e.expr_stack.size()) ? top + 1 : static_cast<int>(e.expr_stack.size()) - 1;
    e.expr_top = index;
    e.expr_stack[index] = ExprEntry{n, RK_ABSOLUTE, 0, true};
    as.operands.operand_mode[1] = OM_EXPR;
    as.operands.operand_index[1] = index;
    encode_dual(as);
    as.operands.operand_mode[1] = OM_NONE;
}

// ---- Instruction groups ----------------------------------------------------

void encode_dual(Assembler& as) {
    // Operand 1 in A has no form of its own here, and B has one only with A as operand 2; the
    // other cases go through substitute_register. "B,A" therefore takes a bare opcode, while "A,B"
    // takes the opcode and a register field holding 0.
    std::uint8_t op1 = mode_of(as, 1);
    std::uint8_t op2 = mode_of(as, 2);
    if (op1 == OM_A) {
        substitute_register(as, 0);
        return;
    }
    if (op1 == OM_B) {
        if (op2 != OM_A) {
            substitute_register(as, 1);
            return;
        }
        select_form(as, FORM_B_A);
    } else if (op1 == OM_EXPR) {
        select_form(as, op2 == OM_A ? FORM_R_A : (op2 == OM_B ? FORM_R_B : FORM_R_R));
    } else if (op1 == OM_IMMEDIATE) {
        select_form(as, op2 == OM_A ? FORM_I_A : (op2 == OM_B ? FORM_I_B : FORM_I_R));
    }
    emit_standard_operands(as);
}

// MOV has shorter forms with A or B as the source, which must be tried before encode_dual replaces
// the register by a number: "A,X" takes two bytes here but three as register 0 to X.
void encode_mov(Assembler& as) {
    std::uint8_t op1 = mode_of(as, 1);
    std::uint8_t op2 = mode_of(as, 2);
    if (op1 == OM_A && op2 == OM_EXPR) {
        select_form(as, FORM_A_R);
        emit_opcode(as);
        emit_register_field(as, 2);
    } else if (op1 == OM_A && op2 == OM_B) {
        select_form(as, FORM_A_B);
        emit_opcode(as);
    } else if (op1 == OM_B && op2 == OM_EXPR) {
        select_form(as, FORM_B_R);
        emit_opcode(as);
        emit_register_field(as, 2);
    } else {
        encode_dual(as);  // the other MOV forms are those of the dual-operand instructions
    }
}

// Operand 1 as an expression means the peripheral is the source, and operand 2 then picks A or B.
// Otherwise the peripheral is operand 2, and emit_standard_operands writes its number through the
// same byte field as a register number.
void encode_peripheral(Assembler& as) {
    std::uint8_t op1 = mode_of(as, 1);
    std::uint8_t op2 = mode_of(as, 2);
    if (op1 == OM_A) select_form(as, FORM_A_P);
    if (op1 == OM_B) select_form(as, FORM_B_P);
    if (op1 == OM_IMMEDIATE) select_form(as, FORM_I_P);
    if (op1 == OM_EXPR) select_form(as, op2 == OM_B ? FORM_P_B : FORM_P_A);
    emit_standard_operands(as);
}

void encode_single(Assembler& as) {
    switch (mode_of(as, 1)) {
    case OM_A: select_form(as, FORM_A); emit_opcode(as); break;
    case OM_B: select_form(as, FORM_B); emit_opcode(as); break;
    case OM_EXPR:
        select_form(as, FORM_R);
        emit_opcode(as);
        emit_register_field(as, 1);
        break;
    case OM_ST:
        select_form(as, FORM_ST);
        emit_opcode(as);
        break;
    default: emit_opcode(as); break;
    }
    // With a second operand the statement also jumps. Its displacement follows the register field,
    // if there is one, and so counts from the true end of the instruction.
    if (mode_of(as, 2) == OM_EXPR) emit_displacement(as, 2);
}

// The mode sets the field's width: a word for direct, immediate and indexed operands, a byte for
// the register number of the indirect and register forms. "%1234h,5" gives the opcode, 12h, 34h
// and 05h.
void encode_extended(Assembler& as) {
    int index = as.operands.operand_index[1];
    switch (mode_of(as, 1)) {
    case OM_DIRECT:
        select_form(as, FORM_DIRECT);
        emit_opcode(as);
        emit_operand_value(as, SIZE_WORD, index, RANGE_UNSIGNED);
        break;
    case OM_IMMEDIATE:
        select_form(as, FORM_MOVD_IMMEDIATE);
        emit_opcode(as);
        emit_operand_value(as, SIZE_WORD, index, RANGE_SIGNED_OR_UNSIGNED);
        break;
    case OM_INDIRECT:
    case OM_EXPR:
        select_form(as, mode_of(as, 1) == OM_INDIRECT ? FORM_INDIRECT : FORM_MOVD_REGISTER);
        emit_opcode(as);
        emit_operand_value(as, SIZE_BYTE, index, RANGE_UNSIGNED);
        break;
    case OM_INDEXED:
    case OM_IMMEDIATE_INDEXED:
        select_form(as, mode_of(as, 1) == OM_INDEXED ? FORM_INDEXED : FORM_MOVD_INDEXED);
        emit_opcode(as);
        emit_operand_value(as, SIZE_WORD, index, RANGE_WIDE);
        break;
    default: emit_opcode(as); break;
    }
    if (mode_of(as, 2) == OM_EXPR) emit_register_field(as, 2);  // MOVD destination
}

void encode_trap(Assembler& as) {
    int n = absolute_value_in_range(as, as.operands.operand_index[1], 0, HIGHEST_TRAP_NUMBER);
    // The trap number is part of the opcode and not a field, so a number outside the range is
    // replaced by 0 before it can select an opcode beyond the trap group.
    if (n < 0 || n > HIGHEST_TRAP_NUMBER) n = 0;
    as.location.current_opcode = form_opcode(as.location.current_opcode, FORM_TRAP, n);
    emit_opcode(as);
}

}  // namespace

void parse_operands(Assembler& as) {
    OperandState& ops = as.operands;
    // Modes left over from the previous statement would make check_operands see operands that are
    // not there. The indices are not cleared, so an index means something only where its mode is
    // set.
    for (int k = 1; k <= 3; ++k) ops.operand_mode[k] = OM_NONE;
    parse_operand(as, ops.operand_mode[1], ops.operand_index[1]);
    int count = 1;
    // After the third operand a further comma is left as the current token.
    while (as.token.token_class == TK_COMMA && count < 3) {
        next_token(as);
        count += 1;
        parse_operand(as, ops.operand_mode[count], ops.operand_index[count]);
    }
}

bool check_operands(Assembler& as) {
    int k = as.driver.keyword_index;
    // The keyword index is tested before it is used on keyword_table; without a valid keyword the
    // operands count as not fitting.
    if (k < 0 || k >= KEYWORD_COUNT) return false;
    const OperandState& ops = as.operands;
    return format_accepts(keyword_table[k].keyword_format, ops.operand_mode[1], ops.operand_mode[2],
                          ops.operand_mode[3]);
}

// The instruction groups take the modes left by parse_operands as fitting the keyword, so
// check_operands belongs before this call. A statement class without a case emits nothing.
void encode_statement(Assembler& as) {
    // Every statement that emits bytes comes here: the data directives'
    // bytes are data, all others an instruction's (for the debug record).
    as.debug.kind = DebugKind::code;
    switch (as.driver.statement_class) {
    case KC_TEXT:
        as.debug.kind = DebugKind::data;
        text_directive(as);
        break;
    case KC_BYTE:
    case KC_DATA:
    case KC_LONG:
        as.debug.kind = DebugKind::data;
        data_list_directive(as);
        break;
    case KC_NO_OPERAND: emit_opcode(as); break;
    case KC_JUMP:
        emit_opcode(as);
        // The opcode has to be out first: the displacement relies on it being counted in
        // line_byte_count.
        emit_displacement(as, 1);
        break;
    case KC_DUAL: encode_dual(as); break;
    case KC_MOV: encode_mov(as); break;
    case KC_PERIPHERAL: encode_peripheral(as); break;
    case KC_SINGLE: encode_single(as); break;
    case KC_EXTENDED: encode_extended(as); break;
    case KC_TRAP: encode_trap(as); break;
    default: break;
    }
}

}  // namespace tms7
