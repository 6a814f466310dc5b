// The symbol and module directives: EQU, SET and DEFINE give the label a
// value; PUBLIC and EXTERN declare names with their object records; NAME,
// MODULE, END and ENDMOD open and close modules.
#include <array>
#include <cstdint>

#include "assembler.h"
#include "codegen/object_writer.h"
#include "directives/directives.h"
#include "directives/dispatch.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/formatted_field.h"
#include "listing/listing.h"
#include "object/format.h"
#include "scanner/scanner.h"
#include "source/conditional.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// The numbers of one "(n, n ...)" list after a PUBLIC or EXTERN name.
struct TypeList {
    // The list "(1, 2)" gives count 2 and numbers 1 and 2; a name without a list has count 0.
    int count = 0;
    std::array<std::uint8_t, TEXT_BUFFER_SIZE> numbers{};
};

bool at_field_end(const Assembler& as) {
    return as.token.token_class == TK_BLANK || as.token.token_class == TK_EOL;
}

// A type list that reaches the end of the line ends there.
bool type_list_cut_off(Assembler& as) {
    if (as.token.token_class != TK_EOL) return false;
    report_error(as, 0, ERR_SYNTAX);
    return true;
}

// Reads the optional type list; the current token is the one after the name.
TypeList read_type_list(Assembler& as) {
    TypeList list;
    if (as.token.token_class != TK_LPAREN) return list;
    for (;;) {
        // Steps over the "(" in the first round and over the separator in later ones.
        next_token(as);
        // The end of the line is tested here and again after the number, since otherwise only ")"
        // ends the loop.
        if (type_list_cut_off(as)) return list;
        as.expr.expr_top = 0;
        parse_expression(as, TERM_CLOSE);
        // A number that is not absolute or is out of range is stored as 0, so the count still
        // matches the items read.
        int number = absolute_value_in_range(as, as.expr.expr_top, 0, TYPE_NUMBER_MAX);
        if (list.count < static_cast<int>(list.numbers.size())) {
            list.numbers[static_cast<std::size_t>(list.count)] = static_cast<std::uint8_t>(number);
            list.count += 1;
        }
        if (as.token.token_class == TK_RPAREN) break;
        if (type_list_cut_off(as)) return list;
    }
    // Moves past the ")" so that the caller sees the comma or the end of the field.
    next_token(as);
    return list;
}

// Completes the record begun by declare_listed_name. The count byte is written even for an empty
// list.
void write_type_list(Assembler& as, const TypeList& list) {
    emit_object_byte(as, static_cast<std::uint32_t>(list.count));
    for (int i = 0; i < list.count; ++i) emit_object_byte(as, list.numbers[static_cast<std::size_t>(i)]);
}

// Pass 1 only marks the symbol, since its definition may still follow; pass 2 checks it and writes
// the record with the final value.
void declare_public(Assembler& as, int slot) {
    SymbolEntry& sym = symbol_at(as, slot);
    if (as.driver.pass_index == 0) {
        if (sym.attributes & ATTR_PUBLIC) report_error(as, 0, ERR_MULTIPLE_DECL);
        sym.attributes |= ATTR_PUBLIC;
        return;
    }
    record_reference(as, slot);
    const bool defined = (sym.attributes & ATTR_DEFINED) != 0;
    // An undefined name still gets a record, with value 0, so that the name and type list written
    // next have a record to belong to.
    if (!defined) {
        report_error(as, 1, ERR_UNDEFINED_LABEL);
    } else if ((sym.kind != absolute && sym.kind != relocatable) || !(sym.attributes & ATTR_FIXED)) {
        report_error(as, 1, ERR_MULTIPLE_DECL);
    }
    // Needed in pass 2 as well: for PUBLIC X followed by EXTERN X, declare_external replaced all
    // the attributes in pass 1 and dropped this mark. Setting it again lets the EXTERN line report
    // the conflict too.
    sym.attributes |= ATTR_PUBLIC;
    emit_symbol_address(as, TAG_PUBLIC_ABSOLUTE, sym, defined ? sym.value : 0);
}

