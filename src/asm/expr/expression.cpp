// The expression parser and evaluator. Operands go on expr_stack, operators on
// operator_stack; an operator is applied (reduced) as soon as one of equal or
// looser binding arrives, so one left-to-right sweep evaluates the expression.
#include "expr/expression.h"

#include <utility>

#include "assembler.h"
#include "expr/arith.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "scanner/scanner.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// Token categories of the follow check (codes shared with the token classes).
constexpr int CAT_OPERAND = TK_OPERAND;
constexpr int CAT_UNARY = TK_UNARY;
constexpr int CAT_BINARY = TK_BINARY;
constexpr int CAT_CLOSE = TK_RPAREN;
constexpr int CAT_OPEN = TK_LPAREN;
constexpr int CAT_END = TK_EOL;  // also the start of an expression
// Token classes are unsigned bytes, so -1 cannot collide with a category that reuses a class code.
constexpr int CAT_NOT_ALLOWED = -1;

// Classifies mostly by numeric range, so the order of the token classes matters: a class moved out
// of its range changes category. A class that fits no range and no case gives CAT_NOT_ALLOWED,
// which run() turns into a syntax error.
int category_of(std::uint8_t token_class) {
    if (token_class <= TK_DOLLAR) return CAT_OPERAND;
    if (token_class >= TK_MUL && token_class <= TK_LT) return CAT_BINARY;
    if (token_class >= TK_SFB && token_class <= TK_NOT) return CAT_UNARY;
    switch (token_class) {
    case TK_COMMA: case TK_BLANK: case TK_EOL: case TK_RPAREN: case TK_LPAREN:
        return token_class;
    default:
        return CAT_NOT_ALLOWED;
    }
}

// run() tests for these after each token it has acted on, whatever terminators the caller passed,
// and leaves the end token current for the caller.
bool is_end_token(std::uint8_t token_class) {
    return token_class == TK_COMMA || token_class == TK_BLANK || token_class == TK_EOL;
}

// With TERM_OPEN, an operand followed by "(" can end the expression there, so the caller can read
// the parenthesised part itself.
bool in_terminators(int category, std::uint8_t terminators) {
    return (category == CAT_CLOSE && (terminators & TERM_CLOSE) != 0) ||
           (category == CAT_OPEN && (terminators & TERM_OPEN) != 0);
}

void syntax_error(Assembler& as) { report_error(as, 0, ERR_SYNTAX); }

// Operands are numbered from 1, so expr_top is also their count. With 30 held, a further one is
// reported and dropped and the stack stays as it was.
void push_value(Assembler& as, std::uint32_t value, std::uint8_t reloc, std::uint16_t number) {
    ExprState& e = as.expr;
    if (e.expr_top < 0) e.expr_top = 0;
    if (e.expr_top >= EXPR_STACK_LIMIT) {
        report_error(as, 0, ERR_EXPR_COMPLEX);
        return;
    }
    e.expr_top += 1;
    e.expr_stack[e.expr_top] = ExprEntry{value, reloc, number, true};
}

// parse_expression has already put the leading unary plus in entry 1, so 19 entries remain for
// operators and parentheses waiting at the same time.
void push_operator(Assembler& as, std::uint8_t token_class) {
    ExprState& e = as.expr;
    if (e.operator_top >= OPERATOR_STACK_LIMIT) {
        report_error(as, 0, ERR_EXPR_COMPLEX);
        return;
    }
    e.operator_top += 1;
    e.operator_stack[e.operator_top] = token_class;
}

// Takes the top operand; final kinds (4..13) cannot be operated on and give
// an absolute 0. An empty stack delivers entry 0, an absolute 0.
ExprEntry pop_value(Assembler& as) {
    ExprState& e = as.expr;
    // The clamp keeps the index within the operand entries even when expr_top was left outside
    // 0..30.
    int top = e.expr_top < 0 ? 0 : (e.expr_top > EXPR_STACK_LIMIT ? EXPR_STACK_LIMIT : e.expr_top);
    ExprEntry x = top == 0 ? ExprEntry{} : e.expr_stack[top];
    // Kinds above RK_SEGMENT are finished requests to the linker. For example, .LOW. of a
    // relocatable operand gives kind 6; adding 1 to that result reports a conflict and goes on as
    // 0 + 1.
    if (x.reloc > RK_SEGMENT) {
        report_value_error(as, ERR_TYPE_CONFLICT);
        x = ExprEntry{};
    }
    e.expr_top = top > 0 ? top - 1 : 0;
    return x;
}

