// Record decoding: a table of tags, a list of fields per layout, and one
// bounds-checked cursor that reads them.
#include "object/object_records.h"

#include <array>
#include <optional>

#include "codegen/object_writer.h"

namespace tms7 {

namespace {

using L = RecordLayout;
using F = RecordField;

constexpr RecordTag tag_table[] = {
    {0x00, "MODULE-HEADER", L::header, "", 0},
    {0x01, "NAME-HEADER", L::header, "", 0},
    {0x02, "RSEG", L::segment, "seg", 0},
    {0x03, "STACK", L::segment, "seg", 0},
    {0x04, "COMMON", L::segment, "seg", 0},
    {0x05, "EXTERN", L::external, "ext", 0},
    {0x06, "PUBLIC-ABS", L::public_absolute, "", 0},
    {0x07, "PUBLIC-REL", L::public_relocatable, "seg", 0},
    {0x08, "LOCAL-ABS", L::local_absolute, "", 0},
    {0x09, "LOCAL-REL", L::local_relocatable, "seg", 0},
    {0x0A, "BYTE-CLASS", L::byte_class, "", 0},
    {0x0B, "BYTE-CLASS", L::byte_class, "", 0},
    {0x0C, "BYTE-CLASS", L::byte_class, "", 0},
    {0x0D, "BYTE-CLASS", L::byte_class, "", 0},
    {0x0E, "BYTE-CLASS", L::byte_class, "", 0},
    {0x0F, "BYTE-CLASS", L::byte_class, "", 0},
    {0x10, "WORD-CLASS", L::word_class, "", 0},
    {0x11, "WORD-CLASS", L::word_class, "", 0},
    {0x12, "WORD-CLASS", L::word_class, "", 0},
    {0x13, "WORD-CLASS", L::word_class, "", 0},
    {0x14, "WORD-CLASS", L::word_class, "", 0},
    {0x15, "WORD-CLASS", L::word_class, "", 0},
    {0x16, "REL-BYTE", L::relocatable_field, "seg", 1},
    {0x17, "EXT-BYTE", L::relocatable_field, "ext", 1},
    {0x18, "SFB-BYTE", L::relocatable_field, "seg", 1},
    {0x19, "SFE-BYTE", L::relocatable_field, "seg", 1},
    {0x1A, "REL-BYTE-NEG", L::relocatable_field, "seg", 1},
    {0x1B, "EXT-BYTE-NEG", L::relocatable_field, "ext", 1},
    {0x1C, "SFB-BYTE-NEG", L::relocatable_field, "seg", 1},
    {0x1D, "SFE-BYTE-NEG", L::relocatable_field, "seg", 1},
    {0x1E, "REL-PART", L::byte_part, "seg", 0},
    {0x1F, "EXT-PART", L::byte_part, "ext", 0},
    {0x20, "REL-WORD", L::relocatable_field, "seg", 2},
    {0x21, "EXT-WORD", L::relocatable_field, "ext", 2},
    {0x22, "SFB-WORD", L::relocatable_field, "seg", 2},
    {0x23, "SFE-WORD", L::relocatable_field, "seg", 2},
    {0x24, "REL-WORD-NEG", L::relocatable_field, "seg", 2},
    {0x25, "EXT-WORD-NEG", L::relocatable_field, "ext", 2},
    {0x26, "SFB-WORD-NEG", L::relocatable_field, "seg", 2},
    {0x27, "SFE-WORD-NEG", L::relocatable_field, "seg", 2},
    {0x32, "REL-LONG", L::relocatable_field, "seg", 4},
    {0x33, "EXT-LONG", L::relocatable_field, "ext", 4},
    {0x34, "SFB-LONG", L::relocatable_field, "seg", 4},
    {0x35, "SFE-LONG", L::relocatable_field, "seg", 4},
    {0x36, "ABS-BYTE", L::absolute_field, "", 1},
    {0x37, "ABS-WORD", L::absolute_field, "", 2},
    {0x38, "ABS-LONG", L::absolute_field, "", 4},
    {0x39, "TEXT", L::text, "", 0},
    {0x3A, "LOCATION-ABS", L::location_absolute, "", 0},
    {0x3B, "LOCATION-REL", L::location_relocatable, "seg", 0},
    {0x3C, "ERRORS", L::error_marker, "", 0},
    {0x3D, "END-ABS", L::end_absolute, "", 0},
    {0x3E, "END-REL", L::end_relocatable, "seg", 0},
    {0x3F, "END", L::end_plain, "", 0},
    {0xFF, "END-OF-FILE", L::end_of_file, "", 0},
};

// The field lists, indexed by RecordLayout.
struct FieldList {
    std::array<RecordField, 4> fields;
    std::uint8_t count;
};
constexpr FieldList field_lists[] = {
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

// Reads the fields of one record; every read fails cleanly at the end of the bytes.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}
    std::size_t position() const { return position_; }
    bool at_end() const { return position_ >= bytes_.size(); }
    std::size_t size() const { return bytes_.size(); }

    bool byte(std::uint8_t& v) {
        if (position_ >= bytes_.size()) return false;
        v = static_cast<std::uint8_t>(bytes_[position_]);
        position_ += 1;
        return true;
    }
    bool word(std::uint16_t& v) {
        std::uint8_t high = 0, low = 0;
        if (!byte(high) || !byte(low)) return false;
        v = static_cast<std::uint16_t>((high << 8) | low);
        return true;
    }
    bool long_value(std::uint32_t& v) {
        std::uint16_t high = 0, low = 0;
        if (!word(high) || !word(low)) return false;
        v = (std::uint32_t{high} << 16) | low;
        return true;
    }
    bool bytes(std::size_t n, std::string_view& out) {
        if (bytes_.size() - position_ < n) {
            position_ = bytes_.size();
            return false;
        }
        out = bytes_.substr(position_, n);
        position_ += n;
        return true;
    }
    // A length byte and that many bytes.
    bool counted(std::string_view& out) {
        std::uint8_t n = 0;
        return byte(n) && bytes(n, out);
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct ScanState {
    std::string_view bytes;
    std::size_t module_start = 0;
};

std::uint16_t check_over(std::string_view bytes) {
    std::uint16_t check = 0;
    for (char c : bytes) check = update_check(check, static_cast<std::uint8_t>(c));
    return check;
}

// Reads one field into `record`; false when the bytes end inside it.
bool read_field(Cursor& in, RecordField field, Record& record, const ScanState& state) {
    switch (field) {
    case F::header_bytes:
        return in.byte(record.format[0]) && in.byte(record.format[1]) && in.byte(record.module_type) &&
               in.byte(record.day) && in.byte(record.month) && in.byte(record.year);
    case F::header_format: return true;
    case F::name: return in.counted(record.name);
    case F::parameter: return in.byte(record.parameter);
    case F::number: return in.byte(record.number);
    case F::marker: return in.word(record.marker);
    case F::value: return in.long_value(record.value);
    case F::type_list: return in.counted(record.types);
    case F::local_end: return in.byte(record.local_end);
    case F::code: return in.bytes(record.tag->code_bytes, record.code);
    case F::part_k: return in.byte(record.k);
    case F::part_code: return in.bytes(1, record.code);
    case F::part_lower: return in.bytes(record.k, record.lower);
    case F::text: return in.counted(record.code);
    case F::check_word:
        record.check_computed =
            check_over(state.bytes.substr(state.module_start, in.position() - state.module_start));
        return in.word(record.check_stored);
    }
    return false;
}

}  // namespace

const RecordTag* find_record_tag(std::uint8_t tag) {
    for (const RecordTag& info : tag_table) {
        if (info.tag == tag) return &info;
    }
    return nullptr;
}

std::span<const RecordField> record_fields(RecordLayout layout) {
    const FieldList& list = field_lists[static_cast<std::size_t>(layout)];
    return std::span<const RecordField>(list.fields.data(), list.count);
}

bool Record::complete() const {
    return tag != nullptr && fields_read == record_fields(tag->layout).size();
}

RecordScan scan_records(std::string_view bytes, const RecordVisitor& visit) {
    RecordScan scan;
    Cursor in(bytes);
    ScanState state{bytes, 0};
    // Hands the record over; false when the scan ends with it.
    auto finish = [&](Record& record, std::optional<ScanStop> stop) {
        scan.records += 1;
        if (stop) scan.stop = *stop;
        scan.module_start = state.module_start;
        bool go_on = visit(record) && !stop;
        scan.last = record;
        return go_on;
    };
    while (!in.at_end()) {
        Record record;
        record.offset = in.position();
        in.byte(record.tag_byte);
        record.tag = find_record_tag(record.tag_byte);
        if (record.tag == nullptr) {
            finish(record, ScanStop::unknown_tag);
            return scan;
        }
        std::optional<ScanStop> stop;
        for (RecordField field : record_fields(record.tag->layout)) {
            if (!read_field(in, field, record, state)) {
                stop = ScanStop::truncated;
                break;
            }
            record.fields_read += 1;
            if (field == F::part_k && record.k > 3) {
                record.invalid = true;
                stop = ScanStop::invalid_part;
                break;
            }
        }
        if (!stop) {
            std::span<const RecordField> fields = record_fields(record.tag->layout);
            if (!fields.empty() && fields.back() == F::check_word) {
                if (!record.check_ok()) scan.check_failed = true;
                state.module_start = in.position();
                scan.modules += 1;
            }
            if (record.tag->layout == L::end_of_file) {
                stop = ScanStop::end_of_file;
                scan.trailing_bytes = in.size() - in.position();
            }
        }
        if (!finish(record, stop)) return scan;
    }
    scan.module_start = state.module_start;
    scan.stop = ScanStop::no_end_of_file;
    return scan;
}

}  // namespace tms7