// Pass 1 gives the name its external number and defines it; pass 2 writes the record's tag and
// that number. A name already defined is reported, then turned into an external all the same.
void declare_external(Assembler& as, int slot) {
    SymbolEntry& sym = symbol_at(as, slot);
    if (as.driver.pass_index == 0) {
        if (sym.attributes & ATTR_DEFINED) report_error(as, 0, ERR_DUPLICATE_LABEL);
        sym.kind = external;
        sym.value = 0;
        // The number shares the word with the flags; ATTR_INDEX extracts it again for the record
        // in pass 2.
        sym.attributes = static_cast<std::uint16_t>(next_module_number(as, as.driver.external_counter) | ATTR_DEFINED | ATTR_FIXED);
        sym.line = as.pass().line_number;
        sym.defined_serial = as.driver.statement_serial;
        return;
    }
    sym.defined_serial = as.driver.statement_serial;
    if (as.debug.enabled) note_symbol_place(as, sym, as.token.line_position - as.token.token_length, DebugSymbolKind::external);
    if (sym.attributes & ATTR_PUBLIC) report_error(as, 1, ERR_MULTIPLE_DECL);
    emit_object_byte(as, TAG_EXTERNAL);
    emit_object_byte(as, sym.attributes & ATTR_INDEX);
}

// One name of a PUBLIC or EXTERN list: the declaration and the start of its
// record (the type list completes it).
void declare_listed_name(Assembler& as, bool is_public) {
    // Enters the name in the current token, so the caller may advance the scanner only after this
    // function returns.
    int slot = enter_symbol(as);
    if (as.facts_record.out) facts_declaration(as, slot, !is_public);
    if (is_public) declare_public(as, slot);
    else declare_external(as, slot);
    // Also reached in pass 1, where object bytes are not written.
    emit_object_name(as, symbol_at(as, slot));
}

}  // namespace

// Does not store into the symbol itself: it leaves the value in line_location and the kind and
// flags in the location state, for the label to receive. The operand must already be on the
// expression stack.
void symbol_value_directive(Assembler& as) {
    DriverState& d = as.driver;
    LocationState& loc = as.location;
    if (!d.assembling) return;
    if (!d.define_label) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    const ExprEntry& operand = as.expr.expr_stack[static_cast<std::size_t>(as.expr.expr_top)];
    loc.line_location = operand.value;
    // An operand with an undefined part switches the label's definition off for this line.
    d.define_label = as.expr.expression_defined;
    const std::uint16_t fixed_definition = ATTR_DEFINED | ATTR_FIXED;
    // Must be tested before the flags are reduced below, which discards the marks of an earlier
    // definition.
    if ((loc.label_flags & fixed_definition) == fixed_definition && !operand.resolved && d.define_label) {
        report_error(as, 1, ERR_DUPLICATE_LABEL);
    }
    // Keeps an earlier PUBLIC mark and clears the number bits, so the operand's number can be
    // added below without a carry.
    loc.label_flags &= ATTR_PUBLIC;
    // DEFINE returns before a number or relocatable kind can be copied: its label is marked
    // absolute even when the operand is in error.
    if (d.statement_class == KC_DEFINE) {
        if (operand.reloc != RK_ABSOLUTE) report_error(as, 1, ERR_NOT_ABSOLUTE);
        else loc.label_flags |= ATTR_DEFINE;
        loc.label_kind = absolute;
        return;
    }
    if (d.statement_class == KC_SET) d.label_redefinable = true;
    // Up to RK_EXTERNAL the relocation value is stored directly as the symbol kind, so the two
    // numberings must stay in step.
    if (operand.reloc <= RK_EXTERNAL) {
        loc.label_flags = static_cast<std::uint16_t>(loc.label_flags + (operand.number & ATTR_INDEX));
        loc.label_kind = operand.reloc;
    } else if (operand.reloc == RK_SEGMENT) {
        report_error(as, 1, ERR_TYPE_CONFLICT);
    } else {
        report_error(as, 1, ERR_OPERATOR_NOT_ALLOWED);
    }
}

