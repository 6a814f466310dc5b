// Debug information as plain values: what the assembler records for each
// module it assembles (ModuleDebug, written as a .d12 file beside the
// object), and what the linker makes of the linked modules' records
// (LinkedDebug, written as one .dbg file beside the image). The look-ups
// over a linked record are in debug_index.h; the text forms in
// debug_format.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

// A module's segment number 0..255, or one of these.
inline constexpr std::uint16_t DEBUG_ASEG = 0x100;      // the absolute segment, or an absolute value
inline constexpr std::uint16_t DEBUG_NO_VALUE = 0x101;  // a macro or an external: no value here
// A file index that names no file (a symbol defined outside any source line).
inline constexpr std::uint32_t DEBUG_NO_FILE = 0xFFFFFFFFu;

// What a statement's bytes are: an instruction's (code) or a data
// directive's (data: TEXT, BYTE, DATA, LONG, vector tables). Coverage and
// breakpoints count only the lines with code.
enum class DebugKind : std::uint8_t { code = 0, data = 1 };

enum class DebugSegmentType : std::uint8_t { rseg = 0, stack = 1, common = 2 };

enum class DebugSymbolKind : std::uint8_t { label, equ, set, define, macro, external };

// Who sees a symbol: its module alone, every module (PUBLIC), or it is
// another module's (EXTERN).
enum class DebugScope : std::uint8_t { local, public_, external };

struct DebugSegment {
    std::uint8_t number = 0;
    DebugSegmentType type = DebugSegmentType::rseg;
    std::string name;
    bool operator==(const DebugSegment&) const = default;
};

// A source file: the name as the source wrote it, and the path it was
// opened by.
struct DebugFile {
    std::string name;
    std::string path;
    bool operator==(const DebugFile&) const = default;
};

// File `file` was included by the line `line` of `from_file`.
struct DebugInclude {
    std::uint32_t file = 0;
    std::uint32_t from_file = 0;
    std::uint32_t line = 0;
    bool operator==(const DebugInclude&) const = default;
};

// One macro call. Calls are numbered from 1 in the order they start; a
// call made inside an expansion names the call of that expansion as its
// parent (0: called from a plain source line), so a parent always has a
// smaller number than its calls.
struct DebugCall {
    std::uint32_t parent = 0;
    std::uint32_t file = 0;  // where the calling line stands
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::string macro;       // the macro's name, as #NAME
    std::uint32_t definition_file = 0;  // the line of its MACRO statement
    std::uint32_t definition_line = 0;
    bool operator==(const DebugCall&) const = default;
};

// Where a statement stands: its file, line and column (1-based), and the
// macro call it was expanded by (0: none). For a line of an expansion the
// place is that of the body line inside the macro's definition.
struct DebugPlace {
    std::uint32_t file = 0;
    std::uint32_t line = 0;
    std::uint32_t column = 1;
    std::uint32_t call = 0;
    bool operator==(const DebugPlace&) const = default;
};

// Bytes emitted at consecutive locations of one segment by one statement.
struct DebugRange {
    std::uint16_t segment = DEBUG_ASEG;  // 0..255 or DEBUG_ASEG
    std::uint32_t offset = 0;            // the location (ASEG: the address)
    std::uint32_t length = 0;
    DebugPlace place;
    DebugKind kind = DebugKind::code;
    bool operator==(const DebugRange&) const = default;
};

struct DebugSymbol {
    std::string name;
    DebugSymbolKind kind = DebugSymbolKind::label;
    DebugScope scope = DebugScope::local;
    std::uint16_t segment = DEBUG_ASEG;  // 0..255, DEBUG_ASEG or DEBUG_NO_VALUE
    std::uint32_t value = 0;             // the offset in its segment; SET: the last value
    std::uint32_t file = DEBUG_NO_FILE;  // where it is defined (or declared, for EXTERN)
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const DebugSymbol&) const = default;
};

// What the assembler records of one module. Built by appending while the
// second pass emits: add_file() when a source or include file opens,
// add_call() when an expansion starts, add_bytes() for every byte or run of
// bytes emitted (a run continuing the previous range of the same statement
// and kind extends it), symbols at the end of the module.
struct ModuleDebug {
    std::string name;
    std::uint16_t check = 0;  // the object module's check word
    bool program = true;      // NAME (or none); false: MODULE
    std::vector<DebugSegment> segments;
    std::vector<DebugFile> files;  // [0] is the main source
    std::vector<DebugInclude> includes;
    std::vector<DebugCall> calls;  // call n is calls[n - 1]
    std::vector<DebugRange> ranges;
    std::vector<DebugSymbol> symbols;

    // The index of the file (name, path), added when it is new.
    std::uint32_t add_file(std::string_view file_name, std::string_view path);
    // Adds a call and returns its number.
    std::uint32_t add_call(DebugCall call);
    // Records `length` bytes at `offset` of `segment` emitted by the
    // statement at `place`, of `kind`; nothing for length 0.
    void add_bytes(std::uint16_t segment, std::uint32_t offset, std::uint32_t length, const DebugPlace& place,
                   DebugKind kind = DebugKind::code);

    bool operator==(const ModuleDebug&) const = default;
};

