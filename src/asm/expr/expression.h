// The expression parser and evaluator: one left-to-right sweep with an operand
// stack (expr_stack, which also carries results to the callers) and an operator
// stack, with relocation kinds for values the linker must complete.
#pragma once

#include <array>
#include <cstdint>

namespace tms7 {

struct Assembler;

enum RelocKind : std::uint8_t {
    RK_ABSOLUTE = 0, RK_RELOCATABLE = 1, RK_EXTERNAL = 2, RK_SEGMENT = 3,
    RK_SEGMENT_BEGIN = 4, RK_SEGMENT_END = 5,
    RK_LOW_RELOCATABLE = 6, RK_LOW_EXTERNAL = 7,
    RK_HIGH_RELOCATABLE = 8, RK_HIGH_EXTERNAL = 9,
    RK_LWRD_RELOCATABLE = 10, RK_LWRD_EXTERNAL = 11,
    RK_HWRD_RELOCATABLE = 12, RK_HWRD_EXTERNAL = 13,
};
static_assert(RK_HWRD_EXTERNAL == 13);

struct ExprEntry {
    std::uint32_t value = 0;
    std::uint8_t reloc = RK_ABSOLUTE;
    std::uint16_t number = 0;
    bool resolved = true;
};

inline constexpr int EXPR_STACK_LIMIT = 30;     // entries 1..30 for operands
inline constexpr int OPERATOR_STACK_LIMIT = 20; // entries 1..20 above the marker

// Set of token categories that may end an expression besides the end tokens.
enum ExprTerminators : std::uint8_t { TERM_NONE = 0, TERM_CLOSE = 1, TERM_OPEN = 2 };

struct ExprState {
    // Entry 0 is an absolute 0; one spare entry beyond the limit serves the
    // encoder's register substitution.
    std::array<ExprEntry, EXPR_STACK_LIMIT + 2> expr_stack{};
    int expr_top = 0;
    std::array<std::uint8_t, OPERATOR_STACK_LIMIT + 1> operator_stack{};
    int operator_top = 0;
    bool expression_defined = true;
};

// Reads one expression starting at the current token; leaves the result on top
// of expr_stack. `terminators` is a combination of ExprTerminators.
void parse_expression(Assembler& as, std::uint8_t terminators);

// True when entry `index` has the relocation of the current location counter.
bool same_relocation_as_location(Assembler& as, int index);

// Reports `code` in the current pass when value errors are enabled for the line.
void report_value_error(Assembler& as, std::uint8_t code);

}  // namespace tms7
