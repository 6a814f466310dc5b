// Stub: replaced by the expression parser.
#include "expr/expression.h"
#include "assembler.h"
namespace tms7 {
void parse_expression(Assembler& as, std::uint8_t) { as.expr.expr_top += 1; as.expr.expr_stack[as.expr.expr_top] = ExprEntry{}; }
bool same_relocation_as_location(Assembler&, int) { return true; }
void report_value_error(Assembler&, std::uint8_t) {}
}  // namespace tms7
