// Stub until conditional assembly lands: IF, ELSE and ENDIF only consume
// their operand field.
#include "source/conditional.h"
#include "assembler.h"
#include "expr/expression.h"
namespace tms7 {
void if_directive(Assembler& as) { parse_expression(as, TERM_NONE); }
void else_directive(Assembler&) {}
void endif_directive(Assembler&) {}
}  // namespace tms7