// The selector is read as a signed 16-bit number: 1..6 picks date_time[0..5], while 0, 7 or 0xFFFF
// (-1) is a range error with result 0.
std::uint32_t date_field(Assembler& as, std::uint32_t selector) {
    int n = static_cast<std::int16_t>(static_cast<std::uint16_t>(selector & 0xFFFFu));
    if (n < 1 || n > 6) {
        report_error(as, 1, ERR_VALUE_RANGE);
        return 0;
    }
    // Keeps two decimal digits, so 1987 gives 87. A negative remainder such as -13 is moved up to
    // 87, which keeps the result in 0..99.
    int field = as.driver.date_time[static_cast<std::size_t>(n - 1)] % 100;
    if (field < 0) field += 100;
    return static_cast<std::uint32_t>(field);
}

// .LOW. .HIGH. .LWRD. .HWRD.: computed for an absolute operand, otherwise
// handed to the linker as a final relocation kind.
ExprEntry reduce_part(Assembler& as, std::uint8_t op, ExprEntry x) {
    std::uint32_t v = x.value;
    std::uint8_t relocatable_kind = RK_LOW_RELOCATABLE;
    switch (op) {
    case TK_LOW: v &= 0xFFu; relocatable_kind = RK_LOW_RELOCATABLE; break;
    case TK_HIGH: v = (v >> 8) & 0xFFu; relocatable_kind = RK_HIGH_RELOCATABLE; break;
    case TK_LWRD: v &= 0xFFFFu; relocatable_kind = RK_LWRD_RELOCATABLE; break;
    default: v = (v >> 16) & 0xFFFFu; relocatable_kind = RK_HWRD_RELOCATABLE; break;
    }
    // The part can be cut out now only when the value is final: 0x12345678 gives 0x78, 0x56,
    // 0x5678 and 0x1234 for the four operators. Any other operand keeps its whole x.value, because
    // the part depends on the address the linker adds.
    if (x.reloc == RK_ABSOLUTE) return ExprEntry{v, RK_ABSOLUTE, 0, true};
    if (x.reloc != RK_RELOCATABLE && x.reloc != RK_EXTERNAL) report_value_error(as, ERR_TYPE_CONFLICT);
    // Each external kind is numbered one above its relocatable partner, so 6 becomes 7 and 12
    // becomes 13. RelocKind must keep these pairs adjacent.
    std::uint8_t kind = x.reloc == RK_RELOCATABLE ? relocatable_kind
                                                  : static_cast<std::uint8_t>(relocatable_kind + 1);
    return ExprEntry{x.value, kind, x.number, true};
}

// Pops one operand and returns the result for reduce to push. A type conflict is reported but
// still yields an entry, so the stack depth stays right and the sweep goes on.
ExprEntry reduce_unary(Assembler& as, std::uint8_t op) {
    ExprEntry x = pop_value(as);
    switch (op) {
    case TK_LOW: case TK_HIGH: case TK_LWRD: case TK_HWRD:
        return reduce_part(as, op, x);
    case TK_SFB: case TK_SFE:
        if (x.reloc != RK_SEGMENT) report_value_error(as, ERR_TYPE_CONFLICT);
        // The segment number travels on with a final kind, so pop_value rejects the result as an
        // operand of any further operator.
        return ExprEntry{x.value, op == TK_SFB ? std::uint8_t{RK_SEGMENT_BEGIN} : std::uint8_t{RK_SEGMENT_END},
                         x.number, true};
    default:
        break;
    }
    // Minus, .NOT. and the date function need a number known now; no relocation kind could express
    // the negation of an address.
    if (x.reloc != RK_ABSOLUTE) report_value_error(as, ERR_TYPE_CONFLICT);
    std::uint32_t v = 0;
    if (op == TK_UMINUS) {
        v = arith::neg(x.value);
    } else if (op == TK_NOT) {
        v = arith::bit_not(x.value);
    } else {
        v = date_field(as, x.value);
    }
    return ExprEntry{v, RK_ABSOLUTE, 0, true};
}

