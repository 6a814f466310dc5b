// Macros: definition into the macro store, calls and line expansion.
#pragma once

namespace tms7 {

struct Assembler;

void begin_macro_definition(Assembler& as);
void end_macro_definition(Assembler& as);
void append_to_macro_store(Assembler& as);
void start_macro_call(Assembler& as);
// Delivers the next expanded line into source_line; false when the current
// call ended and nothing was obtained.
bool next_macro_line(Assembler& as);

}  // namespace tms7
