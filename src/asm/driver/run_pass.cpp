// One pass over the current module: per-pass resets, the line loop that tells
// label, operation and operands apart, the label definition and the module's
// closing records.
#include "assembler.h"
#include "codegen/encoder.h"
#include "codegen/object_writer.h"
#include "directives/dispatch.h"
#include "driver/driver.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/formatted_field.h"
#include "listing/listing.h"
#include "object/format.h"
#include "scanner/scanner.h"
#include "source/macros.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// Resets what lives for one pass. pass_index is flipped before the debug and facts calls and
// before as.pass() is used, so that these see the new pass and the byte count cleared is the right
// one.
void start_pass(Assembler& as) {
    DriverState& d = as.driver;
    LocationState& loc = as.location;
    d.external_counter = 0;
    d.segment_counter = 0;
    loc.current_segment_kind = absolute;
    loc.current_segment_number = 0;
    d.module_ended = false;
    d.source_ended = false;
    d.pass_index = static_cast<std::uint8_t>(1 - d.pass_index);
    if (as.debug.enabled && d.pass_index == 1) begin_module_debug(as);
    if (as.facts_record.out) facts_begin_pass(as);
    // start_line_state adds 1 before a line is processed, so after serial 120 the first line of
    // this pass is 121.
    d.pass_start_serial = d.statement_serial + 1;
    as.pass().code_byte_count = 0;
    loc.absolute_location_counter = 0;
    loc.location_counter = 0;
    loc.segments_entered.reset();
    d.entry_address_given = false;
    d.module_header_allowed = true;
    d.defining_macro = false;
    d.macro_unique_counter = 0;
    d.macro_stack_depth = 0;
    d.expanding_macro = false;
    as.macros.expansion_lines = 0;
    as.object.byte_range_class = 0;
    as.object.word_range_class = 0;
}

// Prepares one line. line_location keeps the address at which the line starts, so a label can be
// defined after the line's bytes have been counted.
void start_line_state(Assembler& as) {
    DriverState& d = as.driver;
    LocationState& loc = as.location;
    loc.line_location = loc.location_counter;
    d.label_redefinable = false;
    loc.label_kind = loc.current_segment_kind;
    loc.line_byte_count = 0;
    d.define_label = false;
    as.listing.formatted_length = 0;
    start_line_for_listing(as);
    d.hide_location = true;
    as.expr.expr_top = 0;
    // Value errors are normally reported in the second pass, when symbols defined further down are
    // known. process_statement switches this on early for some statements.
    d.report_value_errors = d.pass_index == 1;
    // The segment number and the ATTR_ flags share one word; scan_label and define_line_label add
    // the flags to this number.
    loc.label_flags = loc.current_segment_number;
    d.line_error_reported = false;
    d.statement_serial += 1;
}

// The label in column 1: found or entered, with the kind and attributes it
// will receive. Leaves the token after the label (and its colon).
void scan_label(Assembler& as) {
    DriverState& d = as.driver;
    // While a macro is being defined its lines are only collected, so a label in the body must not
    // enter the symbol table as defined.
    d.define_label = !d.defining_macro;
    d.hide_location = d.defining_macro;
    d.label_symbol = enter_symbol(as);
    const SymbolEntry& label = symbol_at(as, d.label_symbol);
    // A symbol that is already defined passes on its kind and attributes. One that has only been
    // declared public keeps that flag and otherwise takes the current segment.
    if (label.attributes & ATTR_DEFINED) {
        as.location.label_kind = label.kind;
        as.location.label_flags = label.attributes;
    } else if (label.attributes & ATTR_PUBLIC) {
        as.location.label_flags |= ATTR_PUBLIC;
    }
    // Start and length come from the current token, so they are saved before next_token replaces
    // it.
    as.listing.label_start = as.token.line_position - as.token.token_length;
    as.listing.label_length = as.token.token_length;
    format_copy_token(as);
    next_token(as);
    // A blank may stand between the label and its colon. If no colon follows, the current token is
    // already the operation, which process_line allows for.
    if (as.token.token_class == TK_BLANK) next_token(as);
    if (as.token.token_class == TK_COLON) {
        as.listing.label_colon = true;
        format_copy_token(as);
        next_token(as);
    }
}