// The relocation of l op r, with type conflicts reported.
ExprEntry combine_kinds(Assembler& as, std::uint8_t op, ExprEntry l, ExprEntry r) {
    // Settles only kind and number; reduce fills in the value afterwards.
    ExprEntry result{0, RK_ABSOLUTE, 0, true};
    bool conflict = false;
    if (op == TK_PLUS) {
        // Moving the relocated side to l lets one test on r cover both orders: 5 + label and label
        // + 5 both keep the label's kind. The values need no swap, as reduce computes from its own
        // copies.
        if (l.reloc == RK_ABSOLUTE) {
            std::swap(l.reloc, r.reloc);
            std::swap(l.number, r.number);
        }
        conflict = r.reloc != RK_ABSOLUTE;
        result.reloc = l.reloc;
        result.number = l.number;
    } else if (op == TK_MINUS && l.reloc == RK_RELOCATABLE) {
        if (r.reloc == RK_ABSOLUTE) {
            result.reloc = RK_RELOCATABLE;
            result.number = l.number;
        } else {
            // Two addresses in one segment keep their distance wherever the linker puts it, so
            // 0x120 - 0x100 is the absolute 0x20. Addresses with different numbers conflict.
            conflict = !(r.reloc == RK_RELOCATABLE && r.number == l.number);
        }
    } else if (op == TK_MINUS && l.reloc != RK_ABSOLUTE) {
        // From an external or a segment only an absolute value can be subtracted; even an external
        // minus itself is a conflict.
        conflict = r.reloc != RK_ABSOLUTE;
        result.reloc = l.reloc;
        result.number = l.number;
    } else {
        // All other operators, comparisons included, take absolute operands. A constant minus an
        // address also ends up here and conflicts.
        conflict = l.reloc != RK_ABSOLUTE || r.reloc != RK_ABSOLUTE;
    }
    if (conflict) report_value_error(as, ERR_TYPE_CONFLICT);
    return result;
}

// Works on the bare 32-bit values whatever their kinds, so an expression with a reported type
// conflict still gets a value.
std::uint32_t binary_value(std::uint8_t op, std::uint32_t l, std::uint32_t r) {
    using namespace arith;
    switch (op) {
    case TK_MUL: return mul(l, r);
    case TK_DIV: return div(l, r);
    case TK_MOD: return rem(l, r);
    case TK_SHR: return shr(l, r);
    case TK_SHL: return shl(l, r);
    case TK_PLUS: return add(l, r);
    case TK_MINUS: return sub(l, r);
    case TK_AND: return bit_and(l, r);
    case TK_OR: return bit_or(l, r);
    case TK_XOR: return bit_xor(l, r);
    case TK_EQUALS: case TK_EQ: return eq(l, r);
    case TK_NE: return ne(l, r);
    case TK_GT: return gt(l, r);
    case TK_LT: return lt(l, r);
    case TK_GE: return ge(l, r);
    case TK_LE: return le(l, r);
    case TK_UGT: return ugt(l, r);
    case TK_ULT: return ult(l, r);
    default: return 0;
    }
}

// Takes the top operator off the operator stack and applies it.
void reduce(Assembler& as) {
    ExprState& e = as.expr;
    if (e.operator_top <= 0) return;
    std::uint8_t op = e.operator_stack[e.operator_top];
    e.operator_top -= 1;
    // A unary plus leaves its operand untouched on the stack, so there is nothing to pop or push.
    if (op == TK_UPLUS || op == TK_LPAREN) return;
    ExprEntry result;
    // Relies on the unary operators being numbered from TK_SFB upwards and the binary ones below
    // it.
    if (op >= TK_SFB) {
        result = reduce_unary(as, op);
    } else {
        // The right operand was pushed last and comes off first; the other order would turn 7 - 2
        // into 2 - 7.
        ExprEntry r = pop_value(as);
        ExprEntry l = pop_value(as);
        result = combine_kinds(as, op, l, r);
        result.value = binary_value(op, l.value, r.value);
    }
    push_value(as, result.value, result.reloc, result.number);
}

// What the sweep does after a token: next reads on, finish applies the pending operators, stop
// leaves them unapplied after an error.
enum class Step { next, finish, stop };

// One call of parse_expression: the local state of the sweep.
struct ExpressionParse {
    Assembler& as;
    std::uint8_t terminators;
    int previous = CAT_END;
    // Cleared by push_symbol and copied to the result by stop(). It is kept here because each
    // reduction pushes a fresh entry marked resolved.
    bool all_resolved = true;

    void push_symbol();
    void push_string();
    Step act(std::uint8_t op, int category);
    Step close_parenthesis();
    void finish();
    void stop();
    void run();
};

// A symbol defined on the current line number counts as a backward reference
// only when an earlier statement of this pass defined it: lines of one macro
// expansion share the call's line number.
bool defined_earlier_in_pass(const Assembler& as, const SymbolEntry& s) {
    // The range excludes the current statement, so a symbol is not an earlier definition of
    // itself, and it excludes serials from before this pass.
    return s.defined_serial >= as.driver.pass_start_serial && s.defined_serial < as.driver.statement_serial;
}

