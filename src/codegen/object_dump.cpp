// Decodes an object file record by record into readable lines. Every field is
// read through a bounds-checked cursor, so arbitrary bytes give a plain
// "truncated" or "unknown tag" report instead of a crash.
#include "codegen/object_dump.h"

#include <cstdint>
#include <optional>

#include "codegen/object_writer.h"

namespace tms7 {

namespace {

// Record shapes: tags with the same sequence of fields share one value, and read_fields picks its
// reads by it. That switch has no default, so a value added here without a case there would
// consume no bytes, and the record's payload would then be taken for the next tags.
enum class Layout : std::uint8_t {
    header, segment, external, public_absolute, public_relocatable, local_absolute,
    local_relocatable, byte_class, word_class, relocatable_field, byte_part, absolute_field,
    text, location_absolute, location_relocatable, error_marker, end_absolute,
    end_relocatable, end_plain, end_of_file,
};

// One row of tag_table. number_label is used by read_number alone and stays empty for layouts that
// have no number byte; code_bytes is nonzero just for the relocatable_field and absolute_field
// layouts, which pass it to read_code.
struct TagInfo {
    std::uint8_t tag;
    const char* name;
    Layout layout;
    const char* number_label;  // "seg" or "ext" for the number byte
    int code_bytes;            // field width of plain value records
};

// Searched from the top by find_tag, so a repeated tag would hide its later row. Tags 0x28 to 0x31
// and 0x40 to 0xFE have no row and end the dump as unknown.
constexpr TagInfo tag_table[] = {
    {0x00, "MODULE-HEADER", Layout::header, "", 0},
    {0x01, "NAME-HEADER", Layout::header, "", 0},
    {0x02, "RSEG", Layout::segment, "seg", 0},
    {0x03, "STACK", Layout::segment, "seg", 0},
    {0x04, "COMMON", Layout::segment, "seg", 0},
    {0x05, "EXTERN", Layout::external, "ext", 0},
    {0x06, "PUBLIC-ABS", Layout::public_absolute, "", 0},
    {0x07, "PUBLIC-REL", Layout::public_relocatable, "seg", 0},
    {0x08, "LOCAL-ABS", Layout::local_absolute, "", 0},
    {0x09, "LOCAL-REL", Layout::local_relocatable, "seg", 0},
    {0x0A, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x0B, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x0C, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x0D, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x0E, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x0F, "BYTE-CLASS", Layout::byte_class, "", 0},
    {0x10, "WORD-CLASS", Layout::word_class, "", 0},
    {0x11, "WORD-CLASS", Layout::word_class, "", 0},
    {0x12, "WORD-CLASS", Layout::word_class, "", 0},
    {0x13, "WORD-CLASS", Layout::word_class, "", 0},
    {0x14, "WORD-CLASS", Layout::word_class, "", 0},
    {0x15, "WORD-CLASS", Layout::word_class, "", 0},
    {0x16, "REL-BYTE", Layout::relocatable_field, "seg", 1},
    {0x17, "EXT-BYTE", Layout::relocatable_field, "ext", 1},
    {0x18, "SFB-BYTE", Layout::relocatable_field, "seg", 1},
    {0x19, "SFE-BYTE", Layout::relocatable_field, "seg", 1},
    {0x1A, "REL-BYTE-NEG", Layout::relocatable_field, "seg", 1},
    {0x1B, "EXT-BYTE-NEG", Layout::relocatable_field, "ext", 1},
    {0x1C, "SFB-BYTE-NEG", Layout::relocatable_field, "seg", 1},
    {0x1D, "SFE-BYTE-NEG", Layout::relocatable_field, "seg", 1},
    {0x1E, "REL-PART", Layout::byte_part, "seg", 0},
    {0x1F, "EXT-PART", Layout::byte_part, "ext", 0},
    {0x20, "REL-WORD", Layout::relocatable_field, "seg", 2},
    {0x21, "EXT-WORD", Layout::relocatable_field, "ext", 2},
    {0x22, "SFB-WORD", Layout::relocatable_field, "seg", 2},
    {0x23, "SFE-WORD", Layout::relocatable_field, "seg", 2},
    {0x24, "REL-WORD-NEG", Layout::relocatable_field, "seg", 2},
    {0x25, "EXT-WORD-NEG", Layout::relocatable_field, "ext", 2},
    {0x26, "SFB-WORD-NEG", Layout::relocatable_field, "seg", 2},
    {0x27, "SFE-WORD-NEG", Layout::relocatable_field, "seg", 2},
    {0x32, "REL-LONG", Layout::relocatable_field, "seg", 4},
    {0x33, "EXT-LONG", Layout::relocatable_field, "ext", 4},
    {0x34, "SFB-LONG", Layout::relocatable_field, "seg", 4},
    {0x35, "SFE-LONG", Layout::relocatable_field, "seg", 4},
    {0x36, "ABS-BYTE", Layout::absolute_field, "", 1},
    {0x37, "ABS-WORD", Layout::absolute_field, "", 2},
    {0x38, "ABS-LONG", Layout::absolute_field, "", 4},
    {0x39, "TEXT", Layout::text, "", 0},
    {0x3A, "LOCATION-ABS", Layout::location_absolute, "", 0},
    {0x3B, "LOCATION-REL", Layout::location_relocatable, "seg", 0},
    {0x3C, "ERRORS", Layout::error_marker, "", 0},
    {0x3D, "END-ABS", Layout::end_absolute, "", 0},
    {0x3E, "END-REL", Layout::end_relocatable, "seg", 0},
    {0x3F, "END", Layout::end_plain, "", 0},
    {0xFF, "END-OF-FILE", Layout::end_of_file, "", 0},
};

std::optional<TagInfo> find_tag(std::uint8_t tag) {
    for (const TagInfo& info : tag_table) {
        if (info.tag == tag) return info;
    }
    return std::nullopt;
}

// Upper-case digits, also indexed directly by dump_object for the unknown-tag message.
constexpr char hex_chars[] = "0123456789ABCDEF";

// Writes exactly `digits` hex digits, highest first, and silently drops higher ones: 0x1A with 4
// digits shifts by 12, 8, 4 and 0 and gives 001A. `digits` must not exceed 8, as a 32-bit value
// cannot be shifted by 32 or more.
void put_hex(std::string& out, std::uint32_t value, int digits) {
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex_chars[(value >> shift) & 0xFu];
}

// An offset in at least four hex digits.
void put_offset(std::string& out, std::size_t offset) {
    // Widens until no nonzero digit lies above: 0x12345 needs 5, while 0x20 keeps 4 and shows as
    // 0020. The limit of 16 is tested first so that a 64-bit offset is never shifted by 64, which
    // is undefined.
    int digits = 4;
    while (digits < 16 && (offset >> (digits * 4)) != 0) digits += 1;
    // Has its own loop because put_hex takes a 32-bit value and would cut off the top of a larger
    // offset.
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += hex_chars[(offset >> shift) & 0xFu];
}

// Pads to two digits but never cuts: 7 gives 07, 123 stays 123.
void put_decimal2(std::string& out, std::uint32_t v) {
    if (v < 10) out += '0';
    out += std::to_string(v);
}

// A text shown in double quotes; bytes outside printable ASCII as \xHH.
void put_quoted(std::string& out, std::string_view text) {
    out += '"';
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        // The quote and the backslash are escaped too, as \x22 and \x5C, so a quote inside the
        // text cannot be mistaken for its end, nor a literal backslash for an escape.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            put_hex(out, c, 2);
        }
    }
    out += '"';
}

