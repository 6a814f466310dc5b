// The object file writer: every record goes out through emit_object_byte,
// which writes only in pass 2 and keeps the module's check word; code bytes
// are also counted and kept for the listing line in both passes.
#include "codegen/object_writer.h"

#include <algorithm>
#include <cstring>

#include "assembler.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "object/format.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

[[gnu::always_inline]] inline bool writing_object(const Assembler& as) {
    return as.driver.pass_index == as.object.output_pass;
}

// emit_object_byte's work, inlined into this file's writers of records.
[[gnu::always_inline]] inline void put_object_byte(Assembler& as, std::uint32_t b) {
    if (!writing_object(as)) return;
    auto byte = static_cast<std::uint8_t>(b & 0xFFu);
    OpenFile& file = as.source.object_file;
    // A byte that goes into the room of the output's buffer cannot fail.
    if (file.output && !file.output->write_byte_in_room(byte)) {
        file.output->write_byte(byte);
        check_output(file);
    }
    as.object.object_check = update_check(as.object.object_check, byte);
}

// Bytes of one record written at once: the check word is carried in a
// register across them (one by one it goes through memory after every byte,
// since a byte stored into the output's buffer could, for all the compiler
// knows, be part of it).
template <std::size_t N>
[[gnu::always_inline]] inline void put_object_bytes(Assembler& as, const std::uint8_t (&bytes)[N]) {
    if (!writing_object(as)) return;
    std::uint16_t check = as.object.object_check;
    for (std::uint8_t b : bytes) check = update_check(check, b);
    OpenFile& file = as.source.object_file;
    if (file.output) {
        if (char* room = file.output->room_for(N)) {
            std::memcpy(room, bytes, N);
            file.output->take_room(N);
        } else {
            for (std::size_t i = 0; i < N; ++i) {
                file.output->write_byte(bytes[i]);
                check_output(file);
                as.object.object_check = update_check(as.object.object_check, bytes[i]);
            }
            return;
        }
    }
    as.object.object_check = check;
}

std::uint8_t low_byte(std::uint32_t v) { return static_cast<std::uint8_t>(v & 0xFFu); }

// The code byte's count and, for the listing line, its value.
[[gnu::always_inline]] inline void keep_code_byte(Assembler& as, std::uint32_t b) {
    LocationState& loc = as.location;
    auto count = static_cast<std::int16_t>(static_cast<std::uint16_t>(loc.line_byte_count) + 1u);
    // Only the first LINE_BYTES_LIMIT bytes of a statement are kept for the
    // listing; further bytes are still written and counted.
    if (count >= 1 && count <= LINE_BYTES_LIMIT) {
        as.listing.line_bytes[static_cast<std::size_t>(count)] = static_cast<std::uint8_t>(b & 0xFFu);
    }
    loc.line_byte_count = count;
    as.pass().code_byte_count += 1;
}

[[gnu::always_inline]] inline void put_code_byte(Assembler& as, std::uint32_t b) {
    put_object_byte(as, b);
    keep_code_byte(as, b);
}

[[gnu::always_inline]] inline void put_code_word(Assembler& as, std::uint32_t w) {
    put_code_byte(as, w >> 8);
    put_code_byte(as, w);
}

}  // namespace

void emit_object_byte(Assembler& as, std::uint32_t b) { put_object_byte(as, b); }
void emit_code_byte(Assembler& as, std::uint32_t b) { put_code_byte(as, b); }