void ExpressionParse::push_symbol() {
    int slot = enter_symbol(as);
    record_reference(as, slot);
    if (as.facts_record.out) facts_reference(as, slot, as.token.line_position - as.token.token_length, as.token.token_length);
    const SymbolEntry& s = symbol_at(as, slot);
    std::int32_t line = as.pass().line_number;
    if (s.kind == external && s.line > line) report_error(as, 1, ERR_MULTIPLE_DECL);
    if ((s.attributes & ATTR_DEFINED) == 0) {
        // An absolute 0 takes the place of the missing value so that operators still find their
        // operand; expression_defined lets the caller tell it from a real 0.
        as.expr.expression_defined = false;
        push_value(as, 0, RK_ABSOLUTE, 0);
        all_resolved = false;
        report_value_error(as, ERR_UNDEFINED_LABEL);  // the name is the current token
        return;
    }
    if (s.kind == segment) {
        push_value(as, 0, RK_SEGMENT, static_cast<std::uint16_t>(s.attributes & 0xFFu));
    } else {
        // Bit 15 of the attributes travels with the number in the low byte;
        // same_relocation_as_location masks it off before comparing.
        push_value(as, s.value, s.kind, static_cast<std::uint16_t>(s.attributes & 0x80FFu));
    }
    if (s.line == 0 || s.line > line || (s.line == line && !defined_earlier_in_pass(as, s))) {
        all_resolved = false;
    }
}

// A string operand: its characters as base-256 digits, so only the last four
// remain in the 32-bit value.
void ExpressionParse::push_string() {
    const TokenState& t = as.token;
    std::uint32_t value = 0;
    int length = t.string_length < TEXT_BUFFER_SIZE ? t.string_length : TEXT_BUFFER_SIZE - 1;
    // The text starts at index 1. In ASCII, AB gives 0x4142, and ABCDE gives 0x42434445 together
    // with the error below; an empty string gives 0.
    for (int i = 1; i <= length; ++i) value = (value << 8) + t.string_value[static_cast<std::size_t>(i)];
    if (t.string_length > 4) report_error(as, 0, ERR_INVALID_STRING);
    push_value(as, value, RK_ABSOLUTE, 0);
}

Step ExpressionParse::act(std::uint8_t op, int category) {
    ExprState& e = as.expr;
    switch (op) {
    case TK_NAME: push_symbol(); return Step::next;
    case TK_NUMBER: push_value(as, as.token.token_value, RK_ABSOLUTE, 0); return Step::next;
    case TK_STRING: push_string(); return Step::next;
    case TK_DOLLAR:
        push_value(as, as.location.location_counter, as.location.current_segment_kind,
                   as.location.current_segment_number);
        return Step::next;
    case TK_RPAREN: return close_parenthesis();
    default: break;
    }
    if (category == CAT_BINARY) {
        // A larger precedence number binds looser. Reducing on equality makes operators group to
        // the left: in 10 - 4 - 3 the second minus first forces 10 - 4, giving 3 and not 9. The
        // table must rank "(" looser than every binary operator, or this loop would drop an open
        // parenthesis.
        while (e.operator_top > 0 &&
               operator_precedence[op] >= operator_precedence[e.operator_stack[e.operator_top]]) {
            reduce(as);
        }
    }
    // Unary operators are pushed without reducing anything, so in a chain of them the innermost is
    // applied first.
    push_operator(as, op);  // "(", unary and binary operators
    return Step::next;
}

// A ")" closes a "(" of this expression, or else it belongs to the caller.
Step ExpressionParse::close_parenthesis() {
    ExprState& e = as.expr;
    bool open_here = false;
    // Starts at entry 1 because the bottom marker in entry 0 is itself a "("; counting it would
    // claim the caller's ")" as one of this expression's.
    for (int i = 1; i <= e.operator_top; ++i) open_here = open_here || e.operator_stack[i] == TK_LPAREN;
    if (open_here) {
        while (e.operator_top > 0 && e.operator_stack[e.operator_top] != TK_LPAREN) reduce(as);
        if (e.operator_top > 0) e.operator_top -= 1;
        return Step::next;
    }
    // The ")" stays the current token for the caller to consume.
    if ((terminators & TERM_CLOSE) != 0) return Step::finish;
    next_token(as);
    syntax_error(as);
    return Step::stop;
}

