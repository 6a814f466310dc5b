// The records of an object file, decoded one after another without judging
// their order: the layer that both the dump tool (which shows every record,
// even of a damaged file) and the module reader (object_file.h) stand on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

namespace tms7 {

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
    header_bytes,   // 0x03 0x02, module type, day, month, year
    header_format,  // (no bytes: the two format bytes read with header_bytes)
    name,           // length byte and characters
    parameter,      // segment parameter byte
    number,         // segment or external number byte
    marker,         // the word 0x0000 that stands for the absolute segment
    value,          // 32-bit value, location or start address
    type_list,      // count byte and the numbers
    local_end,      // the 0x00 closing a local-symbol record
    code,           // the code bytes of a value field (RecordTag::code_bytes of them)
    part_k,         // byte number k of a byte-part record
    part_code,      // the code byte of a byte-part record
    part_lower,     // the k bytes of lower significance
    text,           // length byte and the characters of a TEXT record
    check_word,     // the module's check word after its end record
};

struct RecordTag {
    std::uint8_t tag;
    const char* name;         // as the dump shows it
    RecordLayout layout;
    const char* number_label; // "seg" or "ext" for the number byte, else ""
    std::uint8_t code_bytes;  // width of a value field
};

// The description of `tag`, or nullptr for a byte that is no record tag.
const RecordTag* find_record_tag(std::uint8_t tag);
// The fields of a record of `layout`, in file order.
std::span<const RecordField> record_fields(RecordLayout layout);

inline constexpr std::uint8_t TAG_MODULE_HEADER = 0x00;
inline constexpr std::uint8_t TAG_NAME_HEADER = 0x01;
inline constexpr std::uint8_t TAG_END_OF_FILE = 0xFF;

// One decoded record. Views point into the bytes given to scan_records.
struct Record {
    std::size_t offset = 0;         // of the tag byte
    std::uint8_t tag_byte = 0;
    const RecordTag* tag = nullptr; // nullptr: unknown tag
    std::uint8_t fields_read = 0;   // how many of record_fields() were read completely
    std::uint8_t format[2] = {0, 0};
    std::uint8_t module_type = 0, day = 0, month = 0, year = 0;
    std::uint8_t parameter = 0;
    std::uint8_t number = 0;
    std::uint8_t k = 0;
    std::uint8_t local_end = 0;
    std::uint16_t marker = 0;
    std::uint32_t value = 0;
    std::string_view name;
    std::string_view types;
    std::string_view code;   // value field, TEXT characters, or the byte-part code byte
    std::string_view lower;  // lower bytes of a byte-part record
    std::uint16_t check_stored = 0;
    std::uint16_t check_computed = 0;  // over the module's bytes up to the check word
    bool invalid = false;              // a byte-part record with k > 3 (read up to k)

    bool complete() const;
    bool check_ok() const { return check_stored == check_computed; }
};

// Why the scan stopped.
enum class ScanStop : std::uint8_t {
    end_of_file,         // the 0xFF byte was read; see the fields of RecordScan
    unknown_tag,         // the last record has an unknown tag
    truncated,           // the bytes end inside the last record
    invalid_part,        // the last record is a byte-part record with k > 3
    no_end_of_file,      // the bytes end between records
};

struct RecordScan {
    std::size_t records = 0;       // records seen, the last one perhaps incomplete
    Record last;                   // the last record seen
    ScanStop stop = ScanStop::no_end_of_file;
    std::size_t module_start = 0;  // offset after the last complete module
    std::size_t trailing_bytes = 0;// bytes after the end-of-file byte
    int modules = 0;               // modules closed by an end record and check word
    bool check_failed = false;     // some module's check word is wrong
};

// Called for every record in file order, the last one perhaps incomplete
// (Record::complete); returning false ends the scan there.
using RecordVisitor = std::function<bool(const Record&)>;

// Decodes `bytes` record by record until the end-of-file byte, the end of the
// bytes or the first record that cannot be decoded, handing each record to
// `visit` as it is read. Safe on any input; every read is bounds-checked.
RecordScan scan_records(std::string_view bytes, const RecordVisitor& visit);

}  // namespace tms7
