// The object file writer: tagged records, relocation records, the per-module
// check word. Object bytes are written only in pass 2; code bytes are counted
// in both passes.
#pragma once

#include <cstdint>

namespace tms7 {

struct Assembler;
struct SymbolEntry;

struct ObjectState {
    std::uint16_t object_check = 0;
    std::uint8_t byte_range_class = 0;
    std::uint8_t word_range_class = 0;
    // The pass index in which object bytes are written: 1 (pass 2), or 0
    // while a record that must precede the module's code is written.
    std::uint8_t output_pass = 1;
};

enum ValueSize : std::uint8_t { SIZE_BYTE = 0, SIZE_WORD = 1, SIZE_LONG = 2 };

void emit_object_byte(Assembler& as, std::uint32_t b);
void emit_code_byte(Assembler& as, std::uint32_t b);
void emit_code_word(Assembler& as, std::uint32_t w);
void emit_object_word(Assembler& as, std::uint32_t w);
void emit_object_long(Assembler& as, std::uint32_t x);
void emit_object_name(Assembler& as, const SymbolEntry& symbol);
void emit_location_record(Assembler& as);
// The start of a public or local-symbol record: `absolute_tag` (a tag of
// object/format.h) and the absolute marker for an absolute symbol,
// `absolute_tag` + 1 and the segment number otherwise, then the 32-bit value.
void emit_symbol_address(Assembler& as, std::uint8_t absolute_tag, const SymbolEntry& symbol,
                         std::uint32_t value);
// Records that must precede the module's code (the module header, segment
// definitions) are written while pass 1 runs: between these two calls object
// bytes are written in pass 1 and not in pass 2.
void begin_pass_1_record(Assembler& as);
void end_pass_1_record(Assembler& as);
// `kind` is the header's tag: TAG_NAME_HEADER or TAG_MODULE_HEADER.
void write_module_header(Assembler& as, int kind, int module_type);
void ensure_module_started(Assembler& as);
void emit_value(Assembler& as, int size, std::uint32_t value, std::uint8_t reloc,
                std::uint16_t number, int range_class);
void emit_operand_value(Assembler& as, int size, int index, int range_class);

}  // namespace tms7
