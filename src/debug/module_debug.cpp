// ModuleDebug's appending operations and the module debug file (.d12).
#include <array>

#include "common/files.h"
#include "common/printable.h"
#include "debug/debug_format.h"
#include "debug/debug_info.h"
#include "debug/debug_text.h"
#include "debug/debug_fields.h"

namespace tms7 {

// Collects a module's debug records as it is built, checks them against an object, and turns a
// ModuleDebugFile into text and back, one record to a line. module_debug_text writes through a
// single DebugTextWriter; parse_module_debug reads through ModuleReader, which keeps the current
// module and its declared segments so that each reference can be checked when it is met. Both
// sides must agree on record words, field order and numbering: files count from 0, calls from 1.
// Segments, files and calls must therefore come before the records that refer to them.
std::uint32_t ModuleDebug::add_file(std::string_view file_name, std::string_view path) {
    // A file is the same only if both name and path match; equal names with different paths get
    // separate indexes.
    for (std::size_t i = files.size(); i-- > 0;) {
        if (files[i].name == file_name && files[i].path == path) return static_cast<std::uint32_t>(i);
    }
    files.push_back({std::string(file_name), std::string(path)});
    return static_cast<std::uint32_t>(files.size() - 1);
}

// Returns the new count, which is the one-based number of the call just added: the first gets 1.
// That leaves 0 free as a reference to no call, which ModuleReader::call() accepts even when the
// module has none.
std::uint32_t ModuleDebug::add_call(DebugCall call) {
    calls.push_back(std::move(call));
    return static_cast<std::uint32_t>(calls.size());
}

// Grows the last range when the new bytes follow it directly with the same segment, place and
// kind: offset 0x100 length 3, then offset 0x103 length 2, gives one range of length 5. Only the
// last range is looked at, so bytes added out of order start a range of their own.
void ModuleDebug::add_bytes(std::uint16_t segment, std::uint32_t offset, std::uint32_t length, const DebugPlace& place,
                            DebugKind kind) {
    // An empty range must not be stored, since read_range() refuses a length of 0.
    if (length == 0) return;
    if (!ranges.empty()) {
        DebugRange& last = ranges.back();
        // The sums are 32-bit and may wrap. A range at 0xFFFFFFFE of length 2 ends at 0, so
        // without the comparison with last.offset it would absorb bytes at offset 0; the
        // comparison with length refuses a merge whose total length would overflow.
        if (last.segment == segment && last.place == place && last.kind == kind && last.offset + last.length == offset &&
            last.offset + last.length >= last.offset && last.length + length >= length) {
            last.length += length;
            return;
        }
    }
    ranges.push_back({segment, offset, length, place, kind});
}

// Looks the module up by position, then compares name and check word; the first mismatch sets why
// and returns null. The text in why has no subject, so it needs the debug file's name put before
// it. The result points into file.modules and holds only while that vector is left unchanged.
const ModuleDebug* matching_module_debug(const ModuleDebugFile& file, std::size_t index, std::string_view name,
                                         std::uint16_t check, std::string& why) {
    if (index >= file.modules.size()) {
        why = "has no record of module " + printable_name(name);
        return nullptr;
    }
    const ModuleDebug& module = file.modules[index];
    if (module.name != name) {
        // Messages count modules from 1, so index 0 is reported as module 1.
        why = "is stale: its module " + std::to_string(index + 1) + " is " + printable_name(module.name) +
              ", the object's is " + printable_name(name);
        return nullptr;
    }
    if (module.check != check) {
        // Using the writer's own hex() shows both check words in the form the file has them;
        // substr(1) then drops the first character of the written field.
        DebugTextWriter a, b;
        a.hex(module.check);
        b.hex(check);
        why = "is stale: module " + printable_name(name) + " has check word " + a.text.substr(1) +
              " there, the object's is " + b.text.substr(1);
        return nullptr;
    }
    why.clear();
    return &module;
}

// The enumerator's value is the index into the word table, with no range check. The reader turns a
// word's position in the same table back into the enumerator, so table and enum must keep the same
// order. Returning data() as a C string also needs every word in the table to be null-terminated.
const char* debug_segment_type_name(DebugSegmentType type) {
    return SEGMENT_TYPE_WORDS[static_cast<std::size_t>(type)].data();
}
const char* debug_symbol_kind_name(DebugSymbolKind kind) { return SYMBOL_KIND_WORDS[static_cast<std::size_t>(kind)].data(); }
const char* debug_scope_name(DebugScope scope) { return SCOPE_WORDS[static_cast<std::size_t>(scope)].data(); }
const char* debug_kind_name(DebugKind kind) { return KIND_WORDS[static_cast<std::size_t>(kind)].data(); }

// ---- Writing ----

namespace {

// The two special segment values are tested first so that they come out as words and not as
// decimal numbers; ModuleReader::segment() reverses the mapping.
void write_module_segment(DebugTextWriter& w, std::uint16_t segment) {
    if (segment == DEBUG_ASEG) {
        w.field("A");
    } else if (segment == DEBUG_NO_VALUE) {
        w.field("-");
    } else {
        w.dec(segment);
    }
}

// Used for symbols alone, because only a symbol may lack a file: the reader refuses "-" as the
// file of a range, an include or a call.
void write_file_index(DebugTextWriter& w, std::uint32_t file) {
    if (file == DEBUG_NO_FILE) {
        w.field("-");
    } else {
        w.dec(file);
    }
}

}  // namespace

// The order of the loops is part of the format. ModuleReader checks a reference against what it
// has read so far, so a range written before its segment, file or call would be refused on
// reading.
std::string module_debug_text(const ModuleDebugFile& file) {
    DebugTextWriter w;
    w.begin(MODULE_DEBUG_FORMAT);
    w.dec(DEBUG_FORMAT_VERSION);
    w.end();
    for (const ModuleDebug& m : file.modules) {
        w.begin("module");
        w.name(m.name);
        w.hex(m.check);
        w.field(m.program ? "program" : "library");
        w.end();
        for (const DebugSegment& s : m.segments) {
            w.begin("segment");
            w.dec(s.number);
            w.field(debug_segment_type_name(s.type));
            w.name(s.name);
            w.end();
        }
        for (std::size_t i = 0; i < m.files.size(); ++i) {
            w.begin("file");
            w.dec(i);
            w.name(m.files[i].name);
            w.name(m.files[i].path);
            w.end();
        }
        for (const DebugInclude& inc : m.includes) write_include(w, inc);
        for (std::size_t i = 0; i < m.calls.size(); ++i) write_call(w, i + 1, m.calls[i]);
        for (const DebugRange& r : m.ranges) {
            w.begin("range");
            write_module_segment(w, r.segment);
            w.hex(r.offset);
            w.dec(r.length);
            w.dec(r.place.file);
            w.dec(r.place.line);
            w.dec(r.place.column);
            w.dec(r.place.call);
            w.field(debug_kind_name(r.kind));
            w.end();
        }
        for (const DebugSymbol& s : m.symbols) {
            w.begin("symbol");
            w.name(s.name);
            w.field(debug_symbol_kind_name(s.kind));
            w.field(debug_scope_name(s.scope));
            write_module_segment(w, s.segment);
            w.hex(s.value);
            write_file_index(w, s.file);
            w.dec(s.line);
            w.dec(s.column);
            w.end();
        }
    }
    // The module count lets the reader notice missing modules, and the line itself shows that the
    // text was not cut short.
    w.begin("end");
    w.dec(file.modules.size());
    w.end();
    // A member of a local object is not moved implicitly on return; without std::move the whole
    // text would be copied.
    return std::move(w.text);
}

// The field order must match read_include(): the included file, the file it is included from, then
// the line.
void write_include(DebugTextWriter& w, const DebugInclude& inc) {
    w.begin("include");
    w.dec(inc.file);
    w.dec(inc.from_file);
    w.dec(inc.line);
    w.end();
}

// A DebugCall does not hold its own number, so the caller passes it; module_debug_text gives i +
// 1, the same number that add_call() returned.
void write_call(DebugTextWriter& w, std::size_t number, const DebugCall& c) {
    w.begin("call");
    w.dec(number);
    w.dec(c.parent);
    w.dec(c.file);
    w.dec(c.line);
    w.dec(c.column);
    w.name(c.macro);
    w.dec(c.definition_file);
    w.dec(c.definition_line);
    w.end();
}

// ---- Reading ----

namespace {

// These lists name the fields in record order, starting with field number 1 of the reader's calls:
// in a symbol record, field 6 is "file". Reordering one means changing the writer and the matching
// read function too.
const std::vector<std::string_view> MODULE_FIELDS = {"name", "check word", "kind"};
const std::vector<std::string_view> SEGMENT_FIELDS = {"number", "type", "name"};
const std::vector<std::string_view> FILE_FIELDS = {"index", "name", "path"};
const std::vector<std::string_view> RANGE_FIELDS = {"segment", "offset", "length", "file", "line", "column", "call", "kind"};
const std::vector<std::string_view> SYMBOL_FIELDS = {"name", "kind", "scope", "segment", "value", "file", "line", "column"};
const std::vector<std::string_view> END_FIELDS = {"modules"};
// "program" must stay first, since read_module() sets the program flag when the word's position is
// 0. The writer spells the two words out itself.
const std::vector<std::string_view> MODULE_KIND_WORDS = {"program", "library"};

// Reads one text in a single pass. Each read function fills a local record and stores it in the
// current module only after its checks have passed. The functions for records inside a module
// dereference the module pointer, so read() must not call them before a module record has set it.
class ModuleReader {
public:
    ModuleReader(std::string_view text, std::string_view name) : in(text, name) {}
    DebugTextReader in;
    ModuleDebug* module = nullptr;
    // Indexed by segment number and cleared for each module, so a number declared in one module
    // does not count in the next.
    std::array<bool, 256> declared{};

