// Conditional assembly: IF, ELSE and ENDIF switch `assembling` off and on.
// The nesting is counted even inside skipped branches, so that the ENDIF of a
// nested IF is told from the one that ends the skipped branch.
#include "source/conditional.h"

#include <algorithm>

#include "assembler.h"
#include "listing/diagnostics.h"
#include "scanner/scanner.h"

namespace tms7 {

namespace {

// The string form: 'a' = 'b', 'a' .EQ. 'b', 'a' <> 'b' or 'a' .NE. 'b' ending the
// operand field. Returns false when the field is not of that form; the scanner
// then goes back to just after the first string (its position and string value;
// the token text and length stay those of the last token scanned). Otherwise
// sets `skip`.
bool compare_strings(Assembler& as, bool& skip) {
    TokenState& t = as.token;
    if (t.token_class != TK_STRING) return false;
    const std::uint8_t saved_char = t.current_char;
    const int saved_position = t.line_position;
    const TextBuffer first = t.string_value;
    const int first_length = t.string_length;
    next_token(as);
    if (t.token_class == TK_EQUALS || t.token_class == TK_EQ || t.token_class == TK_NE) {
        bool not_equal = t.token_class == TK_NE;
        next_token(as);
        if (t.token_class == TK_STRING) {
            const TextBuffer second = t.string_value;
            const int second_length = t.string_length;
            next_token(as);
            if (t.token_class == TK_BLANK || t.token_class == TK_EOL) {
                bool equal = first_length == second_length &&
                             std::equal(&first[1], &first[1] + first_length, &second[1]);
                skip = not_equal ? equal : !equal;
                return true;
            }
        }
    }
    t.current_char = saved_char;
    t.line_position = saved_position;
    t.string_value = first;
    t.string_length = first_length;
    t.token_class = TK_STRING;
    return false;
}

void switch_off(Assembler& as) {
    PassState& ps = as.pass();
    as.driver.assembling = false;
    ps.if_false_depth = ps.if_depth;
    as.listing.list_this_line = as.listing.list_this_line && ps.lstout > 0 && ps.lstcnd < 1;
}

}  // namespace

void if_directive(Assembler& as) {
    PassState& ps = as.pass();
    ps.if_depth = static_cast<std::int16_t>(ps.if_depth + 1);
    if (as.facts_record.out) facts_if(as);
    bool skip = false;
    if (!compare_strings(as, skip)) {
        parse_expression(as, TERM_NONE);
        const ExprEntry& result = as.expr.expr_stack[as.expr.expr_top];
        if (result.reloc != RK_ABSOLUTE) {
            // Inside a skipped branch the condition does not matter; forcing the
            // report there would switch assembly on in the middle of the branch.
            skip = false;
            if (as.driver.assembling) report_error_forced(as, ERR_NOT_ABSOLUTE);
        } else {
            skip = result.value == 0;
        }
    }
    if (as.driver.assembling && skip) switch_off(as);
}

void else_directive(Assembler& as) {
    PassState& ps = as.pass();
    if (ps.if_depth == 0) {
        report_error_forced(as, ERR_BAD_NESTING);
        return;
    }
    if (as.facts_record.out) facts_else(as);
    if (ps.if_false_depth == ps.if_depth) {
        resume_assembling(as);
        ps.if_false_depth = 0;
    } else if (ps.if_false_depth == 0) {
        switch_off(as);
    }
}

void resume_assembling(Assembler& as) { as.driver.assembling = true; }

void report_error_forced(Assembler& as, std::uint8_t code) {
    resume_assembling(as);
    report_error(as, as.driver.pass_index, code);
}

void endif_directive(Assembler& as) {
    PassState& ps = as.pass();
    if (ps.if_depth == 0) {
        report_error_forced(as, ERR_BAD_NESTING);
        return;
    }
    if (as.facts_record.out) facts_endif(as);
    if (ps.if_false_depth == ps.if_depth) {
        ps.if_false_depth = 0;
        resume_assembling(as);
    }
    ps.if_depth = static_cast<std::int16_t>(ps.if_depth - 1);
}

}  // namespace tms7
