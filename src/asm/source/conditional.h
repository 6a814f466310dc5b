// Conditional assembly: IF, ELSE and ENDIF.
#pragma once

#include <cstdint>

namespace tms7 {

struct Assembler;

void if_directive(Assembler& as);
void else_directive(Assembler& as);
void endif_directive(Assembler& as);

// Switches assembly on again, whatever the IF nesting says.
void resume_assembling(Assembler& as);
// Switches assembly on, then reports `code` in the current pass: for the
// nesting errors that must be shown even inside a skipped branch.
void report_error_forced(Assembler& as, std::uint8_t code);

}  // namespace tms7