namespace {

constexpr int RELOCATABLE_LIMITS = 6;        // limits selector for relocatable offsets
constexpr int RANGE_SELECTORS = 7;

// The kinds the linker completes directly: offset, external, .SFB., .SFE.
bool is_plain_relocation(std::uint8_t reloc) {
    return reloc == RK_RELOCATABLE || reloc == RK_EXTERNAL || reloc == RK_SEGMENT_BEGIN ||
           reloc == RK_SEGMENT_END;
}

// What a plain relocation kind refers to: its tag's place within the group.
FieldTarget plain_target(std::uint8_t reloc) {
    switch (reloc) {
    case RK_EXTERNAL: return TARGET_EXTERNAL;
    case RK_SEGMENT_BEGIN: return TARGET_SEGMENT_BEGIN;
    case RK_SEGMENT_END: return TARGET_SEGMENT_END;
    default: return TARGET_SEGMENT;
    }
}

bool is_external_part(std::uint8_t reloc) {
    return reloc == RK_LOW_EXTERNAL || reloc == RK_HIGH_EXTERNAL || reloc == RK_LWRD_EXTERNAL ||
           reloc == RK_HWRD_EXTERNAL;
}

bool is_negative(std::uint32_t value) { return (value & 0x80000000u) != 0; }

int selector(int range_class) {
    return range_class >= 0 && range_class < RANGE_SELECTORS ? range_class : 0;
}

// The class announced to the linker (0..5); selector 6 has the limits of 0,
// and announcing it would produce the tag of a different record.
std::uint8_t announced_class(int range_class) {
    int c = selector(range_class);
    return static_cast<std::uint8_t>(c == RELOCATABLE_LIMITS ? 0 : c);
}

// Reports ERR_VALUE_RANGE for pass 2 when `value` (signed) is outside `limits`.
void check_range(Assembler& as, std::uint32_t value, const RangeLimits& limits) {
    auto v = static_cast<std::int32_t>(value);
    if (v > limits.upper || v < limits.lower) report_error(as, 1, ERR_VALUE_RANGE);
}

// The start of the record of a plain relocatable byte or word field: the
// range class announcement when it changes and the range check. Returns the
// record's tag (plus 4 for a negative offset); the caller writes it, the
// number and the code bytes.
std::uint8_t begin_plain_relocation(Assembler& as, std::uint8_t& announced, std::uint32_t class_tag,
                                    const RangeLimits& limits, std::uint32_t group_tag, std::uint32_t value,
                                    std::uint8_t reloc, int range_class) {
    std::uint8_t c = announced_class(range_class);
    if (c != announced) {
        put_object_byte(as, class_tag + c);
        announced = c;
    }
    check_range(as, value, limits);
    return field_tag(low_byte(group_tag), plain_target(reloc), is_negative(value));
}

void emit_byte_value(Assembler& as, std::uint32_t value, std::uint8_t reloc,
                     std::uint16_t number, int range_class) {
    if (reloc == RK_ABSOLUTE) {
        check_range(as, value, byte_value_limits[selector(range_class)]);
        put_object_bytes(as, {TAG_ABSOLUTE_BYTE, low_byte(value)});
        keep_code_byte(as, value);
        return;
    }
    if (is_plain_relocation(reloc)) {
        std::uint8_t tag = begin_plain_relocation(as, as.object.byte_range_class, TAG_BYTE_CLASS,
                                                  byte_value_limits[RELOCATABLE_LIMITS], TAG_BYTE_FIELD, value,
                                                  reloc, range_class);
        put_object_bytes(as, {tag, low_byte(number), low_byte(value)});
        keep_code_byte(as, value);
        return;
    }
    bool high = reloc == RK_HIGH_RELOCATABLE || reloc == RK_HIGH_EXTERNAL;
    bool low = reloc == RK_LOW_RELOCATABLE || reloc == RK_LOW_EXTERNAL;
    std::uint32_t k = high ? 1 : 0;
    std::uint32_t tag = is_external_part(reloc) ? TAG_BYTE_PART_EXTERNAL : TAG_BYTE_PART;
    if (!high && !low) {
        // A word part, or a segment name used as a value: written as the low
        // byte of a segment-relative value.
        report_error(as, 1, reloc == RK_SEGMENT ? ERR_TYPE_CONFLICT : ERR_OPERATOR_NOT_ALLOWED);
        tag = TAG_BYTE_PART;
    }
    put_object_byte(as, tag);
    put_object_byte(as, number);
    put_object_byte(as, k);
    if (k == 0) {
        put_code_byte(as, value);
    } else {
        put_code_byte(as, value >> 8);
        put_object_byte(as, value);
    }
}

// A 16-bit field of a .HWRD. value: bytes 3 and 2 as two byte-part records.
void emit_high_word_parts(Assembler& as, std::uint32_t value, std::uint8_t reloc,
                          std::uint16_t number) {
    std::uint32_t tag = reloc == RK_HWRD_EXTERNAL ? TAG_BYTE_PART_EXTERNAL : TAG_BYTE_PART;
    put_object_byte(as, tag);
    put_object_byte(as, number);
    put_object_byte(as, 3);
    put_code_byte(as, value >> 24);
    put_object_byte(as, value >> 16);
    emit_object_word(as, value);
    put_object_byte(as, tag);
    put_object_byte(as, number);
    put_object_byte(as, 2);
    put_code_byte(as, value >> 16);
    emit_object_word(as, value);
}

void emit_word_value(Assembler& as, std::uint32_t value, std::uint8_t reloc,
                     std::uint16_t number, int range_class) {
    if (reloc == RK_ABSOLUTE) {
        check_range(as, value, word_value_limits[selector(range_class)]);
        put_object_bytes(as, {TAG_ABSOLUTE_WORD, low_byte(value >> 8), low_byte(value)});
        keep_code_byte(as, value >> 8);
        keep_code_byte(as, value);
        return;
    }
    if (is_plain_relocation(reloc)) {
        std::uint8_t tag = begin_plain_relocation(as, as.object.word_range_class, TAG_WORD_CLASS,
                                                  word_value_limits[RELOCATABLE_LIMITS], TAG_WORD_FIELD, value,
                                                  reloc, range_class);
        put_object_bytes(as, {tag, low_byte(number), low_byte(value >> 8), low_byte(value)});
        keep_code_byte(as, value >> 8);
        keep_code_byte(as, value);
        return;
    }
    if (reloc == RK_HWRD_RELOCATABLE || reloc == RK_HWRD_EXTERNAL) {
        emit_high_word_parts(as, value, reloc, number);
        return;
    }
    bool external_family = reloc == RK_LWRD_EXTERNAL;
    if (reloc != RK_LWRD_RELOCATABLE && reloc != RK_LWRD_EXTERNAL) {
        // A segment name or a byte part in a word field: reported, then written
        // as the two bytes of a segment-relative word.
        report_error(as, 1, reloc == RK_SEGMENT ? ERR_TYPE_CONFLICT : ERR_OPERATOR_NOT_ALLOWED);
        external_family = false;
    }
    emit_byte_value(as, value, external_family ? RK_HIGH_EXTERNAL : RK_HIGH_RELOCATABLE, number,
                    RELOCATABLE_LIMITS);
    emit_byte_value(as, value, external_family ? RK_LOW_EXTERNAL : RK_LOW_RELOCATABLE, number,
                    RELOCATABLE_LIMITS);
}

void emit_long_value(Assembler& as, std::uint32_t value, std::uint8_t reloc, std::uint16_t number) {
    if (reloc == RK_ABSOLUTE) {
        put_object_byte(as, TAG_ABSOLUTE_LONG);
    } else {
        std::uint32_t tag = TAG_LONG_FIELD;
        if (is_plain_relocation(reloc)) {
            tag += plain_target(reloc);
        } else {
            report_error(as, 1, reloc == RK_SEGMENT ? ERR_TYPE_CONFLICT : ERR_OPERATOR_NOT_ALLOWED);
        }
        put_object_byte(as, tag);
        put_object_byte(as, number);
    }
    put_code_word(as, value >> 16);
    put_code_word(as, value);
}

// Pass 1 writes no record and reports none of the value errors: only the
// code bytes the field gets in pass 2 are counted and kept.
void keep_code_bytes(Assembler& as, int size, std::uint32_t value, std::uint8_t reloc) {
    switch (size) {
    case SIZE_BYTE:
        keep_code_byte(as, reloc == RK_HIGH_RELOCATABLE || reloc == RK_HIGH_EXTERNAL ? value >> 8 : value);
        break;
    case SIZE_WORD:
        if (reloc == RK_HWRD_RELOCATABLE || reloc == RK_HWRD_EXTERNAL) {
            keep_code_byte(as, value >> 24);
            keep_code_byte(as, value >> 16);
        } else {
            keep_code_byte(as, value >> 8);
            keep_code_byte(as, value);
        }
        break;
    default:
        for (int shift = 24; shift >= 0; shift -= 8) keep_code_byte(as, value >> shift);
        break;
    }
}

// Day, month or year as written in the header: modulo 100, never negative.
std::uint32_t two_digits(int v) { return static_cast<std::uint32_t>(((v % 100) + 100) % 100); }

}  // namespace

