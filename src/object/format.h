// The object file format, defined once: the record tags, the fields that
// follow each tag, the check word that closes a module and the format's fixed
// numbers. The assembler writes by it; the record decoder (object_records.h)
// reads by it, and through that decoder the dump tool and the linker.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace tms7 {

// The byte that opens a record.
enum RecordTagByte : std::uint8_t {
    TAG_MODULE_HEADER = 0x00,         // MODULE: a library module
    TAG_NAME_HEADER = 0x01,           // NAME, or a module opened implicitly: a program module
    TAG_RSEG = 0x02,                  // segment definitions: TAG_RSEG + the segment type
    TAG_STACK = 0x03,
    TAG_COMMON = 0x04,
    TAG_EXTERNAL = 0x05,
    TAG_PUBLIC_ABSOLUTE = 0x06,       // the relocatable form of a symbol record is its tag + 1
    TAG_PUBLIC_RELOCATABLE = 0x07,
    TAG_LOCAL_ABSOLUTE = 0x08,
    TAG_LOCAL_RELOCATABLE = 0x09,
    TAG_BYTE_CLASS = 0x0A,            // + range class: the class of the byte fields that follow
    TAG_WORD_CLASS = 0x10,            // + range class: the class of the word fields that follow
    TAG_BYTE_FIELD = 0x16,            // relocatable fields: the group's tag + FieldTarget,
    TAG_BYTE_PART = 0x1E,             //   + NEGATIVE_OFFSET for a negative byte or word offset
    TAG_BYTE_PART_EXTERNAL = 0x1F,
    TAG_WORD_FIELD = 0x20,
    TAG_LONG_FIELD = 0x32,
    TAG_ABSOLUTE_BYTE = 0x36,
    TAG_ABSOLUTE_WORD = 0x37,
    TAG_ABSOLUTE_LONG = 0x38,
    TAG_TEXT = 0x39,
    TAG_LOCATION_ABSOLUTE = 0x3A,
    TAG_LOCATION_RELOCATABLE = 0x3B,
    TAG_ERROR_MARKER = 0x3C,
    TAG_END_ABSOLUTE = 0x3D,
    TAG_END_RELOCATABLE = 0x3E,
    TAG_END = 0x3F,
    TAG_END_OF_FILE = 0xFF,
};

// What a relocatable field refers to: its tag's place within the group.
enum FieldTarget : std::uint8_t {
    TARGET_SEGMENT = 0,        // offset in one of the module's segments
    TARGET_EXTERNAL = 1,       // an external's value + the added value
    TARGET_SEGMENT_BEGIN = 2,  // .SFB. of a segment
    TARGET_SEGMENT_END = 3,    // .SFE. of a segment
};
inline constexpr std::uint8_t FIELD_TARGETS = 4;
inline constexpr std::uint8_t NEGATIVE_OFFSET = 4;

// The tag of a relocatable field of the group that starts at `group`.
constexpr std::uint8_t field_tag(std::uint8_t group, FieldTarget target, bool negative = false) {
    return static_cast<std::uint8_t>(group + static_cast<std::uint8_t>(target) + (negative ? NEGATIVE_OFFSET : 0));
}

// The first tag of the group the relocatable field tag `tag` belongs to.
constexpr std::uint8_t field_group(std::uint8_t tag) {
    return tag >= TAG_LONG_FIELD ? TAG_LONG_FIELD : tag >= TAG_WORD_FIELD ? TAG_WORD_FIELD : TAG_BYTE_FIELD;
}
constexpr FieldTarget field_target(std::uint8_t tag) {
    return static_cast<FieldTarget>((tag - field_group(tag)) % FIELD_TARGETS);
}
constexpr bool field_is_negative(std::uint8_t tag) { return tag - field_group(tag) >= NEGATIVE_OFFSET; }