// Reads the fields of one record; every read fails cleanly at the end of the bytes.
class Cursor {
public:
    // Keeps a view, not a copy: the caller's bytes must outlive the cursor and the views that
    // bytes() and slice() hand out.
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    std::size_t position() const { return position_; }
    bool at_end() const { return position_ >= bytes_.size(); }
    std::size_t size() const { return bytes_.size(); }
    // Leaves the position alone, so bytes already read can be looked at again. Needs from <= to
    // and from <= size(): substr throws when `from` lies beyond the end.
    std::string_view slice(std::size_t from, std::size_t to) const { return bytes_.substr(from, to - from); }

    // The multi-byte reads are built on this one. At the end it returns false and changes neither
    // `v` nor the position.
    bool byte(std::uint32_t& v) {
        if (position_ >= bytes_.size()) return false;
        v = static_cast<unsigned char>(bytes_[position_]);
        position_ += 1;
        return true;
    }
    // High byte first: 0x12 0x34 gives 0x1234. If just one byte is left it is consumed and `v`
    // stays unchanged; the dump stops at a failed read, so nothing relies on the position
    // afterwards.
    bool word(std::uint32_t& v) {
        std::uint32_t high = 0, low = 0;
        if (!byte(high) || !byte(low)) return false;
        v = (high << 8) | low;
        return true;
    }
    // Two words, high one first, so the four bytes 00 01 02 03 give 0x00010203.
    bool long_value(std::uint32_t& v) {
        std::uint32_t high = 0, low = 0;
        if (!word(high) || !word(low)) return false;
        v = (high << 16) | low;
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out) {
        // Compares with what is left instead of adding n to the position; the subtraction cannot
        // wrap because position_ never passes the size.
        if (bytes_.size() - position_ < n) {
            position_ = bytes_.size();
            return false;
        }
        out = bytes_.substr(position_, n);
        position_ += n;
        return true;
    }

private:
    std::string_view bytes_;
    // Stays within 0..size(): it advances only after a check that the bytes are there.
    std::size_t position_ = 0;
};

