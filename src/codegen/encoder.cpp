// Stub: replaced by the instruction encoder.
#include "codegen/encoder.h"
#include "assembler.h"
namespace tms7 {
void parse_operands(Assembler&) {}
bool check_operands(Assembler&) { return true; }
void encode_statement(Assembler&) {}
}  // namespace tms7