    // A module segment field: a declared number, "A", or (when allowed) "-".
    bool segment(std::size_t i, bool no_value_allowed, std::uint16_t& out) {
        std::string_view f = in.raw(i);
        if (f == "A") {
            out = DEBUG_ASEG;
            return true;
        }
        if (f == "-") {
            if (!no_value_allowed) return in.fail_field(i, "\"-\" is no segment here");
            out = DEBUG_NO_VALUE;
            return true;
        }
        // The limit of 255 also keeps the index into declared within its 256 entries; the two must
        // change together.
        if (!in.dec_as(i, 255, out)) return false;
        if (!declared[out]) return in.fail_field(i, "segment " + std::to_string(out) + " is not declared");
        return true;
    }

    // Files count from 0, so after two file records 0 and 1 pass and 2 is refused. With
    // none_allowed, "-" gives DEBUG_NO_FILE.
    bool file(std::size_t i, bool none_allowed, std::uint32_t& out) {
        if (none_allowed && in.raw(i) == "-") {
            out = DEBUG_NO_FILE;
            return true;
        }
        if (!in.dec_as(i, 0xFFFFFFFEu, out)) return false;
        if (out >= module->files.size())
            return in.fail_field(i, "file " + std::to_string(out) + " is not defined (the module has " +
                                        std::to_string(module->files.size()) + ")");
        return true;
    }

