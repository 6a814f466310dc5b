// Conditional assembly: IF, ELSE and ENDIF.
#pragma once

namespace tms7 {

struct Assembler;

void if_directive(Assembler& as);
void else_directive(Assembler& as);
void endif_directive(Assembler& as);

}  // namespace tms7