// Spaces go between bytes only, so two bytes give "01 A0" and an empty view adds nothing.
void put_hex_bytes(std::string& out, std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out += ' ';
        put_hex(out, static_cast<unsigned char>(bytes[i]), 2);
    }
}

// Length byte and characters of a name.
bool read_name(Cursor& in, std::string& line) {
    std::uint32_t n = 0;
    std::string_view name;
    // The length must be read before bytes() uses it, which the order of || ensures. Nothing is
    // added to the line until both reads succeed, so a truncated record shows whole fields only.
    // Length 0 is valid and gives name="".
    if (!in.byte(n) || !in.bytes(n, name)) return false;
    line += " name=";
    put_quoted(line, name);
    return true;
}

// A count byte followed by that many bytes, shown raw in hex without interpretation; a count of 0
// gives types=[].
bool read_type_list(Cursor& in, std::string& line) {
    std::uint32_t n = 0;
    std::string_view types;
    if (!in.byte(n) || !in.bytes(n, types)) return false;
    line += " types=[";
    put_hex_bytes(line, types);
    line += ']';
    return true;
}

// The number byte of a relocatable record, shown as seg=n or ext=n.
bool read_number(Cursor& in, const TagInfo& info, std::string& line) {
    std::uint32_t n = 0;
    if (!in.byte(n)) return false;
    line += ' ';
    line += info.number_label;
    line += '=';
    line += std::to_string(n);
    return true;
}

// The two zero bytes that stand for the absolute segment; shown only when not zero.
bool read_absolute_marker(Cursor& in, std::string& line) {
    std::uint32_t w = 0;
    if (!in.word(w)) return false;
    // A nonzero marker is reported, not rejected: 0x0102 adds pad=0102 and decoding goes on.
    if (w != 0) {
        line += " pad=";
        put_hex(line, w, 4);
    }
    return true;
}

// Takes four bytes and pads to eight digits, so 0x1234 labelled "value" shows as value=00001234.
bool read_labelled_long(Cursor& in, const char* label, std::string& line) {
    std::uint32_t v = 0;
    if (!in.long_value(v)) return false;
    line += ' ';
    line += label;
    line += '=';
    put_hex(line, v, 8);
    return true;
}