    // Calls count from 1 and 0 means none, hence > where file() has >=: after two call records 0,
    // 1 and 2 pass and 3 is refused.
    bool call(std::size_t i, std::uint32_t& out) {
        if (!in.dec_as(i, 0xFFFFFFFFu, out)) return false;
        if (out > module->calls.size())
            return in.fail_field(i, "call " + std::to_string(out) + " is not defined (the module has " +
                                        std::to_string(module->calls.size()) + ")");
        return true;
    }

    bool read_module() {
        ModuleDebug m;
        std::size_t kind = 0;
        if (!in.fields(MODULE_FIELDS) || !in.text(1, m.name) || !in.hex_as(2, 0xFFFF, m.check) ||
            !in.word(3, MODULE_KIND_WORDS, kind))
            return false;
        m.program = kind == 0;
        modules->push_back(std::move(m));
        // push_back may move the vector's elements, so the pointer is taken again after each
        // module is added.
        module = &modules->back();
        declared.fill(false);
        return true;
    }

    bool read_segment() {
        DebugSegment s;
        std::size_t type = 0;
        if (!in.fields(SEGMENT_FIELDS) || !in.dec_as(1, 255, s.number) || !in.word(2, SEGMENT_TYPE_WORDS, type) ||
            !in.text(3, s.name))
            return false;
        if (declared[s.number]) return in.fail_field(1, "segment " + std::to_string(s.number) + " is declared twice");
        declared[s.number] = true;
        s.type = static_cast<DebugSegmentType>(type);
        module->segments.push_back(std::move(s));
        return true;
    }