// Statements whose operand values must be known in the first pass. ORG and BSS, for example,
// affect the addresses of later labels, and IF decides which lines are assembled, so an unknown
// value is reported there already.
bool needs_values_in_pass_1(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_NAME: case KC_MODULE: case KC_PAGSIZ: case KC_IF: case KC_ORG:
    case KC_BSS: case KC_RSEG: case KC_STACK: case KC_COMMON: case KC_BES:
        return true;
    default:
        return false;
    }
}

// Statements still carried out while a macro is being defined. ENDMAC must be among them, or the
// definition could not be closed.
bool processed_while_defining(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_NAME: case KC_END: case KC_ENDMOD: case KC_MODULE: case KC_MACRO: case KC_ENDMAC:
        return true;
    default:
        return false;
    }
}

bool at_field_end(const Assembler& as) {
    return as.token.token_class == TK_BLANK || as.token.token_class == TK_EOL;
}

// The statement, by its class. A line that closes a macro definition (ENDMAC,
// or a MACRO inside a definition) shows its location again.
void dispatch(Assembler& as) {
    DriverState& d = as.driver;
    // Saved first, because dispatch_statement may clear defining_macro.
    const bool was_defining = d.defining_macro;
    dispatch_statement(as);
    if (was_defining && !d.defining_macro) d.hide_location = false;
}

// The operation field and the operands of a recognised statement.
void process_statement(Assembler& as) {
    DriverState& d = as.driver;
    const Keyword& keyword = keyword_table[d.keyword_index];
    d.statement_class = keyword.keyword_class;
    note_statement_for_listing(as, d.statement_class == KC_LSTFOR);
    // The line is part of a macro body: its operands are not read and no code is produced now.
    if (d.defining_macro && !processed_while_defining(d.statement_class)) return;
    next_token(as);
    format_tab(as, 2);
    // Set before the operands are parsed, so that it covers errors found in them; start_line_state
    // resets it for the next line.
    if (needs_values_in_pass_1(d.statement_class)) d.report_value_errors = true;
    // Format 0 has no operand field and is dispatched at once. Format 1 leaves the reading of
    // operands to the statement's own handler. Any other format has its operands parsed and
    // checked first.
    if (keyword.keyword_format == 0) {
        dispatch(as);
        format_tab(as, 3);
        if (!at_field_end(as)) report_error(as, 0, ERR_SPACE_EXPECTED);
        format_copy_rest(as);
        return;
    }
    if (as.token.token_class == TK_BLANK) next_token(as);
    mark_operand_start(as);
    if (keyword.keyword_format == 1) {
        dispatch(as);
    } else {
        parse_operands(as);
        // A wrong combination is reported and the handler is not run, so the statement itself
        // produces nothing.
        if (check_operands(as)) dispatch(as);
        else report_error(as, 0, ERR_OPERAND_COMBINATION);
    }
    if (d.statement_class != KC_END && d.statement_class != KC_ENDMOD) format_copy_operand(as);
    // After the operands a blank or the end of the line must follow; the text behind the blank is
    // copied as the comment.
    if (!at_field_end(as)) report_error(as, 0, ERR_SPACE_EXPECTED);
    format_tab(as, 3);
    format_copy_rest(as);
}

enum class LineEnd { list_and_advance, label_only };