// Six single bytes and then the name. The date bytes are printed as they are, with no range check,
// so an odd date does not stop the dump.
bool read_header(Cursor& in, std::string& line) {
    std::uint32_t f1 = 0, f2 = 0, type = 0, day = 0, month = 0, year = 0;
    if (!in.byte(f1) || !in.byte(f2) || !in.byte(type) || !in.byte(day) || !in.byte(month) ||
        !in.byte(year)) {
        return false;
    }
    line += " type=" + std::to_string(type) + " date=";
    put_decimal2(line, day);
    line += '/';
    put_decimal2(line, month);
    line += '/';
    put_decimal2(line, year);
    if (!read_name(in, line)) return false;
    // The first two bytes are shown only when they differ from 03 02, after the name although they
    // come first in the record.
    if (f1 != 0x03 || f2 != 0x02) {
        line += " format=";
        put_hex(line, f1, 2);
        line += ' ';
        put_hex(line, f2, 2);
    }
    return true;
}

// The closing byte of a local symbol record, handled like the absolute marker: consumed in every
// case, printed only when nonzero.
bool read_local_end(Cursor& in, std::string& line) {
    std::uint32_t b = 0;
    if (!in.byte(b)) return false;
    if (b != 0) {
        line += " end=";
        put_hex(line, b, 2);
    }
    return true;
}

// The separator is added only once the bytes are there, so a truncated record does not gain stray
// spaces.
bool read_code(Cursor& in, std::size_t n, const char* separator, std::string& line) {
    std::string_view code;
    if (!in.bytes(n, code)) return false;
    line += separator;
    put_hex_bytes(line, code);
    return true;
}

// The length is one byte, so a record holds at most 255 characters; they are shown twice, as hex
// and as quoted text.
bool read_text(Cursor& in, std::string& line) {
    std::uint32_t n = 0;
    std::string_view text;
    if (!in.byte(n) || !in.bytes(n, text)) return false;
    // Without the condition an empty text would get four spaces before its quotes instead of two.
    line += " len=" + std::to_string(n) + (n > 0 ? "  " : "");
    put_hex_bytes(line, text);
    line += "  ";
    put_quoted(line, text);
    return true;
}

// The parameter byte comes before the number byte here, unlike the other records with a number,
// which start with it.
bool read_segment(Cursor& in, const TagInfo& info, std::string& line) {
    std::uint32_t parameter = 0;
    if (!in.byte(parameter)) return false;
    line += " param=" + std::to_string(parameter);
    return read_number(in, info, line) && read_name(in, line);
}

// truncated means the bytes ran out, invalid that a value read is out of range; dump_object gives
// each its own message. Only read_byte_part yields invalid.
enum class Outcome { ok, truncated, invalid };

// Byte k of a 32-bit value, followed by its bytes of lower significance.
Outcome read_byte_part(Cursor& in, const TagInfo& info, std::string& line) {
    std::uint32_t k = 0, code = 0;
    if (!read_number(in, info, line) || !in.byte(k)) return Outcome::truncated;
    line += " k=" + std::to_string(k);
    // Checked before the code byte is read, since k also says how many lower bytes follow.
    if (k > 3) return Outcome::invalid;
    if (!in.byte(code)) return Outcome::truncated;
    line += "  ";
    put_hex(line, code, 2);
    // With k = 2 and the bytes 12 34 56 the line gets "k=2  12 (34 56)"; with k = 0 nothing lies
    // below and the parentheses are left out.
    if (k > 0) {
        std::string_view lower;
        if (!in.bytes(k, lower)) return Outcome::truncated;
        line += " (";
        put_hex_bytes(line, lower);
        line += ')';
    }
    return Outcome::ok;
}

