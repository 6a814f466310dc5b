// Handlers of the symbol, module, data and storage directives.
#pragma once

namespace tms7 {

struct Assembler;

// EQU, SET, DEFINE: the label receives the operand's value.
void symbol_value_directive(Assembler& as);
// PUBLIC, EXTERN: a list of names with optional type lists.
void name_list_directive(Assembler& as);
// NAME, MODULE: open and name the module.
void module_start_directive(Assembler& as);
// END, ENDMOD: end the source or the module, with an optional start address.
void module_end_directive(Assembler& as);

// TEXT, BYTE, DATA, LONG (called by the encoder).
void text_directive(Assembler& as);
void data_list_directive(Assembler& as);
// BSS, BES.
void reserve_directive(Assembler& as);

}  // namespace tms7