    bool read_file() {
        DebugFile f;
        std::size_t index = 0;
        if (!in.fields(FILE_FIELDS) || !in.dec_as(1, 0xFFFFFFFEu, index)) return false;
        // The index in the text must equal the position the file will take in the vector: after
        // files 0 and 1 only 2 is accepted. This makes a file number usable directly as an index,
        // with no gaps or repeats.
        if (index != module->files.size())
            return in.fail_field(1, "file " + std::to_string(index) + " where file " +
                                        std::to_string(module->files.size()) + " comes next");
        if (!in.text(2, f.name) || !in.text(3, f.path)) return false;
        module->files.push_back(std::move(f));
        return true;
    }

    bool read_include() {
        DebugInclude inc;
        if (!in.fields(INCLUDE_FIELDS) || !file(1, false, inc.file) || !file(2, false, inc.from_file) ||
            !in.dec_as(3, 0xFFFFFFFFu, inc.line))
            return false;
        module->includes.push_back(inc);
        return true;
    }

    bool read_call() {
        DebugCall c;
        std::size_t number = 0;
        if (!in.fields(CALL_FIELDS) || !in.dec_as(1, 0xFFFFFFFFu, number)) return false;
        if (number != module->calls.size() + 1)
            return in.fail_field(1, "call " + std::to_string(number) + " where call " +
                                        std::to_string(module->calls.size() + 1) + " comes next");
        // The call is not stored yet, so its parent can only be an earlier call or 0: while call 3
        // is read, two calls are stored and a parent of 3 is refused. Parent chains therefore lead
        // to smaller numbers and cannot loop.
        if (!call(2, c.parent) || !file(3, false, c.file) || !in.dec_as(4, 0xFFFFFFFFu, c.line) ||
            !in.dec_as(5, 0xFFFFFFFFu, c.column) || !in.text(6, c.macro) || !file(7, false, c.definition_file) ||
            !in.dec_as(8, 0xFFFFFFFFu, c.definition_line))
            return false;
        module->calls.push_back(std::move(c));
        return true;
    }

    bool read_range() {
        DebugRange r;
        std::size_t kind = 0;
        if (!in.fields(RANGE_FIELDS) || !segment(1, false, r.segment) || !in.hex_as(2, 0xFFFFFFFFu, r.offset) ||
            !in.dec_as(3, 0xFFFFFFFFu, r.length) || !file(4, false, r.place.file) ||
            !in.dec_as(5, 0xFFFFFFFFu, r.place.line) || !in.dec_as(6, 0xFFFFFFFFu, r.place.column) ||
            !call(7, r.place.call) || !in.word(8, KIND_WORDS, kind))
            return false;
        r.kind = static_cast<DebugKind>(kind);
        if (r.length == 0) return in.fail_field(3, "a range of no bytes");
        // The sum is made in 64 bits because 32 would wrap. Offset 0xFFFFFFFF with length 1
        // reaches exactly 0x100000000 and passes; length 2 is refused, though in 32 bits it would
        // look like an end at 1.
        if (std::uint64_t{r.offset} + r.length > 0x100000000u)
            return in.fail_field(3, "the range runs past the end of the 32-bit location space");
        module->ranges.push_back(r);
        return true;
    }

    bool read_symbol() {
        DebugSymbol s;
        std::size_t kind = 0, scope = 0;
        if (!in.fields(SYMBOL_FIELDS) || !in.text(1, s.name) || !in.word(2, SYMBOL_KIND_WORDS, kind) ||
            !in.word(3, SCOPE_WORDS, scope) || !segment(4, true, s.segment) || !in.hex_as(5, 0xFFFFFFFFu, s.value) ||
            !file(6, true, s.file) || !in.dec_as(7, 0xFFFFFFFFu, s.line) || !in.dec_as(8, 0xFFFFFFFFu, s.column))
            return false;
        s.kind = static_cast<DebugSymbolKind>(kind);
        s.scope = static_cast<DebugScope>(scope);
        // The kind and the scope must both say external or neither, so either mismatch is refused.
        if ((s.kind == DebugSymbolKind::external) != (s.scope == DebugScope::external))
            return in.fail_field(3, "an EXTERN symbol, and only one, has the scope extern");
        // "-" is let through by segment() and judged here against the symbol's kind: a label with
        // "-" is refused, and so is a macro with a segment number.
        bool valueless = s.kind == DebugSymbolKind::external || s.kind == DebugSymbolKind::macro;
        if (valueless != (s.segment == DEBUG_NO_VALUE))
            return in.fail_field(4, valueless ? "a macro or an extern has the segment \"-\""
                                              : "\"-\" is only for macros and externs");
        module->symbols.push_back(std::move(s));
        return true;
    }