// The fields of every record but the end records and the end of the file.
Outcome read_fields(Cursor& in, const TagInfo& info, std::string& line) {
    // Stays true for layouts that read nothing. In the && chains below, the order of calls is both
    // the byte order in the file and the order of printing, and the first failed read stops the
    // rest.
    bool ok = true;
    switch (info.layout) {
    case Layout::header: ok = read_header(in, line); break;
    case Layout::segment: ok = read_segment(in, info, line); break;
    case Layout::external: ok = read_number(in, info, line) && read_name(in, line) && read_type_list(in, line); break;
    case Layout::public_absolute:
        ok = read_absolute_marker(in, line) && read_labelled_long(in, "value", line) && read_name(in, line) &&
             read_type_list(in, line);
        break;
    case Layout::public_relocatable:
        ok = read_number(in, info, line) && read_labelled_long(in, "value", line) && read_name(in, line) &&
             read_type_list(in, line);
        break;
    case Layout::local_absolute:
        ok = read_absolute_marker(in, line) && read_labelled_long(in, "value", line) && read_name(in, line) &&
             read_local_end(in, line);
        break;
    case Layout::local_relocatable:
        ok = read_number(in, info, line) && read_labelled_long(in, "value", line) && read_name(in, line) &&
             read_local_end(in, line);
        break;
    // The number is part of the tag itself, so no byte is read: tag 0x0C gives c=2.
    case Layout::byte_class: line += " c=" + std::to_string(info.tag - 0x0A); break;
    case Layout::word_class: line += " c=" + std::to_string(info.tag - 0x10); break;
    case Layout::relocatable_field:
        ok = read_number(in, info, line) &&
             read_code(in, static_cast<std::size_t>(info.code_bytes), "  ", line);
        break;
    // Returned directly because `ok` can tell only success from truncation, not an invalid byte
    // number.
    case Layout::byte_part: return read_byte_part(in, info, line);
    // One space suffices here, as dump_object has already put one after the tag's name; a
    // relocatable field follows its number and so brings both spaces itself.
    case Layout::absolute_field: ok = read_code(in, static_cast<std::size_t>(info.code_bytes), " ", line); break;
    case Layout::text: ok = read_text(in, line); break;
    case Layout::location_absolute: ok = read_absolute_marker(in, line) && read_labelled_long(in, "loc", line); break;
    case Layout::location_relocatable: ok = read_number(in, info, line) && read_labelled_long(in, "loc", line); break;
    // Only the start value is read here. The check word behind it is left to read_check_word,
    // which needs the position to be exactly at the end of the record's fields.
    case Layout::end_absolute: ok = read_absolute_marker(in, line) && read_labelled_long(in, "start", line); break;
    case Layout::end_relocatable: ok = read_number(in, info, line) && read_labelled_long(in, "start", line); break;
    case Layout::error_marker:
    case Layout::end_plain:
    case Layout::end_of_file: break;
    }
    return ok ? Outcome::ok : Outcome::truncated;
}

// Tells which records are followed by a check word; the end-of-file byte is not among them.
bool is_end_record(Layout layout) {
    return layout == Layout::end_absolute || layout == Layout::end_relocatable || layout == Layout::end_plain;
}

// What must survive from record to record: module_start is the offset where the next check begins,
// and check_failed, once set, stays set for the final verdict.
struct DumpState {
    std::size_t module_start = 0;
    int modules = 0;
    bool check_failed = false;
};

// Reads the check word after an end record and compares it with the one
// computed over the module's bytes.
bool read_check_word(Cursor& in, DumpState& state, std::string& line) {
    std::uint16_t computed = 0;
    // Covers the module from its first tag through the last field of its end record. This has to
    // run before the stored word is read, or the position would take that word into the sum.
    for (char c : in.slice(state.module_start, in.position())) {
        computed = update_check(computed, static_cast<unsigned char>(c));
    }
    std::uint32_t stored = 0;
    if (!in.word(stored)) return false;
    line += " check=";
    put_hex(line, stored, 4);
    if (stored == computed) {
        line += " OK";
    } else {
        line += " MISMATCH computed=";
        put_hex(line, computed, 4);
        // A mismatch does not stop the dump: the later records are still listed and the failure is
        // reported at the end.
        state.check_failed = true;
    }
    // The next module starts right behind the check word. A module with a mismatch is counted too.
    state.module_start = in.position();
    state.modules += 1;
    return true;
}

