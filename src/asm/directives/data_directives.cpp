// The data and storage directives: TEXT, BYTE, DATA and LONG put constants
// into the current segment; BSS and BES reserve space without data.
#include <cstdint>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "directives/directives.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "object/format.h"
#include "scanner/scanner.h"

namespace tms7 {

namespace {

constexpr int DATA_RANGE_CLASS = 1;
// More items than a line can hold: a bound that no real line reaches.
constexpr int DATA_ITEM_LIMIT = 2 * TEXT_BUFFER_SIZE;

bool at_field_end(const Assembler& as) {
    return as.token.token_class == TK_BLANK || as.token.token_class == TK_EOL;
}

int data_size_of(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_DATA: return SIZE_WORD;
    case KC_LONG: return SIZE_LONG;
    default: return SIZE_BYTE;
    }
}

}  // namespace

void text_directive(Assembler& as) {
    TokenState& t = as.token;
    bool negate_last = false;
    if (t.token_class == TK_MINUS) {
        negate_last = true;
        next_token(as);
    }
    if (t.token_class != TK_STRING) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    if (as.driver.assembling) {
        int length = t.string_length;
        if (length < 0) length = 0;
        if (length > TEXT_BUFFER_SIZE - 2) length = TEXT_BUFFER_SIZE - 2;
        emit_object_byte(as, TAG_TEXT);
        emit_object_byte(as, static_cast<std::uint32_t>(length));
        // With "-" the last character is stored negated (an empty text has none).
        const bool negated = negate_last && length > 0;
        const int plain = negated ? length - 1 : length;
        for (int i = 1; i <= plain; ++i) emit_code_byte(as, t.string_value[static_cast<std::size_t>(i)]);
        if (negated) {
            emit_code_byte(as, (0u - t.string_value[static_cast<std::size_t>(length)]) & 0xFFu);
        }
    }
    next_token(as);
}

void data_list_directive(Assembler& as) {
    const int size = data_size_of(as.driver.statement_class);
    ExprState& e = as.expr;
    for (int item = 0; item < DATA_ITEM_LIMIT; ++item) {
        if (item > 0 && e.expr_top > 0) next_token(as);  // the ","
        e.expr_top = 0;
        parse_expression(as, TERM_NONE);
        if (as.driver.assembling) emit_operand_value(as, size, e.expr_top, DATA_RANGE_CLASS);
        if (at_field_end(as)) return;
    }
}

void reserve_directive(Assembler& as) {
    if (!as.driver.assembling) return;
    LocationState& loc = as.location;
    const ExprEntry& operand = as.expr.expr_stack[static_cast<std::size_t>(as.expr.expr_top)];
    if (operand.reloc != RK_ABSOLUTE) report_error(as, 0, ERR_NOT_ABSOLUTE);
    loc.location_counter += operand.value;
    if (as.driver.statement_class == KC_BES) loc.line_location = loc.location_counter;
    emit_location_record(as);
}

}  // namespace tms7
