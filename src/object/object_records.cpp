// Record decoding: one bounds-checked cursor that reads the fields the
// format's table lists for each tag.
#include "object/object_records.h"

#include <optional>

namespace tms7 {

namespace {

using L = RecordLayout;
using F = RecordField;

// Reads the fields of one record; every read fails cleanly at the end of the bytes.
class Cursor {
public:
    // position_ can't pass bytes_.size(), because each reader checks the bytes left before it
    // moves. The subtraction in bytes() relies on that.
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
    // High byte first: the bytes 12 34 give 0x1234. If only the high byte is there, it stays
    // consumed and v keeps its old value.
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
        // Comparing n with what is left can't overflow, as position_ + n could. On failure the
        // cursor jumps to the end, so the size of a truncated record covers all remaining bytes.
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
        // A count of 0 succeeds with an empty view. If the text is cut short, out is left
        // untouched.
        return byte(n) && bytes(n, out);
    }

private:
    std::string_view bytes_;
    std::size_t position_ = 0;
};

struct ScanState {
    std::string_view bytes;
    // Where the check word's sum begins. scan_records moves it past each check word, so a module
    // is summed without its predecessors.
    std::size_t module_start = 0;
};

// Reads one field into `record`; false when the bytes end inside it.
bool read_field(Cursor& in, RecordField field, Record& record, const ScanState& state) {
    switch (field) {
    case F::header_bytes:
        return in.byte(record.format[0]) && in.byte(record.format[1]) && in.byte(record.module_type) &&
               in.byte(record.day) && in.byte(record.month) && in.byte(record.year);
    // Takes no bytes: the format pair was already read with header_bytes.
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
    // Uses the k that part_k stored, so the layout must list part_k earlier. scan_records stops at
    // a k above PART_BYTE_MAX before this can run.
    case F::part_lower: return in.bytes(record.k, record.lower);
    case F::text: return in.counted(record.code);
    case F::check_word:
        // Computed before the stored word is read, while the cursor still stands on its first
        // byte, so the sum leaves the check word itself out.
        record.check_computed =
            check_word(state.bytes.substr(state.module_start, in.position() - state.module_start));
        return in.word(record.check_stored);
    }
    return false;
}

}  // namespace

// Compares counts only, so a known tag with an empty field list is complete at once, and a record
// with a wrong check word is complete too.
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
        record.size = in.position() - record.offset;
        if (stop) scan.stop = *stop;
        scan.module_start = state.module_start;
        // visit stands first in the expression so that the record that ends the scan is handed
        // over as well. A visitor that returns false on its own leaves scan.stop at its initial
        // no_end_of_file.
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
            // Counted before k is judged, so a record with an invalid k still reports k among the
            // fields read.
            record.fields_read += 1;
            if (field == F::part_k && record.k > PART_BYTE_MAX) {
                record.invalid = true;
                stop = ScanStop::invalid_part;
                break;
            }
        }
        if (!stop) {
            std::span<const RecordField> fields = record_fields(record.tag->layout);
            // A layout that ends in a check word closes a module. With a module at offset 0 and
            // its check word at 98 and 99, bytes 0 to 97 are summed and module_start becomes 100.
            // A wrong sum is only noted, and the scan goes on.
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
    // Reached when the bytes run out between two records, and also for empty input, where finish
    // has never run and scan.records stays 0.
    scan.module_start = state.module_start;
    scan.stop = ScanStop::no_end_of_file;
    return scan;
}

}  // namespace tms7