    // Takes lines until the end record, which must give the number of modules read and be the last
    // line. Running out of lines before it is an error, so a truncated file does not pass as
    // complete.
    bool read(ModuleDebugFile& out) {
        modules = &out.modules;
        if (!in.header(MODULE_DEBUG_FORMAT, DEBUG_FORMAT_VERSION)) return false;
        while (in.next()) {
            std::string_view record = in.record();
            if (record == "end") {
                std::size_t count = 0;
                if (!in.fields(END_FIELDS) || !in.dec_as(1, 0xFFFFFFFFu, count)) return false;
                if (count != out.modules.size())
                    return in.fail_field(1, "the file holds " + std::to_string(out.modules.size()) + " modules");
                if (in.next()) return in.fail("text after the end line");
                return true;
            }
            if (record == "module") {
                if (!read_module()) return false;
                continue;
            }
            // Until a module record has been read there is nothing to store into; this test keeps
            // the read functions below from using a null pointer and picks the message that fits.
            if (module == nullptr) {
                if (record.empty()) return in.fail("an empty line");
                if (!is_module_record(record)) return in.fail("unknown record " + quoted_field(record));
                return in.fail("record " + std::string(record) + " before the first module");
            }
            bool ok = record == "segment" ? read_segment()
                    : record == "file"    ? read_file()
                    : record == "include" ? read_include()
                    : record == "call"    ? read_call()
                    : record == "range"   ? read_range()
                    : record == "symbol"  ? read_symbol()
                    : record.empty()      ? in.fail("an empty line")
                                          : in.fail("unknown record " + quoted_field(record));
            if (!ok) return false;
        }
        return in.fail("the file ends without its end line (truncated?)");
    }

private:
    // Must list the same words as the chain in read(); a word missing here would be reported as
    // unknown, not as misplaced, when it comes before the first module.
    static bool is_module_record(std::string_view r) {
        return r == "segment" || r == "file" || r == "include" || r == "call" || r == "range" || r == "symbol";
    }
    // Points at the caller's vector, set at the start of read(); the reader owns no modules
    // itself.
    std::vector<ModuleDebug>* modules = nullptr;
};

}  // namespace

// The result is all or nothing: file is emptied first, so the count on the end line is compared
// with this text's modules alone, and again on failure, so no partly read modules remain.
bool parse_module_debug(std::string_view text, std::string_view name, ModuleDebugFile& file, std::string& error) {
    file = {};
    ModuleReader reader(text, name);
    if (reader.read(file)) return true;
    error = reader.in.error();
    file = {};
    return false;
}

// When the file cannot be read, the caller's ModuleDebugFile keeps its contents; when its text is
// malformed, parse_module_debug empties it.
bool load_module_debug(const std::string& path, ModuleDebugFile& file, std::string& error) {
    std::string text, reason;
    if (!read_whole_file(path, text, reason)) {
        error = printable_name(path) + ": " + reason;
        return false;
    }
    return parse_module_debug(text, path, file, error);
}

bool save_module_debug(const std::string& path, const ModuleDebugFile& file, std::string& error) {
    std::string reason;
    if (write_file_atomically(path, module_debug_text(file), reason)) return true;
    error = printable_name(path) + ": " + reason;
    return false;
}

// Only a dot after the first character of the last path component starts an extension.
// "out/main.obj" with ".d12" gives "out/main.d12", while "a.b/prog" and ".prog" keep their whole
// text and become "a.b/prog.d12" and ".prog.d12".
std::string replaced_extension(std::string_view path, std::string_view extension) {
    std::size_t slash = path.find_last_of('/');
    std::size_t dot = path.find_last_of('.');
    std::size_t base = slash == std::string_view::npos ? 0 : slash + 1;
    if (dot != std::string_view::npos && dot > base) path = path.substr(0, dot);
    return std::string(path) + std::string(extension);
}

std::string default_module_debug_name(std::string_view object_path) { return replaced_extension(object_path, ".d12"); }
std::string default_linked_debug_name(std::string_view image_path) { return replaced_extension(image_path, ".dbg"); }

}  // namespace tms7
