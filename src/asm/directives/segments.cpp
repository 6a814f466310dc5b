// The segment and location directives: ASEG, RSEG, STACK, COMMON, ORG, EVEN,
// and the bookkeeping of the counters of the segments left and entered.
#include <cstdint>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "directives/dispatch.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "object/format.h"
#include "scanner/scanner.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// The type sits above the segment number in a symbol's attribute word: COMMON, type 2, becomes
// 0x2000.
constexpr int SEGMENT_TYPE_SHIFT = 12;

// `given` tells "(0)" from no parameter at all. Both leave the value 0, but re-entering a segment
// with "(0)" is an error.
struct SegmentParameter {
    bool given = false;
    int value = 0;
};

// True the first time the segment in `slot` is entered in the running pass.
bool first_entry_in_pass(Assembler& as, int slot) {
    LocationState& loc = as.location;
    bool first = !loc.segments_entered.test(static_cast<std::size_t>(slot));
    loc.segments_entered.set(static_cast<std::size_t>(slot));
    return first;
}

// The result is used twice: as the symbol's type bits and as the offset from TAG_RSEG that picks
// the definition record's tag. Renumbering the types changes both.
int segment_type_of(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_STACK: return 1;
    case KC_COMMON: return 2;
    default: return 0;
    }
}

// The optional "(n)" after the segment name; the current token is the one
// after the name.
SegmentParameter read_segment_parameter(Assembler& as) {
    SegmentParameter parameter;
    if (as.token.token_class != TK_LPAREN) return parameter;
    parse_expression(as, TERM_NONE);
    parameter.given = true;
    // A bad parameter counts as 0; its error is kept for pass 2.
    parameter.value = absolute_value_in_range(as, as.expr.expr_top, 0, SEGMENT_PARAMETER_MAX);
    return parameter;
}

// Checks a segment name met before against this directive, or declares it.
void declare_or_check_segment(Assembler& as, SymbolEntry& seg, std::uint16_t type_bits) {
    const int pass = as.driver.pass_index;
    // A segment declared in pass 1 is still marked defined in pass 2, so its declaring line then
    // takes this branch and the segment keeps its number.
    if (seg.attributes & ATTR_DEFINED) {
        if (seg.kind != segment) report_error(as, pass, ERR_DUPLICATE_LABEL);
        else if ((seg.attributes & ATTR_SEGMENT_TYPE) != type_bits) report_error(as, pass, ERR_MULTIPLE_DECL);
        return;
    }
    seg.kind = segment;
    seg.line = as.pass().line_number;
    // One word holds number, flags and type: number 3 for a COMMON segment gives 0x2003 plus the
    // two flags. The caller gets the number back with ATTR_INDEX.
    seg.attributes = static_cast<std::uint16_t>(next_module_number(as, as.driver.segment_counter) | ATTR_DEFINED | ATTR_FIXED | type_bits);
}

// The definition record, written while pass 1 runs so that it precedes the
// module's code.
void write_segment_definition(Assembler& as, const SymbolEntry& seg, int type, int parameter) {
    begin_pass_1_record(as);
    emit_object_byte(as, static_cast<std::uint32_t>(TAG_RSEG + type));
    emit_object_byte(as, static_cast<std::uint32_t>(parameter));
    emit_object_byte(as, as.location.current_segment_number);
    emit_object_name(as, seg);
    end_pass_1_record(as);
}

}  // namespace

// Must run before the segment kind, symbol or counter changes, or the old counter would be stored
// under the new segment. A relocatable segment keeps its counter as its symbol's value, so one
// left at 0x40 resumes at 0x40.
void save_segment_counter(Assembler& as) {
    LocationState& loc = as.location;
    emit_location_record(as);
    if (loc.current_segment_kind == absolute) {
        loc.absolute_location_counter = loc.location_counter;
    } else if (loc.current_segment_symbol >= 0 && loc.current_segment_symbol < SYMBOL_SLOTS &&
               as.symbols.symbol_table[static_cast<std::size_t>(loc.current_segment_symbol)]) {
        symbol_at(as, loc.current_segment_symbol).value = loc.location_counter;
    }
}

// The counter moves only on success: 255 is still given out and leaves 256, from where further
// calls fail.
std::uint16_t next_module_number(Assembler& as, std::uint16_t& counter) {
    if (counter >= MAX_MODULE_NUMBERS) {
        report_error(as, as.driver.pass_index, ERR_TOO_MANY_EXTERNALS);
        return 0;
    }
    return counter++;
}