// Ends the report with its verdict line; the 2 becomes dump_object's result.
int finish_bad(std::string& out, const std::string& reason) {
    out += "BAD: " + reason + "\n";
    return 2;
}

std::string offset_text(std::size_t offset) {
    std::string s;
    put_offset(s, offset);
    return s;
}

// What is wrong after the end-of-file byte at `end`, or an empty text.
std::string end_of_file_problem(const Cursor& in, const DumpState& state, std::size_t end) {
    // Equal only if the end-of-file byte directly follows a check word or is the first byte of the
    // file. Any record between the last check word and `end` leaves module_start behind, so its
    // module was never closed.
    if (state.module_start != end) return "module at " + offset_text(state.module_start) + " has no end record";
    // The cursor is already past the end-of-file byte, so whatever remains is surplus.
    if (!in.at_end()) {
        return std::to_string(in.size() - in.position()) + " bytes after the end-of-file byte";
    }
    if (state.check_failed) return "check word mismatch";
    return "";
}

}  // namespace

// Appends one line per record and a closing OK or BAD line to `out`, without clearing it first;
// returns 0 for OK and 2 for BAD. Records have no common length field, so each one must be decoded
// to find where the next begins.
int dump_object(std::string_view bytes, std::string& out) {
    Cursor in(bytes);
    DumpState state;
    while (!in.at_end()) {
        std::size_t start = in.position();
        std::uint32_t tag = 0;
        // Cannot fail: the loop condition has just shown that a byte is left.
        in.byte(tag);
        std::string line;
        put_offset(line, start);
        line += "  ";
        put_hex(line, tag, 2);
        std::optional<TagInfo> info = find_tag(static_cast<std::uint8_t>(tag));
        // An unknown tag gives no layout and so no length, which leaves no way to find the next
        // record; the dump has to stop.
        if (!info) {
            out += line + " UNKNOWN\n";
            return finish_bad(out, "unknown tag " + std::string{hex_chars[tag >> 4], hex_chars[tag & 0xFu]} +
                                       " at " + offset_text(start));
        }
        line += ' ';
        line += info->name;
        // Most fields bring their own leading space, which makes two after the name. For a record
        // without fields, such as ERRORS, the loop below strips this one again.
        line += ' ';
        Outcome outcome = read_fields(in, *info, line);
        // The check word is read only after the end record's own fields were complete; if it is
        // cut off, the whole record counts as truncated.
        if (outcome == Outcome::ok && is_end_record(info->layout) && !read_check_word(in, state, line)) {
            outcome = Outcome::truncated;
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        if (outcome == Outcome::truncated) {
            out += line + "  TRUNCATED\n";
            return finish_bad(out, "file truncated inside the record at " + offset_text(start));
        }
        if (outcome == Outcome::invalid) {
            out += line + "  INVALID\n";
            return finish_bad(out, "byte number out of 0..3 in the record at " + offset_text(start));
        }
        out += line + "\n";
        // Decoding ends at the first end-of-file byte; bytes behind it are counted as a problem,
        // not decoded. A file of that single byte gives "OK: 0 module(s)".
        if (info->layout == Layout::end_of_file) {
            std::string problem = end_of_file_problem(in, state, start);
            if (!problem.empty()) return finish_bad(out, problem);
            out += "OK: " + std::to_string(state.modules) + " module(s)\n";
            return 0;
        }
    }
    // Reached when the bytes run out exactly between two records, and also for empty input. An
    // earlier mismatch is named here as well, since end_of_file_problem never ran.
    if (state.check_failed) return finish_bad(out, "check word mismatch; file truncated: no end-of-file byte");
    return finish_bad(out, "file truncated: no end-of-file byte");
}

}  // namespace tms7
