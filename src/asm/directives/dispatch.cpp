// The statement dispatcher: opens the module where needed, stores the opcode
// for the encoder and calls the handler of the statement's class from a table.
#include "directives/dispatch.h"

#include <array>

#include "assembler.h"
#include "codegen/encoder.h"
#include "codegen/object_writer.h"
#include "directives/directives.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "listing/listing.h"
#include "source/conditional.h"
#include "source/macros.h"

namespace tms7 {

namespace {

using Handler = void (*)(Assembler&);

inline constexpr int STATEMENT_CLASS_COUNT = KC_TRAP + 1;

bool inside_macro(const Assembler& as) {
    return as.driver.defining_macro || as.driver.expanding_macro;
}

// Module boundaries inside a macro are not executed; the message is shown even
// on a line of a macro definition, where errors are otherwise suppressed.
bool module_boundary_in_macro(Assembler& as) {
    if (!inside_macro(as)) return false;
    report_error_unsuppressed(as, 0, ERR_UNMATCHED_MACRO);
    return true;
}

void module_start_statement(Assembler& as) {
    if (!module_boundary_in_macro(as)) module_start_directive(as);
}

void module_end_statement(Assembler& as) {
    if (!module_boundary_in_macro(as)) module_end_directive(as);
}

// MACRO and ENDMAC are not allowed in the lines of an expansion.
void macro_statement(Assembler& as) {
    if (as.driver.expanding_macro) report_error(as, 0, ERR_UNMATCHED_MACRO);
    else begin_macro_definition(as);
}

void endmac_statement(Assembler& as) {
    if (as.driver.expanding_macro) report_error(as, 0, ERR_UNMATCHED_MACRO);
    else end_macro_definition(as);
}

constexpr std::array<Handler, STATEMENT_CLASS_COUNT> handlers = {
    name_list_directive,        // 0 PUBLIC
    name_list_directive,        // 1 EXTERN
    module_start_statement,     // 2 NAME
    module_end_statement,       // 3 END
    module_end_statement,       // 4 ENDMOD
    module_start_statement,     // 5 MODULE
    listing_counter_directive,  // 6 LSTCOD
    title_directive,            // 7 TITL
    title_directive,            // 8 PTITL
    page_directive,             // 9 PAGE
    listing_counter_directive,  // 10 LSTCND
    lstxrf_directive,           // 11 LSTXRF
    listing_counter_directive,  // 12 LSTFOR
    listing_counter_directive,  // 13 LOCSYM
    title_directive,            // 14 STITL
    title_directive,            // 15 PSTITL
    listing_counter_directive,  // 16 LSTEXP
    listing_counter_directive,  // 17 LSTOUT
    pagsiz_directive,           // 18 PAGSIZ
    listing_counter_directive,  // 19 LSTWID
    listing_counter_directive,  // 20 LSTPAG
    listing_counter_directive,  // 21 LSTMAC
    endif_directive,            // 22 ENDIF
    else_directive,             // 23 ELSE
    if_directive,               // 24 IF
    macro_statement,            // 25 MACRO
    endmac_statement,           // 26 ENDMAC
    symbol_value_directive,     // 27 SET
    symbol_value_directive,     // 28 EQU
    org_directive,              // 29 ORG
    reserve_directive,          // 30 BSS
    even_directive,             // 31 EVEN
    aseg_directive,             // 32 ASEG
    segment_directive,          // 33 RSEG
    segment_directive,          // 34 STACK
    segment_directive,          // 35 COMMON
    symbol_value_directive,     // 36 DEFINE
    reserve_directive,          // 37 BES
    encode_statement,           // 38 TEXT
    encode_statement,           // 39 no-operand instructions
    encode_statement,           // 40 BYTE
    encode_statement,           // 41 DATA
    encode_statement,           // 42 LONG
    encode_statement,           // 43 jumps
    encode_statement,           // 44 dual-operand instructions
    encode_statement,           // 45 MOV, MOVD
    encode_statement,           // 46 peripheral instructions
    encode_statement,           // 47 single-operand instructions
    encode_statement,           // 48 extended addressing
    encode_statement,           // 49 TRAP
};

// Statements that may stand before NAME or MODULE without opening the module.
constexpr std::array<bool, STATEMENT_CLASS_COUNT> opens_no_module = [] {
    std::array<bool, STATEMENT_CLASS_COUNT> t{};
    for (int c : {KC_NAME, KC_MODULE, KC_TITL, KC_PTITL, KC_STITL, KC_PSTITL, KC_PAGE, KC_PAGSIZ,
                  KC_LSTCOD, KC_LSTCND, KC_LSTXRF, KC_LSTFOR, KC_LSTEXP, KC_LSTOUT, KC_LSTWID,
                  KC_LSTPAG, KC_LSTMAC}) {
        t[c] = true;
    }
    return t;
}();

}  // namespace

void dispatch_statement(Assembler& as) {
    const int statement_class = as.driver.statement_class;
    if (statement_class >= STATEMENT_CLASS_COUNT) return;
    if (!opens_no_module[statement_class]) ensure_module_started(as);
    int index = as.driver.keyword_index;
    if (index >= 0 && index < KEYWORD_COUNT) {
        as.location.current_opcode = keyword_table[index].keyword_opcode;
    }
    handlers[statement_class](as);
}

}  // namespace tms7