int absolute_value_in_range(Assembler& as, int index, int low, int high) {
    ExprState& e = as.expr;
    if (index < 0 || index >= static_cast<int>(e.expr_stack.size())) index = 0;
    const ExprEntry& entry = e.expr_stack[static_cast<std::size_t>(index)];
    if (entry.reloc != RK_ABSOLUTE) {
        report_error(as, 1, ERR_NOT_ABSOLUTE);
        return low;
    }
    // The low 16 bits are read as signed: 0xFFFF becomes -1 and fails a range that starts at 0,
    // while 0x10005 is cut to 5.
    int v = static_cast<std::int16_t>(static_cast<std::uint16_t>(entry.value & 0xFFFFu));
    if (v < low || v > high) {
        report_error(as, 1, ERR_VALUE_RANGE);
        return low;
    }
    return v;
}

// Resumes the absolute segment where it was last left. line_location is set after the switch, so a
// label on this line receives the resumed address.
void aseg_directive(Assembler& as) {
    if (!as.driver.assembling) return;
    LocationState& loc = as.location;
    save_segment_counter(as);
    loc.current_segment_kind = absolute;
    loc.location_counter = loc.absolute_location_counter;
    loc.line_location = loc.location_counter;
    loc.current_segment_number = 0;
    loc.label_kind = absolute;
    loc.label_flags = static_cast<std::uint16_t>(loc.label_flags & ~ATTR_INDEX);
    emit_location_record(as);
}

void segment_directive(Assembler& as) {
    DriverState& d = as.driver;
    LocationState& loc = as.location;
    if (as.token.token_class != TK_NAME) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    const int type = segment_type_of(d.statement_class);
    const auto type_bits = static_cast<std::uint16_t>(type << SEGMENT_TYPE_SHIFT);
    // Column and length must be taken now, because next_token replaces the name token.
    const int name_column = as.token.line_position - as.token.token_length;
    const int name_length = as.token.token_length;
    // The save comes first because it stores through current_segment_symbol, which the next line
    // replaces.
    if (d.assembling) {
        save_segment_counter(as);
        loc.current_segment_symbol = enter_symbol(as);
    }
    next_token(as);
    SegmentParameter parameter = read_segment_parameter(as);
    if (!d.assembling) return;

    const int slot = loc.current_segment_symbol;
    SymbolEntry& seg = symbol_at(as, slot);
    declare_or_check_segment(as, seg, type_bits);
    // Set before the definition record is written, which takes its segment number from here.
    loc.current_segment_number = seg.attributes & ATTR_INDEX;
    bool first_entry = first_entry_in_pass(as, slot);
    // Pass 1 has just stored the line number in a new segment, and pass 2 meets the same line
    // again, so the declaration is recognised in both passes and the counter restarts at 0 in
    // each.
    const bool defined_here = first_entry && seg.line == as.pass().line_number;
    if (as.facts_record.out) facts_segment(as, slot, name_column, name_length, defined_here);
    if (defined_here) {
        seg.value = 0;
        write_segment_definition(as, seg, type, parameter.value);
    } else {
        // The parameter belongs to the declaration, so repeating it is an error even with the same
        // value.
        if (parameter.given) report_error(as, d.pass_index, ERR_MULTIPLE_DECL);
        record_reference(as, slot);
    }
    loc.location_counter = seg.value;
    loc.line_location = loc.location_counter;
    loc.label_kind = relocatable;
    // The old number is masked out first, so the addition cannot carry into the flag bits.
    loc.label_flags = static_cast<std::uint16_t>((loc.label_flags & ~ATTR_INDEX) + loc.current_segment_number);
    loc.current_segment_kind = relocatable;
    emit_location_record(as);
}

// Expects the operand already evaluated on the expression stack. A relocation mismatch is
// reported, but the counter is still set.
void org_directive(Assembler& as) {
    if (!as.driver.assembling) return;
    LocationState& loc = as.location;
    const int top = as.expr.expr_top;
    const std::uint32_t value = as.expr.expr_stack[static_cast<std::size_t>(top)].value;
    if (!same_relocation_as_location(as, top)) report_error(as, 0, ERR_RELOCATION_MISMATCH);
    loc.location_counter = value;
    loc.line_location = value;
    emit_location_record(as);
}

// Rounds up without emitting a code byte: 0x1235 becomes 0x1236, and an even counter writes no
// record. Unlike ORG, it leaves line_location alone.
void even_directive(Assembler& as) {
    LocationState& loc = as.location;
    if (!as.driver.assembling || (loc.location_counter & 1u) == 0) return;
    loc.location_counter += 1u;
    emit_location_record(as);
}

}  // namespace tms7
