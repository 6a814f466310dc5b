// Shows an object file record by record. The records come from the one
// object-record decoder and the verdict from the one object reader; this file
// only turns their fields and findings into text.
#include "object/object_dump.h"

#include <cstdint>

#include "object/format.h"
#include "object/object_file.h"
#include "object/object_records.h"

namespace tms7 {

namespace {

// Turns an object file's bytes into text in two separate passes over the same input. In the first,
// the record decoder hands records to a callback, and each becomes one line: offset, tag byte, tag
// name, then the fields that were read, in the order record_fields gives for the layout. The
// second runs the object reader and appends its verdict, which alone decides the return code. The
// put_ helpers append to the string they are given, so a line grows from left to right and the
// order of calls is the order on screen.
constexpr char hex_chars[] = "0123456789ABCDEF";

// Writes exactly `digits` digits, highest first, so leading zeros stay and bits above that width
// are dropped: 0x1A5 with 2 digits gives A5. `digits` must not exceed 8, as a 32-bit value cannot
// be shifted by 32 or more.
void put_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex_chars[(value >> shift) & 0xFu];
}

// An offset in at least four hex digits.
std::string offset_text(std::size_t offset) {
    // 0xFFFF stays at four digits; 0x12345 gets five, because shifted right by 16 it is still 1.
    // The bound of 16 is tested first, so a 64-bit offset is not shifted by 64.
    int digits = 4;
    while (digits < 16 && (offset >> (digits * 4)) != 0) digits += 1;
    std::string s;
    // put_hex takes 32 bits and would cut a larger offset, hence a loop of its own.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += hex_chars[(offset >> shift) & 0xFu];
    return s;
}

void put_decimal2(std::string& out, std::uint32_t v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

// A text shown in double quotes; bytes outside printable ASCII as \xHH.
void put_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // The quote and the backslash are escaped too, as \x22 and \x5C, so a quote in the text
        // cannot be mistaken for its end.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            put_hex(out, c, 2);
        }
    }
    out += '"';
}

void put_hex_bytes(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        put_hex(out, static_cast<unsigned char>(bytes[i]), 2);
    }
}

// The label of a record's 32-bit value.
const char* value_label(RecordLayout layout) {
    switch (layout) {
    case RecordLayout::location_absolute:
    case RecordLayout::location_relocatable: return "loc";
    case RecordLayout::end_absolute:
    case RecordLayout::end_relocatable: return "start";
    default: return "value";
    }
}

void put_header(std::string& line, const Record& r) {
    line += " type=" + std::to_string(r.module_type) + " date=";
    put_decimal2(line, r.day);
    line += '/';
    put_decimal2(line, r.month);
    line += '/';
    put_decimal2(line, r.year);
}

void put_check_word(std::string& line, const Record& r) {
    line += " check=";
    put_hex(line, r.check_stored, 4);
    if (r.check_ok()) {
        line += " OK";
    } else {
        line += " MISMATCH computed=";
        put_hex(line, r.check_computed, 4);
    }
}

// Appends the text of one field that was read.
void put_field(std::string& line, RecordField field, const Record& r) {
    const RecordLayout layout = r.tag->layout;
    switch (field) {
    case RecordField::header_bytes: put_header(line, r); break;
    case RecordField::header_format:
        // Usual format bytes print nothing. Others are shown and the dump goes on, whereas the
        // object reader refuses such a module.
        if (r.format[0] != FORMAT_BYTES[0] || r.format[1] != FORMAT_BYTES[1]) {
            line += " format=";
            put_hex(line, r.format[0], 2);
            line += ' ';
            put_hex(line, r.format[1], 2);
        }
        break;
    case RecordField::name: line += " name="; put_quoted(line, r.name); break;
    case RecordField::parameter: line += " param=" + std::to_string(r.parameter); break;
    case RecordField::number:
        line += ' ';
        line += r.tag->number_label;
        line += '=' + std::to_string(r.number);
        break;
    case RecordField::marker:
        if (r.marker != ABSOLUTE_MARKER) {
            line += " pad=";
            put_hex(line, r.marker, 4);
        }
        break;
    case RecordField::value:
        line += ' ';
        line += value_label(layout);
        line += '=';
        put_hex(line, r.value, 8);
        break;
    case RecordField::type_list: line += " types=["; put_hex_bytes(line, r.types); line += ']'; break;
    case RecordField::local_end:
        if (r.local_end != LOCAL_END) {
            line += " end=";
            put_hex(line, r.local_end, 2);
        }
        break;
    case RecordField::code:
        // An absolute field follows the tag name directly, and record_line has already put one
        // blank there; a relocatable field follows its number and needs both.
        line += layout == RecordLayout::absolute_field ? " " : "  ";
        put_hex_bytes(line, r.code);
        break;
    case RecordField::part_k: line += " k=" + std::to_string(r.k); break;
    case RecordField::part_code: line += "  "; put_hex_bytes(line, r.code); break;
    case RecordField::part_lower:
        if (r.k > 0) {
            line += " (";
            put_hex_bytes(line, r.lower);
            line += ')';
        }
        break;
    case RecordField::text:
        // Two bytes give len=2  41 42  "AB"; an empty text skips the hex column and its gap,
        // giving len=0  "".
        line += " len=" + std::to_string(r.code.size()) + (r.code.empty() ? "" : "  ");
        put_hex_bytes(line, r.code);
        line += "  ";
        put_quoted(line, r.code);
        break;
    case RecordField::check_word: put_check_word(line, r); break;
    }
}

// The line of one record, with a note when it could not be read whole.
std::string record_line(const Record& r) {
    std::string line = offset_text(r.offset) + "  ";
    put_hex(line, r.tag_byte, 2);
    // An unknown tag has no description, so this return must come before any use of r.tag, here or
    // in put_field.
    if (r.tag == nullptr) return line + " UNKNOWN";
    line += ' ';
    line += r.tag->name;
    line += ' ';
    if (r.tag->layout == RecordLayout::byte_class) line += " c=" + std::to_string(r.tag_byte - TAG_BYTE_CLASS);
    if (r.tag->layout == RecordLayout::word_class) line += " c=" + std::to_string(r.tag_byte - TAG_WORD_CLASS);
    std::span<const RecordField> fields = record_fields(r.tag->layout);
    // Only the fields that were decoded are shown: with fields_read at 2, a segment record shows
    // its parameter and number but no name.
    for (std::size_t i = 0; i < r.fields_read; ++i) put_field(line, fields[i], r);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (r.invalid) {
        line += "  INVALID";
    } else if (!r.complete()) {
        line += "  TRUNCATED";
    }
    return line;
}

// The verdict after the records: the object reader's, the one tms7link acts
// on, so that the dump passes exactly the files the linker takes.
std::string verdict(std::string_view bytes, bool& good) {
    ObjectFile file;
    ObjectDamage damage;
    good = read_object_file(bytes, file, damage);
    if (!good) {
        std::string not_object = not_object_text(bytes);
        return "BAD: " + (not_object.empty() ? damage_text(damage) : not_object) + "\n";
    }
    return "OK: " + std::to_string(file.modules.size()) + " module(s)\n";
}

}  // namespace

int dump_object(std::string_view bytes, std::string& out) {
    scan_records(bytes, [&out](const Record& record) {
        out += record_line(record);
        out += '\n';
        // Goes on after records the object reader would refuse, such as an end record with a wrong
        // check word.
        return true;
    });
    bool good = false;
    out += verdict(bytes, good);
    return good ? 0 : 2;
}

}  // namespace tms7
