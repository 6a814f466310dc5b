// Stub: replaced by the object writer.
#include "codegen/object_writer.h"
#include "assembler.h"
namespace tms7 {
std::uint16_t update_check(std::uint16_t c, std::uint8_t) { return c; }
void emit_object_byte(Assembler&, std::uint32_t) {}
// Only the count moves, by one a call whatever the value; the sum is made as an int, so the cast
// brings it back to 16 bits.
void emit_code_byte(Assembler& as, std::uint32_t) { as.location.line_byte_count = static_cast<std::int16_t>(as.location.line_byte_count + 1); }
// The high byte goes first, so 1234H is passed as 12H and then 1234H, unmasked; a word adds 2 to
// the line's byte count.
void emit_code_word(Assembler& as, std::uint32_t w) { emit_code_byte(as, w >> 8); emit_code_byte(as, w); }
void emit_object_word(Assembler&, std::uint32_t) {}
void emit_object_long(Assembler&, std::uint32_t) {}
void emit_object_name(Assembler&, const SymbolEntry&) {}
void emit_location_record(Assembler&) {}
void write_module_header(Assembler& as, int, int) { as.driver.module_header_allowed = false; }
void ensure_module_started(Assembler& as) { as.driver.module_header_allowed = false; }
void emit_value(Assembler&, int, std::uint32_t, std::uint8_t, std::uint16_t, int) {}
void emit_operand_value(Assembler&, int, int, int) {}
}  // namespace tms7