void emit_code_word(Assembler& as, std::uint32_t w) { put_code_word(as, w); }

void emit_object_word(Assembler& as, std::uint32_t w) {
    put_object_byte(as, w >> 8);
    put_object_byte(as, w);
}

void emit_object_long(Assembler& as, std::uint32_t x) {
    emit_object_word(as, x >> 16);
    emit_object_word(as, x);
}

void emit_object_name(Assembler& as, const SymbolEntry& symbol) {
    if (!writing_object(as)) return;  // nothing would be written
    int length = symbol.name_length < 0 ? 0 : std::min(symbol.name_length, NAME_LENGTH_MAX);
    put_object_byte(as, static_cast<std::uint32_t>(length));
    for (int i = 0; i < length; ++i) put_object_byte(as, pool_char(as, symbol.name_start + i));
}

void emit_location_record(Assembler& as) {
    const LocationState& loc = as.location;
    if (loc.current_segment_kind == absolute) {
        put_object_byte(as, TAG_LOCATION_ABSOLUTE);
        emit_object_word(as, ABSOLUTE_MARKER);
    } else {
        put_object_byte(as, TAG_LOCATION_RELOCATABLE);
        put_object_byte(as, loc.current_segment_number);
    }
    emit_object_long(as, loc.location_counter);
}

