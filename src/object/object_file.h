// An object file as plain values: its modules, each with its header, segment
// definitions, externals, publics, local symbols, code and location items in
// file order, end record and check word. Built on the record decoder; every
// damage is reported with its byte offset and the module it lies in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

struct ModuleHeader {
    bool program = true;  // opened by NAME (TAG_NAME_HEADER); false: MODULE, a library module
    std::uint8_t module_type = 0;
    std::uint8_t day = 0, month = 0, year = 0;
    std::string name;
};

enum class SegmentType : std::uint8_t { rseg = 0, stack = 1, common = 2 };

struct SegmentDefinition {
    SegmentType type = SegmentType::rseg;
    std::uint8_t parameter = 0;  // 0..31 as written; the linker takes it as alignment 2^n
    std::uint8_t number = 0;
    std::string name;
    std::size_t offset = 0;
};

struct ExternalDeclaration {
    std::uint8_t number = 0;
    std::string name;
    std::string types;  // the type-list bytes
    std::size_t offset = 0;
};

// A public or local symbol: absolute, or an offset in one of the module's segments.
struct ObjectSymbol {
    bool relocatable = false;
    std::uint8_t segment = 0;
    std::uint32_t value = 0;
    std::string name;
    std::string types;  // publics only
    std::size_t offset = 0;
};

enum class ItemKind : std::uint8_t {
    absolute,          // code bytes as they stand (ABS-BYTE/WORD/LONG, TEXT)
    segment_relative,  // the module's part of a segment + addend
    external,          // an external's value + addend
    segment_begin,     // .SFB. of a segment + addend
    segment_end,       // .SFE. of a segment + addend
    segment_part,      // byte k of (part base + offset)
    external_part,     // byte k of (external + offset)
    location,          // the location counter moves (no code)
};

// One code field or location change, in file order.
struct CodeItem {
    ItemKind kind = ItemKind::absolute;
    std::uint8_t number = 0;       // segment or external number; location: segment number
    bool relocatable = false;      // location items: in a relocatable segment
    std::uint8_t k = 0;            // byte number of a part item
    std::uint8_t range_class = 0;  // the class in force for this byte or word field (0..5)
    std::uint32_t value = 0;       // addend (sign-extended), the k+1 low bytes of a part's
                                   // offset, or the new location
    std::string code;              // the code bytes as written
    std::size_t offset = 0;
};

enum class EndKind : std::uint8_t { none, absolute, relocatable };

struct ModuleEnd {
    EndKind kind = EndKind::none;  // whether the module gives a start address
    std::uint8_t segment = 0;
    std::uint32_t address = 0;
};

struct ObjectModule {
    std::size_t offset = 0;  // of the header record
    ModuleHeader header;
    std::vector<SegmentDefinition> segments;
    std::vector<ExternalDeclaration> externals;
    std::vector<ObjectSymbol> publics;
    std::vector<ObjectSymbol> locals;
    std::vector<CodeItem> items;
    bool assembled_with_errors = false;  // the module has an error marker
    ModuleEnd end;
    std::uint16_t check = 0;

    const SegmentDefinition* segment(std::uint8_t number) const;
    const ExternalDeclaration* external(std::uint8_t number) const;
};

struct ObjectFile {
    std::vector<ObjectModule> modules;
};

// What is wrong with a file: where, in which module (empty before the first
// header), and what.
struct ObjectDamage {
    std::size_t offset = 0;
    std::string module;
    std::string message;
};

// Reads every module of `bytes`. False with the first damage found: an
// unknown tag, a truncated record, a wrong check word, a record outside a
// module, a header inside one, a number that no segment or external of the
// module has, a missing end-of-file byte or bytes after it. Safe on any input.
bool read_object_file(std::string_view bytes, ObjectFile& file, ObjectDamage& damage);

// The damage as the tools report it: "module M, byte 0x0009: MESSAGE", or
// "byte 0x0000: MESSAGE" before the first module; bytes that are not
// printable ASCII as \xNN.
std::string damage_text(const ObjectDamage& damage);

// For bytes that do not begin as an object file does (a module header's tag, or
// the end-of-file byte alone), "not an object file (it starts with "...")" with
// the first bytes quoted; "" for bytes that do, damaged or not. A source or an
// image given as an object is named as such instead of by its first record.
std::string not_object_text(std::string_view bytes);

}  // namespace tms7