// The fixed numbers of the format.
inline constexpr std::array<std::uint8_t, 2> FORMAT_BYTES = {0x03, 0x02};  // after a header's tag
inline constexpr int NAME_LENGTH_MAX = 255;       // a name is a length byte and its characters
inline constexpr int MODULE_NUMBERS = 256;        // segment and external numbers 0..255 per module
inline constexpr int SEGMENT_PARAMETER_MAX = 31;  // the linker aligns the segment to 2^parameter
inline constexpr int MODULE_TYPE_MAX = 255;
inline constexpr int TYPE_NUMBER_MAX = 255;       // one byte of a type list
inline constexpr int PART_BYTE_MAX = 3;           // k of a byte-part record: byte 0..3 of a long
inline constexpr std::uint16_t ABSOLUTE_MARKER = 0x0000;  // the absolute segment where a number could stand
inline constexpr std::uint8_t LOCAL_END = 0x00;           // closes a local-symbol record

// The limits of a relocatable field by the range class announced for it,
// checked once the linker knows the field's value.
struct ClassLimits {
    std::int32_t lower, upper;
};
inline constexpr int RANGE_CLASSES = 6;
inline constexpr std::array<ClassLimits, RANGE_CLASSES> byte_class_limits = {{
    {-256, 255}, {-128, 255}, {-128, 127}, {0, 255}, {0, 127}, {128, 255},
}};
inline constexpr std::array<ClassLimits, RANGE_CLASSES> word_class_limits = {{
    {-65536, 65535}, {-32768, 65535}, {-32768, 32767}, {0, 65535}, {0, 32767}, {32768, 65535},
}};

// The check word: a CRC with the polynomial 0x8005 over a module's bytes from
// its header's tag to the last byte of its end record, start value 0, each
// byte's bits entering least significant first.
inline constexpr std::uint16_t CHECK_POLYNOMIAL = 0x8005;

namespace check_detail {

// Eight steps of the check word at once: the byte's bits enter least
// significant first, so the table is indexed by the byte reversed.
struct CheckTables {
    std::array<std::uint16_t, 256> step{};
    std::array<std::uint8_t, 256> reversed{};
    constexpr CheckTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i << 8;
            for (int k = 0; k < 8; ++k) {
                c = (c & 0x8000u) ? ((c << 1) ^ CHECK_POLYNOMIAL) & 0xFFFFu : (c << 1) & 0xFFFFu;
            }
            step[i] = static_cast<std::uint16_t>(c);
            std::uint32_t r = 0;
            for (int k = 0; k < 8; ++k) r |= ((i >> k) & 1u) << (7 - k);
            reversed[i] = static_cast<std::uint8_t>(r);
        }
    }
};
inline constexpr CheckTables check_tables;

}  // namespace check_detail

// One step of the check word over the byte b. Inline: the writer takes it for
// every byte of an object file.
constexpr std::uint16_t update_check(std::uint16_t check, std::uint8_t b) {
    std::uint32_t index = (static_cast<std::uint32_t>(check) >> 8) ^ check_detail::check_tables.reversed[b];
    return static_cast<std::uint16_t>(check_detail::check_tables.step[index] ^
                                      ((static_cast<std::uint32_t>(check) << 8) & 0xFF00u));
}

// The check word of `bytes` from the start value.
constexpr std::uint16_t check_word(std::string_view bytes) {
    std::uint16_t check = 0;
    for (char c : bytes) check = update_check(check, static_cast<std::uint8_t>(c));
    return check;
}

// How the bytes after a tag are laid out.
enum class RecordLayout : std::uint8_t {
    header, segment, external, public_absolute, public_relocatable, local_absolute,
    local_relocatable, byte_class, word_class, relocatable_field, byte_part, absolute_field,
    text, location_absolute, location_relocatable, error_marker, end_absolute,
    end_relocatable, end_plain, end_of_file,
};

// The fields a record is made of, in file order. `header_format` and
// `part_lower` may take no bytes; `check_word` follows an end record.
enum class RecordField : std::uint8_t {
    header_bytes,   // FORMAT_BYTES, module type, day, month, year
    header_format,  // (no bytes: the two format bytes read with header_bytes)
    name,           // length byte and characters
    parameter,      // segment parameter byte
    number,         // segment or external number byte
    marker,         // the word ABSOLUTE_MARKER that stands for the absolute segment
    value,          // 32-bit value, location or start address
    type_list,      // count byte and the numbers
    local_end,      // the LOCAL_END byte closing a local-symbol record
    code,           // the code bytes of a value field (RecordTag::code_bytes of them)
    part_k,         // byte number k of a byte-part record
    part_code,      // the code byte of a byte-part record
    part_lower,     // the k bytes of lower significance
    text,           // length byte and the characters of a TEXT record
    check_word,     // the module's check word after its end record
};