void emit_symbol_address(Assembler& as, std::uint8_t absolute_tag, const SymbolEntry& symbol,
                         std::uint32_t value) {
    if (symbol.kind == absolute) {
        put_object_byte(as, absolute_tag);
        emit_object_word(as, ABSOLUTE_MARKER);
    } else {
        put_object_byte(as, absolute_tag + 1u);
        put_object_byte(as, symbol.attributes & ATTR_INDEX);
    }
    emit_object_long(as, value);
}

void begin_pass_1_record(Assembler& as) { as.object.output_pass = 0; }
void end_pass_1_record(Assembler& as) { as.object.output_pass = 1; }

void write_module_header(Assembler& as, int kind, int module_type) {
    const DriverState& d = as.driver;
    as.debug.program = kind != TAG_MODULE_HEADER;
    begin_pass_1_record(as);
    put_object_byte(as, static_cast<std::uint32_t>(kind));
    for (std::uint8_t b : FORMAT_BYTES) put_object_byte(as, b);
    put_object_byte(as, static_cast<std::uint32_t>(module_type));
    put_object_byte(as, two_digits(d.date_time[3]));
    put_object_byte(as, two_digits(d.date_time[4]));
    put_object_byte(as, two_digits(d.date_time[5]));
    if (d.module_name_symbol != nullptr) {
        emit_object_name(as, *d.module_name_symbol);
    } else {
        put_object_byte(as, 0);
    }
    end_pass_1_record(as);
    emit_location_record(as);
    as.driver.module_header_allowed = false;
}

void ensure_module_started(Assembler& as) {
    if (!as.driver.module_header_allowed) return;
    if (as.driver.module_count > 0) report_error(as, as.driver.pass_index, ERR_UNMATCHED_MODULE);
    write_module_header(as, TAG_NAME_HEADER, 0);
}

void emit_value(Assembler& as, int size, std::uint32_t value, std::uint8_t reloc,
                std::uint16_t number, int range_class) {
    if (!as.driver.assembling) return;
    if (!writing_object(as)) {
        keep_code_bytes(as, size, value, reloc);
        return;
    }
    switch (size) {
    case SIZE_BYTE: emit_byte_value(as, value, reloc, number, range_class); break;
    case SIZE_WORD: emit_word_value(as, value, reloc, number, range_class); break;
    default: emit_long_value(as, value, reloc, number); break;
    }
}

void emit_operand_value(Assembler& as, int size, int index, int range_class) {
    const auto& stack = as.expr.expr_stack;
    const ExprEntry& e =
        index >= 0 && static_cast<std::size_t>(index) < stack.size() ? stack[index] : stack[0];
    emit_value(as, size, e.value, e.reloc, e.number, range_class);
}

}  // namespace tms7
