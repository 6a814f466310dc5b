// Stub until macros land: definitions and calls are not performed.
#include "source/macros.h"
#include "assembler.h"
#include "scanner/scanner.h"
namespace tms7 {
void begin_macro_definition(Assembler& as) { next_token(as); }
void end_macro_definition(Assembler&) {}
void append_to_macro_store(Assembler&) {}
void start_macro_call(Assembler&) {}
bool next_macro_line(Assembler& as) { as.driver.expanding_macro = false; return false; }
}  // namespace tms7