// The description of one tag.
struct RecordTag {
    std::uint8_t tag;
    const char* name;         // as the dump shows it
    RecordLayout layout;
    const char* number_label; // "seg" or "ext" for the number byte, else ""
    std::uint8_t code_bytes;  // width of a value field
};

namespace format_detail {

using L = RecordLayout;
using F = RecordField;

inline constexpr RecordTag record_tags[] = {
    {TAG_MODULE_HEADER, "MODULE-HEADER", L::header, "", 0},
    {TAG_NAME_HEADER, "NAME-HEADER", L::header, "", 0},
    {TAG_RSEG, "RSEG", L::segment, "seg", 0},
    {TAG_STACK, "STACK", L::segment, "seg", 0},
    {TAG_COMMON, "COMMON", L::segment, "seg", 0},
    {TAG_EXTERNAL, "EXTERN", L::external, "ext", 0},
    {TAG_PUBLIC_ABSOLUTE, "PUBLIC-ABS", L::public_absolute, "", 0},
    {TAG_PUBLIC_RELOCATABLE, "PUBLIC-REL", L::public_relocatable, "seg", 0},
    {TAG_LOCAL_ABSOLUTE, "LOCAL-ABS", L::local_absolute, "", 0},
    {TAG_LOCAL_RELOCATABLE, "LOCAL-REL", L::local_relocatable, "seg", 0},
    {TAG_BYTE_CLASS + 0, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_BYTE_CLASS + 1, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_BYTE_CLASS + 2, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_BYTE_CLASS + 3, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_BYTE_CLASS + 4, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_BYTE_CLASS + 5, "BYTE-CLASS", L::byte_class, "", 0},
    {TAG_WORD_CLASS + 0, "WORD-CLASS", L::word_class, "", 0},
    {TAG_WORD_CLASS + 1, "WORD-CLASS", L::word_class, "", 0},
    {TAG_WORD_CLASS + 2, "WORD-CLASS", L::word_class, "", 0},
    {TAG_WORD_CLASS + 3, "WORD-CLASS", L::word_class, "", 0},
    {TAG_WORD_CLASS + 4, "WORD-CLASS", L::word_class, "", 0},
    {TAG_WORD_CLASS + 5, "WORD-CLASS", L::word_class, "", 0},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT), "REL-BYTE", L::relocatable_field, "seg", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_EXTERNAL), "EXT-BYTE", L::relocatable_field, "ext", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT_BEGIN), "SFB-BYTE", L::relocatable_field, "seg", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT_END), "SFE-BYTE", L::relocatable_field, "seg", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT, true), "REL-BYTE-NEG", L::relocatable_field, "seg", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_EXTERNAL, true), "EXT-BYTE-NEG", L::relocatable_field, "ext", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT_BEGIN, true), "SFB-BYTE-NEG", L::relocatable_field, "seg", 1},
    {field_tag(TAG_BYTE_FIELD, TARGET_SEGMENT_END, true), "SFE-BYTE-NEG", L::relocatable_field, "seg", 1},
    {TAG_BYTE_PART, "REL-PART", L::byte_part, "seg", 0},
    {TAG_BYTE_PART_EXTERNAL, "EXT-PART", L::byte_part, "ext", 0},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT), "REL-WORD", L::relocatable_field, "seg", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_EXTERNAL), "EXT-WORD", L::relocatable_field, "ext", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT_BEGIN), "SFB-WORD", L::relocatable_field, "seg", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT_END), "SFE-WORD", L::relocatable_field, "seg", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT, true), "REL-WORD-NEG", L::relocatable_field, "seg", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_EXTERNAL, true), "EXT-WORD-NEG", L::relocatable_field, "ext", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT_BEGIN, true), "SFB-WORD-NEG", L::relocatable_field, "seg", 2},
    {field_tag(TAG_WORD_FIELD, TARGET_SEGMENT_END, true), "SFE-WORD-NEG", L::relocatable_field, "seg", 2},
    {field_tag(TAG_LONG_FIELD, TARGET_SEGMENT), "REL-LONG", L::relocatable_field, "seg", 4},
    {field_tag(TAG_LONG_FIELD, TARGET_EXTERNAL), "EXT-LONG", L::relocatable_field, "ext", 4},
    {field_tag(TAG_LONG_FIELD, TARGET_SEGMENT_BEGIN), "SFB-LONG", L::relocatable_field, "seg", 4},
    {field_tag(TAG_LONG_FIELD, TARGET_SEGMENT_END), "SFE-LONG", L::relocatable_field, "seg", 4},
    {TAG_ABSOLUTE_BYTE, "ABS-BYTE", L::absolute_field, "", 1},
    {TAG_ABSOLUTE_WORD, "ABS-WORD", L::absolute_field, "", 2},
    {TAG_ABSOLUTE_LONG, "ABS-LONG", L::absolute_field, "", 4},
    {TAG_TEXT, "TEXT", L::text, "", 0},
    {TAG_LOCATION_ABSOLUTE, "LOCATION-ABS", L::location_absolute, "", 0},
    {TAG_LOCATION_RELOCATABLE, "LOCATION-REL", L::location_relocatable, "seg", 0},
    {TAG_ERROR_MARKER, "ERRORS", L::error_marker, "", 0},
    {TAG_END_ABSOLUTE, "END-ABS", L::end_absolute, "", 0},
    {TAG_END_RELOCATABLE, "END-REL", L::end_relocatable, "seg", 0},
    {TAG_END, "END", L::end_plain, "", 0},
    {TAG_END_OF_FILE, "END-OF-FILE", L::end_of_file, "", 0},
};