// Steps 5 to 12 of a line: what follows decides whether the line is listed by
// the driver (a macro call lists itself).
LineEnd process_line(Assembler& as) {
    DriverState& d = as.driver;
    TokenState& t = as.token;
    start_line(as);
    next_token(as);
    switch (t.token_class) {
    // An empty line, or one that starts with the TK_MUL token, has no label or operation and is
    // just listed.
    case TK_EOL:
    case TK_MUL:
        return LineEnd::list_and_advance;
    case TK_NAME:
        scan_label(as);
        break;
    case TK_BLANK:
        break;
    default:
        report_error(as, 0, ERR_INVALID_LABEL);
        return LineEnd::list_and_advance;
    }
    if (t.token_class == TK_BLANK) next_token(as);
    // A label alone on its line is complete here. define_label is still set, so run_pass defines
    // it after the return.
    if (t.token_class == TK_EOL) {
        format_copy_rest(as);
        return LineEnd::list_and_advance;
    }
    format_tab(as, 1);
    d.operation_start = t.line_position - t.token_length;
    format_copy_token(as);
    // find_keyword is called for names only and fills in keyword_index. An equals sign gets the
    // index of EQU below, and a hash name is a macro call, which needs none.
    bool recognised = t.token_class == TK_HASH_NAME || t.token_class == TK_EQUALS ||
                      (t.token_class == TK_NAME && find_keyword(as, d.keyword_index));
    // This return leaves define_label as scan_label set it, so a label in front of an unknown
    // operation is still defined and does not cause further errors where it is used.
    if (!recognised) {
        report_error(as, 0, ERR_INVALID_INSTRUCTION);
        format_copy_rest(as);
        return LineEnd::list_and_advance;
    }
    d.hide_location = d.defining_macro;
    if (t.token_class == TK_HASH_NAME) {
        start_macro_call(as);
        // Tells run_pass not to list the line and not to advance the location counter; the label
        // is still defined.
        return LineEnd::label_only;
    }
    if (t.token_class == TK_EQUALS) d.keyword_index = equ_keyword_index;
    process_statement(as);
    return LineEnd::list_and_advance;
}

void write_local_symbol(Assembler& as, const SymbolEntry& label) {
    emit_symbol_address(as, TAG_LOCAL_ABSOLUTE, label, as.location.line_location);
    emit_object_name(as, label);
    emit_object_byte(as, LOCAL_END);
}

// `macro_call`: the label stands on a macro call line.
void define_line_label(Assembler& as, bool macro_call) {
    DriverState& d = as.driver;
    LocationState& loc = as.location;
    // A label may come before any code, and the module must have been started before a local
    // symbol is written to the object file.
    ensure_module_started(as);
    SymbolEntry& label = symbol_at(as, d.label_symbol);
    // Both flags are needed for a duplicate: a label defined by SET lacks ATTR_FIXED and may be
    // given a new value. After the error the new value is stored all the same.
    if ((label.attributes & ATTR_DEFINED) && (label.attributes & ATTR_FIXED)) {
        report_error(as, 0, ERR_DUPLICATE_LABEL);
    }
    label.value = loc.line_location;
    label.line = as.pass().line_number;
    label.defined_serial = d.statement_serial;
    // In segment 3 a normal label gets 3 with ATTR_FIXED and ATTR_DEFINED, while one defined by
    // SET gets 3 with ATTR_DEFINED.
    std::uint16_t attributes = loc.label_flags;
    if (d.label_redefinable) attributes &= static_cast<std::uint16_t>(~ATTR_FIXED);
    else attributes |= ATTR_FIXED;
    label.attributes = attributes | ATTR_DEFINED;
    label.kind = loc.label_kind;
    if (as.debug.enabled && d.pass_index == 1) {
        DebugSymbolKind kind = macro_call ? DebugSymbolKind::label : label_kind_of_statement(d.statement_class);
        note_symbol_place(as, label, as.listing.label_start, kind);
    }
    if (as.facts_record.out) facts_label_defined(as, label, macro_call);
    // With the S option, or LOCSYM in force, fixed labels go into the object file as local
    // symbols. External and public ones are left out, and so are SET labels, whose value may
    // change.
    if (loc.label_kind != external && !(label.attributes & ATTR_PUBLIC) && as.pass().locsym > 0 &&
        (label.attributes & ATTR_FIXED)) {
        write_local_symbol(as, label);
    }
}