// Applies every pending operator; an unclosed "(" is a syntax error.
void ExpressionParse::finish() {
    ExprState& e = as.expr;
    if (e.operator_top == 1 && e.operator_stack[1] == TK_UPLUS) {
        e.operator_top = 0;  // a single operand: only the leading unary plus is pending
        return stop();
    }
    while (e.operator_top > 0) {
        std::uint8_t op = e.operator_stack[e.operator_top];
        if (op == TK_LPAREN) {
            // Operators still below the "(" are left unapplied; the next parse_expression call
            // resets the stack.
            syntax_error(as);
            break;
        }
        if (op == TK_UPLUS) {
            e.operator_top -= 1;  // reduce's step for the leading unary plus: nothing to apply
            continue;
        }
        reduce(as);
    }
    stop();
}

void ExpressionParse::stop() {
    ExprState& e = as.expr;
    int top = e.expr_top < 0 ? 0 : (e.expr_top > EXPR_STACK_LIMIT ? EXPR_STACK_LIMIT : e.expr_top);
    // The flag covers the whole expression: one unresolved symbol marks the result, even where the
    // reductions gave an absolute value.
    e.expr_stack[static_cast<std::size_t>(top)].resolved = all_resolved;
}

void ExpressionParse::run() {
    TokenState& t = as.token;
    for (;;) {
        // ">" where an operand must come is the hexadecimal prefix: rescan as "^".
        if (t.token_class == TK_GT && t.token_length >= 1 && t.token_text[1] == '>' &&
            (previous == CAT_UNARY || previous == CAT_BINARY || previous == CAT_OPEN ||
             previous == CAT_END)) {
            // Stepping back one position makes the scanner read the digits again behind a "^".
            // After an operand or ")" the sign remains the greater-than operator.
            t.line_position -= 1;
            t.current_char = '^';
            next_token(as);
        }
        std::uint8_t op = t.token_class;
        int category = category_of(op);
        if (category == CAT_NOT_ALLOWED) {
            syntax_error(as);
            next_token(as);
            return stop();
        }
        // Tells sign from operator: in 3 * -2 the minus follows a binary operator and is unary, in
        // 3 - 2 it follows an operand and is binary.
        bool unary_place = previous == CAT_END || previous == CAT_OPEN || previous == CAT_BINARY;
        if ((op == TK_PLUS || op == TK_MINUS) && unary_place) {
            op = op == TK_PLUS ? std::uint8_t{TK_UPLUS} : std::uint8_t{TK_UMINUS};
            category = CAT_UNARY;
        }
        if (!expression_follow(previous, category)) {
            // A terminator ends the expression only where an end could stand.
            if (in_terminators(category, terminators) && expression_follow(previous, CAT_END)) return finish();
            syntax_error(as);
            next_token(as);
            return stop();
        }
        Step step = act(op, category);
        if (step == Step::finish) return finish();
        if (step == Step::stop) return stop();
        next_token(as);
        if (is_end_token(t.token_class)) {
            // Checked against the category just handled, since previous is not updated yet. An
            // expression that breaks off after an operator is an error, and the end token is not
            // skipped.
            if (expression_follow(category, CAT_END)) return finish();
            syntax_error(as);
            return stop();
        }
        previous = category;
    }
}

}  // namespace

void report_value_error(Assembler& as, std::uint8_t code) {
    if (as.driver.report_value_errors) report_error(as, as.driver.pass_index, code);
}

bool same_relocation_as_location(Assembler& as, int index) {
    if (index < 0 || index >= static_cast<int>(as.expr.expr_stack.size())) return false;
    const ExprEntry& x = as.expr.expr_stack[static_cast<std::size_t>(index)];
    // The number is compared by its low byte because push_symbol may have passed bit 15 along with
    // it.
    return x.reloc == as.location.current_segment_kind &&
           (x.number & 0xFFu) == as.location.current_segment_number;
}

void parse_expression(Assembler& as, std::uint8_t terminators) {
    ExprState& e = as.expr;
    // expr_stack is not reset: the result lands above whatever is already there, so a caller can
    // parse several operands in a row, and has to take them off itself.
    e.expression_defined = true;
    e.operator_stack[0] = TK_LPAREN;  // bottom marker
    e.operator_stack[1] = TK_UPLUS;   // every expression starts with a unary plus
    e.operator_top = 1;
    ExpressionParse parse{as, terminators};
    parse.run();
}

}  // namespace tms7
