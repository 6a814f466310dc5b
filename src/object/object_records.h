// The records of an object file, decoded one after another by the format's
// table (format.h) without judging their order: the layer that both the dump
// tool (which shows every record, even of a damaged file) and the module
// reader (object_file.h) stand on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "object/format.h"

namespace tms7 {

// One decoded record. Views point into the bytes given to scan_records.
struct Record {
    std::size_t offset = 0;         // of the tag byte
    std::size_t size = 0;           // bytes read, the tag byte included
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
    end_of_file,         // the end-of-file byte was read; see the fields of RecordScan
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