// The field lists, indexed by RecordLayout.
struct FieldList {
    std::array<RecordField, 4> fields;
    std::uint8_t count;
};
inline constexpr FieldList field_lists[] = {
    {{F::header_bytes, F::name, F::header_format}, 3},            // header
    {{F::parameter, F::number, F::name}, 3},                      // segment
    {{F::number, F::name, F::type_list}, 3},                      // external
    {{F::marker, F::value, F::name, F::type_list}, 4},            // public_absolute
    {{F::number, F::value, F::name, F::type_list}, 4},            // public_relocatable
    {{F::marker, F::value, F::name, F::local_end}, 4},            // local_absolute
    {{F::number, F::value, F::name, F::local_end}, 4},            // local_relocatable
    {{}, 0},                                                      // byte_class
    {{}, 0},                                                      // word_class
    {{F::number, F::code}, 2},                                    // relocatable_field
    {{F::number, F::part_k, F::part_code, F::part_lower}, 4},     // byte_part
    {{F::code}, 1},                                               // absolute_field
    {{F::text}, 1},                                               // text
    {{F::marker, F::value}, 2},                                   // location_absolute
    {{F::number, F::value}, 2},                                   // location_relocatable
    {{}, 0},                                                      // error_marker
    {{F::marker, F::value, F::check_word}, 3},                    // end_absolute
    {{F::number, F::value, F::check_word}, 3},                    // end_relocatable
    {{F::check_word}, 1},                                         // end_plain
    {{}, 0},                                                      // end_of_file
};
static_assert(std::size(field_lists) == static_cast<std::size_t>(L::end_of_file) + 1);

}  // namespace format_detail

// Every tag of the format, in tag order.
constexpr std::span<const RecordTag> all_record_tags() { return format_detail::record_tags; }

// The description of `tag`, or nullptr for a byte that is no record tag.
constexpr const RecordTag* find_record_tag(std::uint8_t tag) {
    for (const RecordTag& info : format_detail::record_tags) {
        if (info.tag == tag) return &info;
    }
    return nullptr;
}

// The fields of a record of `layout`, in file order.
constexpr std::span<const RecordField> record_fields(RecordLayout layout) {
    const format_detail::FieldList& list = format_detail::field_lists[static_cast<std::size_t>(layout)];
    return std::span<const RecordField>(list.fields.data(), list.count);
}

}  // namespace tms7