// The records of one assembly run, module by module (a .d12 file).
struct ModuleDebugFile {
    std::vector<ModuleDebug> modules;
    bool operator==(const ModuleDebugFile&) const = default;
};

// The debug record of module number `index` of an object file, when the
// record there belongs to the module named `name` whose check word is
// `check`. Otherwise nullptr, with the reason in `why` (for the warning that
// says the module has no lines): "has no record of module M", "is stale:
// ...".
const ModuleDebug* matching_module_debug(const ModuleDebugFile& file, std::size_t index, std::string_view name,
                                         std::uint16_t check, std::string& why);

// ---- The linked form ----

// A linked segment number, or one of these.
inline constexpr std::uint32_t LINKED_ABSOLUTE = 0xFFFFFFFEu;
inline constexpr std::uint32_t LINKED_NO_VALUE = 0xFFFFFFFFu;

struct LinkedSegment {
    std::string name;
    DebugSegmentType type = DebugSegmentType::rseg;
    std::uint32_t start = 0;
    std::uint32_t size = 0;
    bool operator==(const LinkedSegment&) const = default;
};

struct LinkedDebugModule {
    std::string name;
    std::string object;        // the object file it came from
    std::uint16_t check = 0;
    bool program = true;
    bool has_debug = true;     // false: no (or a stale) record, so no lines or symbols
    bool operator==(const LinkedDebugModule&) const = default;
};

// A module's part of a linked segment.
struct LinkedPart {
    std::uint32_t module = 0;
    std::uint32_t segment = 0;  // index into segments
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    bool operator==(const LinkedPart&) const = default;
};

struct LinkedInclude {
    std::uint32_t module = 0;
    DebugInclude include;  // files are indexes into LinkedDebug::files
    bool operator==(const LinkedInclude&) const = default;
};

// One line range at its final address, kept small: a ROM's worth of them
// (100,000 and more) loads in a few MiB. Addresses are 16-bit; `last` is the
// range's last address; `call` numbers LinkedDebug::calls from 1 (0: none).
struct LinkedLine {
    std::uint32_t line = 0;
    std::uint32_t call = 0;
    std::uint16_t address = 0;
    std::uint16_t last = 0;
    std::uint16_t file = 0;
    std::uint16_t module = 0;
    std::uint16_t column = 0;
    DebugKind kind = DebugKind::code;  // in the struct's padding: it stays 20 bytes
    std::uint32_t length() const { return std::uint32_t{last} - address + 1; }
    bool operator==(const LinkedLine&) const = default;
};
static_assert(sizeof(LinkedLine) == 20);

struct LinkedSymbol {
    std::string name;
    DebugSymbolKind kind = DebugSymbolKind::label;
    DebugScope scope = DebugScope::local;  // local or public_ (externals are not kept)
    std::uint32_t module = 0;
    std::uint32_t segment = LINKED_ABSOLUTE;  // index into segments, LINKED_ABSOLUTE or LINKED_NO_VALUE
    std::uint32_t value = 0;                  // the final value
    std::uint32_t file = DEBUG_NO_FILE;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    bool operator==(const LinkedSymbol&) const = default;
};

// What a linked program's debug file holds. Files are those of all modules,
// each path once; calls and lines refer to them by index.
struct LinkedDebug {
    std::vector<LinkedSegment> segments;
    std::vector<LinkedDebugModule> modules;  // in link order
    std::vector<LinkedPart> parts;
    std::vector<DebugFile> files;
    std::vector<LinkedInclude> includes;
    std::vector<DebugCall> calls;
    std::vector<LinkedLine> lines;
    std::vector<LinkedSymbol> symbols;
    bool operator==(const LinkedDebug&) const = default;
};

// ---- Relocation ----

// Where the linker put one module's part of one of its segments.
struct DebugPartPlacement {
    std::uint8_t number = 0;    // the segment's number in the module
    std::uint32_t segment = 0;  // index into the linked segments
    std::uint32_t address = 0;
    std::uint32_t size = 0;
};

// One linked module as the linker knows it, with its debug record (nullptr
// when it has none: missing or stale).
struct DebugModuleInput {
    std::string name;
    std::string object;
    std::uint16_t check = 0;
    bool program = true;
    const ModuleDebug* debug = nullptr;
    std::vector<DebugPartPlacement> parts;
};

// The linked record of `modules` (in link order) placed in `segments`: every
// range and relocatable symbol moved by its part's address, files merged by
// path, calls renumbered. Ranges and symbols that name a segment the module
// has no part of, or that fall outside the 16-bit address space, are left
// out with a warning in `warnings` naming the module.
LinkedDebug relocate_debug(const std::vector<DebugModuleInput>& modules, std::vector<LinkedSegment> segments,
                           std::vector<std::string>& warnings);

// "RSEG", "STACK", "COMMON"; "label", "EQU", ...; "local", "public", "extern"; "code", "data".
const char* debug_segment_type_name(DebugSegmentType type);
const char* debug_symbol_kind_name(DebugSymbolKind kind);
const char* debug_scope_name(DebugScope scope);
const char* debug_kind_name(DebugKind kind);

}  // namespace tms7