// One round handles a name, its type list and the separator. For "A(1,2),B" the first round ends
// on B and the second at the end of the field. Lines not assembled are still scanned for syntax,
// but declare nothing.
void name_list_directive(Assembler& as) {
    DriverState& d = as.driver;
    const bool is_public = d.statement_class == KC_PUBLIC;
    for (;;) {
        const bool is_name = as.token.token_class == TK_NAME;
        if (!is_name) report_error(as, 0, ERR_INVALID_LABEL);
        else if (d.assembling) declare_listed_name(as, is_public);
        next_token(as);
        TypeList list = read_type_list(as);
        // An item that is not a name is skipped whole: nothing of it is written.
        if (is_name && d.assembling) write_type_list(as, list);
        if (as.token.token_class == TK_COMMA) {
            // A comma must be followed by a name, so "A," is an error although the field then
            // ends.
            next_token(as);
            if (as.token.token_class != TK_NAME) report_error(as, 0, ERR_SYNTAX);
        } else if (!at_field_end(as)) {
            report_error(as, 0, ERR_SYNTAX);
        }
        if (at_field_end(as)) return;
    }
}

void module_start_directive(Assembler& as) {
    DriverState& d = as.driver;
    if (as.token.token_class != TK_NAME) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    if (!d.module_header_allowed) {
        // Reported under the running pass, so the message does not depend on which pass meets the
        // line.
        report_error(as, d.pass_index, ERR_UNMATCHED_MODULE);
        return;
    }
    if (d.assembling) {
        int slot = enter_symbol(as);
        // The entry's address is kept, so the entry must stay in place while this pointer is in
        // use.
        d.module_name_symbol = &symbol_at(as, slot);
        if (as.facts_record.out) {
            facts_module_name(as, slot, as.token.line_position - as.token.token_length, as.token.token_length,
                              d.statement_class == KC_NAME);
        }
    }
    // Type 0 stands when no "(n)" follows, and also when the number is out of range.
    int module_type = 0;
    next_token(as);
    if (as.token.token_class == TK_LPAREN) {
        parse_expression(as, TERM_NONE);
        module_type = absolute_value_in_range(as, as.expr.expr_top, 0, MODULE_TYPE_MAX);
    }
    // The header waits until here because the module type is one of its arguments.
    if (d.assembling) {
        write_module_header(as, d.statement_class == KC_NAME ? TAG_NAME_HEADER : TAG_MODULE_HEADER, module_type);
    }
}

void module_end_directive(Assembler& as) {
    DriverState& d = as.driver;
    const bool is_end = d.statement_class == KC_END;
    if (as.facts_record.out && d.assembling) facts_module_end(as);
    // Stores the last segment's counter before the start address is parsed.
    if (d.assembling) save_segment_counter(as);
    if (is_end) {
        end_source(as);
        // END stops the source even in lines that are not being assembled; that case is reported
        // as bad nesting.
        if (!d.assembling) report_error_forced(as, ERR_BAD_NESTING);
    } else {
        // An ENDMOD in lines not being assembled leaves the module open.
        d.module_ended = d.assembling;
    }
    if (as.token.token_class != TK_EOL) {
        parse_expression(as, TERM_NONE);
        const std::uint8_t reloc = as.expr.expr_stack[static_cast<std::size_t>(as.expr.expr_top)].reloc;
        // The start address must be absolute or relocatable. Only the flag is set here; the value
        // stays in its expression stack entry.
        if (reloc != RK_ABSOLUTE && reloc != RK_RELOCATABLE) report_error(as, 1, ERR_TYPE_CONFLICT);
        else if (d.assembling) d.entry_address_given = true;
    }
    format_copy_operand(as);
}

}  // namespace tms7