// Writes the closing records of the pass in a fixed order: header if still missing, error marker,
// end record with or without an entry address, summary, and object_check last.
void end_pass(Assembler& as) {
    DriverState& d = as.driver;
    // A module without any statement (an empty source, comments after ENDMOD,
    // a failed include on its first line) still gets its header, so that the
    // closing records have a module to close.
    if (d.module_header_allowed) write_module_header(as, TAG_NAME_HEADER, 0);
    // Both passes should produce the same number of bytes. The comparison counts as long as the
    // module has no errors, because after an error a difference need not be an internal fault.
    if (d.pass_states[0].code_byte_count != d.pass_states[1].code_byte_count && d.module_error_count == 0) {
        report_error(as, 1, ERR_INTERNAL);
    }
    if (d.module_error_count > 0) emit_object_byte(as, TAG_ERROR_MARKER);
    if (d.entry_address_given) {
        // The address given by END or ENDMOD is still on top of the expression stack, because
        // run_pass leaves its loop before start_line_state could reset expr_top.
        const ExprEntry& start = as.expr.expr_stack[as.expr.expr_top];
        if (start.reloc == RK_ABSOLUTE) {
            emit_object_byte(as, TAG_END_ABSOLUTE);
            emit_object_word(as, ABSOLUTE_MARKER);
        } else {
            emit_object_byte(as, TAG_END_RELOCATABLE);
            emit_object_byte(as, start.number);
        }
        emit_object_long(as, start.value);
    } else {
        emit_object_byte(as, TAG_END);
    }
    list_summary(as, false);
    if (as.debug.enabled && d.pass_index == 1) end_module_debug(as);
    if (as.facts_record.out) facts_end_pass(as);
    emit_object_word(as, as.object.object_check);
}

}  // namespace

// Flips to the other pass and runs the line loop until the module or the source ends, then writes
// the closing records.
void run_pass(Assembler& as) {
    DriverState& d = as.driver;
    start_pass(as);
    for (;;) {
        start_line_state(as);
        const PassState& ps = as.pass();
        // Lines skipped by conditional assembly are listed while lstcnd is 0 and hidden when it is
        // 1; lines of a macro definition are hidden when lstmac is 0.
        as.listing.list_this_line = ps.lstout > 0 && (ps.lstcnd < 1 || d.assembling) &&
                                    !(ps.lstmac < 1 && d.defining_macro);
        read_next_line(as);
        if (as.debug.places) note_debug_line(as);
        if (as.facts_record.out) facts_line(as);
        // Tested after the read, so that expanding_macro describes the line just fetched and not
        // the one before it.
        as.listing.list_this_line = as.listing.list_this_line && !(ps.lstexp < 1 && d.expanding_macro);
        suppress_line_errors(as, d.defining_macro);
        // The reader found no further line, so there is nothing to process, list or define.
        if (d.source_ended) break;
        const LineEnd end = process_line(as);
        if (end == LineEnd::list_and_advance) {
            // Comes before the location counter moves on, and applies to the second pass, where
            // the values are final.
            if (as.debug.enabled && d.pass_index == 1 && as.location.line_byte_count > 0) record_statement_bytes(as);
            list_line(as);
            // The count is widened as a signed number first, so a count of -2 would wrap around
            // and lower a 32-bit counter by 2.
            as.location.location_counter += static_cast<std::uint32_t>(static_cast<std::int32_t>(as.location.line_byte_count));
        }
        // The label is defined after its statement, because EQU, SET and DEFINE may change what it
        // receives or clear define_label. In a part skipped by conditional assembly it is not
        // defined.
        if (d.define_label && d.assembling) define_line_label(as, end == LineEnd::label_only);
        if (d.module_ended || d.source_ended) break;
    }
    end_pass(as);
}

}  // namespace tms7
