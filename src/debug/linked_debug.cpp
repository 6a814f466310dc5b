// Relocating modules' debug records into the linked form, and the linked
// debug file (.dbg).
#include <array>
#include <optional>
#include <unordered_map>

#include "common/files.h"
#include "common/printable.h"
#include "debug/debug_fields.h"
#include "debug/debug_format.h"
#include "debug/debug_info.h"
#include "debug/debug_text.h"

namespace tms7 {

namespace {

// One past the last address, so a range is inside when its start plus its length is at most this.
constexpr std::uint32_t ADDRESS_SPACE = 0x10000;
// LinkedLine stores file and module indexes in 16 bits; these limits keep the casts to them from
// cutting an index.
constexpr std::uint32_t MAX_FILES = 0xFFFF;
constexpr std::uint32_t MAX_MODULES = 0xFFFF;

// Where one of a module's segment numbers ended up: the address to add to its offsets, and the
// index of the linked segment.
struct PartBase {
    std::uint32_t address = 0;
    std::uint32_t segment = 0;
};

// Files of all modules, each path (or, without one, each name) once.
class FileMerger {
public:
    // Appends straight to the caller's list, which must outlive the merger. The indexes handed out
    // stay right only while nothing else adds to or reorders that list.
    explicit FileMerger(std::vector<DebugFile>& files) : files_(files) {}
    std::uint32_t add(const DebugFile& file) {
        // The leading line feed keeps names apart from paths: a file without a path named a.asm
        // gets the key "\na.asm" and does not merge with one whose path is a.asm.
        std::string key = file.path.empty() ? "\n" + file.name : file.path;
        // The list's present size is the index a new file will get. For a known key the old index
        // stays, so the first module to bring a path decides the name shown for it.
        auto [it, fresh] = index_.try_emplace(std::move(key), static_cast<std::uint32_t>(files_.size()));
        if (fresh) files_.push_back(file);
        return it->second;
    }

private:
    std::vector<DebugFile>& files_;
    std::unordered_map<std::string, std::uint32_t> index_;
};

std::string describe(const DebugModuleInput& m) { return "module " + printable_name(m.name) + " (" + printable_name(m.object) + ")"; }

void relocate_module(const DebugModuleInput& input, std::uint32_t module, FileMerger& merger, LinkedDebug& out,
                     std::vector<std::string>& warnings) {
    const ModuleDebug& debug = *input.debug;
    // Indexed by the module's segment number; an empty entry means the module has no placed part
    // of that segment. If a number is placed twice, the later part wins.
    std::array<std::optional<PartBase>, 256> base{};
    for (const DebugPartPlacement& p : input.parts) {
        // A part that names no linked segment is ignored, so what refers to it is counted as
        // unplaced below.
        if (p.segment < out.segments.size()) base[p.number] = PartBase{p.address, p.segment};
    }
    std::vector<std::uint32_t> file_of(debug.files.size());
    for (std::size_t i = 0; i < debug.files.size(); ++i) file_of[i] = merger.add(debug.files[i]);
    // An index outside the module's own file list becomes DEBUG_NO_FILE instead of reading past
    // the table.
    auto file = [&](std::uint32_t f) { return f < file_of.size() ? file_of[f] : DEBUG_NO_FILE; };

    for (const DebugInclude& inc : debug.includes) {
        out.includes.push_back({module, {file(inc.file), file(inc.from_file), inc.line}});
    }
    // Must be taken before this module's calls are appended. With 10 calls already there, the
    // module's call 3 becomes 13 and stands at calls[12].
    auto call_base = static_cast<std::uint32_t>(out.calls.size());
    for (const DebugCall& c : debug.calls) {
        DebugCall moved = c;
        // 0 means called from a plain source line and must stay 0, not become the last call of the
        // module before.
        moved.parent = c.parent == 0 ? 0 : c.parent + call_base;
        moved.file = file(c.file);
        moved.definition_file = file(c.definition_file);
        out.calls.push_back(std::move(moved));
    }

    std::size_t unplaced = 0, outside = 0, too_many_files = 0;
    for (const DebugRange& r : debug.ranges) {
        // 64 bits wide, so that a large offset plus base and length cannot wrap around and slip
        // through the range test.
        std::uint64_t address = r.offset;
        if (r.segment != DEBUG_ASEG) {
            // The test against 255 has to come first, as `base` has just 256 entries.
            if (r.segment > 255 || !base[r.segment]) {
                unplaced += 1;
                continue;
            }
            address += base[r.segment]->address;
        }
        // A range may end exactly at FFFF: address FFF0 with length 10 hex gives 10000 and passes.
        // Empty ranges are dropped as well, because `last` is an inclusive address and cannot
        // express them.
        if (r.length == 0 || address + r.length > ADDRESS_SPACE) {
            outside += 1;
            continue;
        }
        std::uint32_t f = file(r.place.file);
        // DEBUG_NO_FILE is above the limit too, so a range whose file index was not in the
        // module's list is dropped and counted here.
        if (f > MAX_FILES) {
            too_many_files += 1;
            continue;
        }
        LinkedLine line;
        line.line = r.place.line;
        // A call number the module never recorded would land on another module's call after the
        // shift, so the line is kept but without a call.
        line.call = r.place.call == 0 || r.place.call > debug.calls.size() ? 0 : r.place.call + call_base;
        line.address = static_cast<std::uint16_t>(address);
        line.last = static_cast<std::uint16_t>(address + r.length - 1);
        line.file = static_cast<std::uint16_t>(f);
        line.module = static_cast<std::uint16_t>(module);
        // Clamped instead of cut: column 70000 would otherwise turn into 4464.
        line.column = static_cast<std::uint16_t>(r.place.column > 0xFFFF ? 0xFFFF : r.place.column);
        line.kind = r.kind;
        out.lines.push_back(line);
    }

    for (const DebugSymbol& s : debug.symbols) {
        if (s.kind == DebugSymbolKind::external || s.scope == DebugScope::external) continue;
        LinkedSymbol linked{s.name, s.kind, s.scope, module, LINKED_ABSOLUTE, s.value,
                            s.file == DEBUG_NO_FILE ? DEBUG_NO_FILE : file(s.file), s.line, s.column};
        // A macro gets the no-value segment whatever its record says, because read_symbol()
        // refuses a macro with any other.
        if (s.segment == DEBUG_NO_VALUE || s.kind == DebugSymbolKind::macro) {
            linked.segment = LINKED_NO_VALUE;
            linked.value = 0;
        } else if (s.segment != DEBUG_ASEG) {
            if (s.segment > 255 || !base[s.segment]) {
                unplaced += 1;
                continue;
            }
            // The symbol is tied to the linked segment, while its value becomes an absolute
            // address: offset 20 hex in a part at 4000 gives 4020.
            linked.segment = base[s.segment]->segment;
            linked.value = s.value + base[s.segment]->address;  // 32-bit, as the linker adds
        }
        out.symbols.push_back(std::move(linked));
    }

    // The skipped entries are reported as one count for each cause, so a module with thousands of
    // them adds at most three warnings.
    if (unplaced > 0)
        warnings.push_back(describe(input) + ": " + std::to_string(unplaced) +
                           " line ranges or symbols in segments it has no placed part of are left out of the debug information");
    if (outside > 0)
        warnings.push_back(describe(input) + ": " + std::to_string(outside) +
                           " line ranges beyond address FFFF are left out of the debug information");
    if (too_many_files > 0)
        warnings.push_back(describe(input) + ": " + std::to_string(too_many_files) +
                           " line ranges of files beyond the 65535th are left out of the debug information");
}

}  // namespace

// Goes through the modules in link order, which fixes their indexes and the order of files, calls
// and lines. A single FileMerger serves them all, so an include file used by several modules is
// listed once.
LinkedDebug relocate_debug(const std::vector<DebugModuleInput>& modules, std::vector<LinkedSegment> segments,
                           std::vector<std::string>& warnings) {
    LinkedDebug out;
    // Has to be set before the loop, since parts are checked against the number of linked
    // segments.
    out.segments = std::move(segments);
    FileMerger merger(out.files);
    for (std::size_t m = 0; m < modules.size(); ++m) {
        const DebugModuleInput& input = modules[m];
        if (m >= MAX_MODULES) {
            warnings.push_back(describe(input) + ": more than 65535 modules, the rest get no debug information");
            // The remaining modules are not listed at all, which keeps module indexes within the
            // 16 bits of LinkedLine.
            break;
        }
        auto module = static_cast<std::uint32_t>(m);
        // A module without a record is listed too, so that an entry's index stays equal to its
        // place in link order. Its parts are also kept below.
        out.modules.push_back({input.name, input.object, input.check, input.program, input.debug != nullptr});
        for (const DebugPartPlacement& p : input.parts) {
            if (p.segment >= out.segments.size()) continue;
            out.parts.push_back({module, p.segment, p.address, p.size});
        }
        if (input.debug != nullptr) relocate_module(input, module, merger, out, warnings);
    }
    return out;
}

// ---- Writing ----

namespace {

// Writes the two special values as a letter and a dash, so the file never shows their reserved
// numbers; read_symbol() turns them back.
void write_linked_segment(DebugTextWriter& w, std::uint32_t segment) {
    if (segment == LINKED_ABSOLUTE) {
        w.field("A");
    } else if (segment == LINKED_NO_VALUE) {
        w.field("-");
    } else {
        w.dec(segment);
    }
}

}  // namespace

// The order of the sections matters. LinkedReader checks each reference against what it has read
// so far, so segments and modules come before parts, files before includes and calls, and calls
// before lines.
std::string linked_debug_text(const LinkedDebug& d) {
    DebugTextWriter w;
    // A rough guess at the size to save regrowing the string; a wrong guess costs only time or
    // memory.
    w.text.reserve(64 + d.lines.size() * 30 + d.symbols.size() * 40);
    w.begin(LINKED_DEBUG_FORMAT);
    w.dec(DEBUG_FORMAT_VERSION);
    w.end();
    for (std::size_t i = 0; i < d.segments.size(); ++i) {
        const LinkedSegment& s = d.segments[i];
        w.begin("segment");
        // The position already implies the index. Writing it lets sequence() notice a record that
        // is missing, doubled or out of order.
        w.dec(i);
        w.name(s.name);
        w.field(debug_segment_type_name(s.type));
        w.hex(s.start);
        // The width is only a minimum, so a segment filling the whole address space is written as
        // 10000.
        w.hex(s.size);
        w.end();
    }
    for (std::size_t i = 0; i < d.modules.size(); ++i) {
        const LinkedDebugModule& m = d.modules[i];
        w.begin("module");
        w.dec(i);
        w.name(m.name);
        w.name(m.object);
        w.hex(m.check);
        w.field(m.program ? "program" : "library");
        w.field(m.has_debug ? "lines" : "none");
        w.end();
    }
    for (const LinkedPart& p : d.parts) {
        w.begin("part");
        w.dec(p.module);
        w.dec(p.segment);
        w.hex(p.address);
        w.hex(p.size);
        w.end();
    }
    for (std::size_t i = 0; i < d.files.size(); ++i) {
        w.begin("file");
        w.dec(i);
        w.name(d.files[i].name);
        w.name(d.files[i].path);
        w.end();
    }
    for (const LinkedInclude& inc : d.includes) {
        w.begin("include");
        w.dec(inc.module);
        w.dec(inc.include.file);
        w.dec(inc.include.from_file);
        w.dec(inc.include.line);
        w.end();
    }
    // Calls are numbered from 1, since 0 stands for no call.
    for (std::size_t i = 0; i < d.calls.size(); ++i) write_call(w, i + 1, d.calls[i]);
    for (const LinkedLine& l : d.lines) {
        w.begin("line");
        w.hex(l.address);
        // The length is written, not the last address. A range covering 0000 to FFFF gives 65536,
        // which is why read_line() allows one more than 16 bits hold.
        w.dec(l.length());
        w.dec(l.module);
        w.dec(l.file);
        w.dec(l.line);
        w.dec(l.column);
        w.dec(l.call);
        w.field(debug_kind_name(l.kind));
        w.end();
    }
    for (const LinkedSymbol& s : d.symbols) {
        w.begin("symbol");
        w.name(s.name);
        w.field(debug_symbol_kind_name(s.kind));
        w.field(debug_scope_name(s.scope));
        w.dec(s.module);
        write_linked_segment(w, s.segment);
        w.hex(s.value);
        // Only a symbol may be without a file, and the dash is accepted by read_symbol() alone.
        if (s.file == DEBUG_NO_FILE) {
            w.field("-");
        } else {
            w.dec(s.file);
        }
        w.dec(s.line);
        w.dec(s.column);
        w.end();
    }
    // The counts let read_end() tell a complete file from one that lost records on the way.
    w.begin("end");
    w.dec(d.lines.size());
    w.dec(d.symbols.size());
    w.end();
    // The text is a member of a local object, so without the move it would be copied on return.
    return std::move(w.text);
}

// ---- Reading ----

namespace {

// Each list serves twice: its length is the number of fields the record must have, and its entries
// name the fields in messages. DebugTextReader keeps a pointer to the list, so these live as long
// as the program.
const std::vector<std::string_view> SEGMENT_FIELDS = {"index", "name", "type", "start", "size"};
const std::vector<std::string_view> MODULE_FIELDS = {"index", "name", "object", "check word", "kind", "lines"};
const std::vector<std::string_view> PART_FIELDS = {"module", "segment", "address", "size"};
const std::vector<std::string_view> FILE_FIELDS = {"index", "name", "path"};
const std::vector<std::string_view> LINKED_INCLUDE_FIELDS = {"module", "file", "from file", "line"};
const std::vector<std::string_view> LINE_FIELDS = {"address", "length", "module", "file",
                                                   "line",    "column", "call",   "kind"};
const std::vector<std::string_view> SYMBOL_FIELDS = {"name",  "kind", "scope", "module", "segment",
                                                     "value", "file", "line",  "column"};
const std::vector<std::string_view> END_FIELDS = {"lines", "symbols"};
// The order counts here and in the next list: read_module() takes index 0 to mean true.
const std::vector<std::string_view> MODULE_KIND_WORDS = {"program", "library"};
const std::vector<std::string_view> LINES_WORDS = {"lines", "none"};
// The positions match DebugScope's first two values, which read_symbol() relies on when it casts.
// With "extern" left out, such a scope is refused as an unknown word.
const std::vector<std::string_view> LINKED_SCOPE_WORDS = {"local", "public"};

// Reads the linked file in one pass, one method for each kind of record. read() sets `d` and picks
// the method by the record's name; each method fills a local value, checks it and appends it only
// when all is well. Since the lists grow as the file is read, their sizes are the bounds for
// references, and forward references are refused.
class LinkedReader {
public:
    LinkedReader(std::string_view text, std::string_view name) : in(text, name), text_size(text.size()) {}
    DebugTextReader in;
    std::size_t text_size = 0;
    LinkedDebug* d = nullptr;

    // Field i: an index below `count` of the things named `what`.
    bool index(std::size_t i, std::size_t count, const char* what, std::uint32_t& out) {
        if (!in.dec_as(i, 0xFFFFFFFFu, out)) return false;
        if (out >= count)
            return in.fail_field(i, std::string(what) + " " + std::to_string(out) + " is not defined (there are " +
                                        std::to_string(count) + ")");
        return true;
    }
    // Field i: the next number of a sequence of `count` so far.
    bool sequence(std::size_t i, std::size_t count, const char* what) {
        std::uint64_t n = 0;
        if (!in.dec(i, 0xFFFFFFFFu, n)) return false;
        // Refuses gaps as well as repeats: after three segments only index 3 is accepted.
        if (n != count)
            return in.fail_field(i, std::string(what) + " " + std::to_string(n) + " where " + what + " " +
                                        std::to_string(count) + " comes next");
        return true;
    }
    // The dash is tested on the raw field because it is no number; where `none_allowed` is false
    // it fails in index() as a malformed one.
    bool file(std::size_t i, bool none_allowed, std::uint32_t& out) {
        if (none_allowed && in.raw(i) == "-") {
            out = DEBUG_NO_FILE;
            return true;
        }
        return index(i, d->files.size(), "file", out);
    }

    bool read_segment() {
        LinkedSegment s;
        std::size_t type = 0;
        // fields() has to come first in this chain, as in the other methods: the converters index
        // the line's fields without a bounds check of their own.
        if (!in.fields(SEGMENT_FIELDS) || !sequence(1, d->segments.size(), "segment") || !in.text(2, s.name) ||
            !in.word(3, SEGMENT_TYPE_WORDS, type) || !in.hex_as(4, 0xFFFF, s.start) || !in.hex_as(5, 0x10000, s.size))
            return false;
        // The cast holds only while the word list stands in the order of the enum's values.
        s.type = static_cast<DebugSegmentType>(type);
        d->segments.push_back(std::move(s));
        return true;
    }

    bool read_module() {
        LinkedDebugModule m;
        std::size_t kind = 0, lines = 0;
        if (!in.fields(MODULE_FIELDS) || !sequence(1, d->modules.size(), "module") || !in.text(2, m.name) ||
            !in.text(3, m.object) || !in.hex_as(4, 0xFFFF, m.check) || !in.word(5, MODULE_KIND_WORDS, kind) ||
            !in.word(6, LINES_WORDS, lines))
            return false;
        // The last module accepted has index 65534, so read_line() can store any module index in
        // 16 bits.
        if (d->modules.size() >= MAX_MODULES) return in.fail("more than 65535 modules");
        m.program = kind == 0;
        m.has_debug = lines == 0;
        d->modules.push_back(std::move(m));
        return true;
    }

    bool read_part() {
        LinkedPart p;
        if (!in.fields(PART_FIELDS) || !index(1, d->modules.size(), "module", p.module) ||
            !index(2, d->segments.size(), "segment", p.segment) || !in.hex_as(3, 0xFFFF, p.address) ||
            !in.hex_as(4, 0x10000, p.size))
            return false;
        // Both numbers are bounded above, so the 32-bit sum reaches 1FFFF at most and cannot wrap.
        // F000 with size 1000 just fits; size 1001 does not.
        if (p.address + p.size > ADDRESS_SPACE) return in.fail_field(4, "the part runs past address FFFF");
        d->parts.push_back(p);
        return true;
    }

    bool read_file() {
        DebugFile f;
        if (!in.fields(FILE_FIELDS) || !sequence(1, d->files.size(), "file") || !in.text(2, f.name) ||
            !in.text(3, f.path))
            return false;
        if (d->files.size() >= MAX_FILES) return in.fail("more than 65535 files");
        d->files.push_back(std::move(f));
        return true;
    }

    bool read_include() {
        LinkedInclude inc;
        if (!in.fields(LINKED_INCLUDE_FIELDS) || !index(1, d->modules.size(), "module", inc.module) ||
            !file(2, false, inc.include.file) || !file(3, false, inc.include.from_file) ||
            !in.dec_as(4, 0xFFFFFFFFu, inc.include.line))
            return false;
        d->includes.push_back(inc);
        return true;
    }

    bool read_call() {
        DebugCall c;
        // The next call's number is one more than the calls read so far, unlike the other
        // sequences, which start at 0.
        if (!in.fields(CALL_FIELDS) || !sequence(1, d->calls.size() + 1, "call") ||
            !in.dec_as(2, 0xFFFFFFFFu, c.parent))
            return false;
        // Call 5 may name parents 0 to 4. Parent numbers therefore always fall, and following them
        // from any call ends at 0 without a loop.
        if (c.parent > d->calls.size())
            return in.fail_field(2, "call " + std::to_string(c.parent) + " is not defined before it");
        if (!file(3, false, c.file) || !in.dec_as(4, 0xFFFFFFFFu, c.line) || !in.dec_as(5, 0xFFFFFFFFu, c.column) ||
            !in.text(6, c.macro) || !file(7, false, c.definition_file) || !in.dec_as(8, 0xFFFFFFFFu, c.definition_line))
            return false;
        d->calls.push_back(std::move(c));
        return true;
    }

    bool read_line() {
        // Read into 32-bit values first: a length of 65536 and the sum of address and length do
        // not fit the 16-bit members of LinkedLine.
        std::uint32_t address = 0, length = 0, module = 0, file_index = 0, column = 0;
        std::size_t kind = 0;
        LinkedLine l;
        if (!in.fields(LINE_FIELDS) || !in.hex_as(1, 0xFFFF, address) || !in.dec_as(2, 0x10000, length) ||
            !index(3, d->modules.size(), "module", module) || !file(4, false, file_index) ||
            !in.dec_as(5, 0xFFFFFFFFu, l.line) || !in.dec_as(6, 0xFFFF, column) || !in.dec_as(7, 0xFFFFFFFFu, l.call) ||
            !in.word(8, KIND_WORDS, kind))
            return false;
        // Has to be refused before `last` is worked out, as length 0 would put it one before the
        // address.
        if (length == 0) return in.fail_field(2, "a line range of no bytes");
        if (address + length > ADDRESS_SPACE) return in.fail_field(2, "the range runs past address FFFF");
        // Equality is allowed because call n is calls[n - 1]; 0 means no call and passes too.
        if (l.call > d->calls.size()) return in.fail_field(7, "call " + std::to_string(l.call) + " is not defined");
        l.address = static_cast<std::uint16_t>(address);
        l.last = static_cast<std::uint16_t>(address + length - 1);
        l.module = static_cast<std::uint16_t>(module);
        l.file = static_cast<std::uint16_t>(file_index);
        l.column = static_cast<std::uint16_t>(column);
        l.kind = static_cast<DebugKind>(kind);
        d->lines.push_back(l);
        return true;
    }

    bool read_symbol() {
        LinkedSymbol s;
        std::size_t kind = 0, scope = 0;
        if (!in.fields(SYMBOL_FIELDS) || !in.text(1, s.name) || !in.word(2, SYMBOL_KIND_WORDS, kind) ||
            !in.word(3, LINKED_SCOPE_WORDS, scope) || !index(4, d->modules.size(), "module", s.module))
            return false;
        std::string_view segment = in.raw(5);
        if (segment == "A") {
            s.segment = LINKED_ABSOLUTE;
        } else if (segment == "-") {
            s.segment = LINKED_NO_VALUE;
        } else if (!index(5, d->segments.size(), "segment", s.segment)) {
            return false;
        }
        if (!in.hex_as(6, 0xFFFFFFFFu, s.value) || !file(7, true, s.file) || !in.dec_as(8, 0xFFFFFFFFu, s.line) ||
            !in.dec_as(9, 0xFFFFFFFFu, s.column))
            return false;
        s.kind = static_cast<DebugSymbolKind>(kind);
        s.scope = static_cast<DebugScope>(scope);
        // SYMBOL_KIND_WORDS is not limited to the linked form, so the kind that must not appear
        // here is refused after the word is read.
        if (s.kind == DebugSymbolKind::external) return in.fail_field(2, "a linked file keeps no EXTERN symbols");
        // Compares two truth values, so it catches both mistakes: a macro with a segment, and
        // another kind of symbol without one. The inner choice only picks the message.
        if ((s.kind == DebugSymbolKind::macro) != (s.segment == LINKED_NO_VALUE))
            return in.fail_field(5, s.kind == DebugSymbolKind::macro ? "a macro has the segment \"-\""
                                                                      : "\"-\" is only for macros");
        d->symbols.push_back(std::move(s));
        return true;
    }

    bool read_end() {
        std::uint64_t lines = 0, symbols = 0;
        if (!in.fields(END_FIELDS) || !in.dec(1, 0xFFFFFFFFu, lines) || !in.dec(2, 0xFFFFFFFFu, symbols)) return false;
        if (lines != d->lines.size())
            return in.fail_field(1, "the file holds " + std::to_string(d->lines.size()) + " line records");
        if (symbols != d->symbols.size())
            return in.fail_field(2, "the file holds " + std::to_string(d->symbols.size()) + " symbol records");
        // next() also returns true for an empty line, so even a blank line after the end record is
        // refused. A missing line feed at the very end is accepted.
        if (in.next()) return in.fail("text after the end line");
        return true;
    }

    bool read(LinkedDebug& out) {
        d = &out;
        // Room for the line records, guessed from the size of the text at 32 bytes a record, so
        // the largest list is seldom moved while it grows.
        d->lines.reserve(text_size / 32);
        if (!in.header(LINKED_DEBUG_FORMAT, DEBUG_FORMAT_VERSION)) return false;
        while (in.next()) {
            std::string_view r = in.record();
            // Line records come by the hundred thousand: test for them first.
            bool ok = r == "line"    ? read_line()
                    : r == "symbol"  ? read_symbol()
                    : r == "call"    ? read_call()
                    : r == "file"    ? read_file()
                    : r == "part"    ? read_part()
                    : r == "module"  ? read_module()
                    : r == "segment" ? read_segment()
                    : r == "include" ? read_include()
                    : r == "end"     ? read_end()
                    : r.empty()      ? in.fail("an empty line")
                                     : in.fail("unknown record " + quoted_field(r));
            if (!ok) return false;
            // `r` views the text itself and not the reader's field list, so it is still valid
            // after read_end() has called next(), which clears that list.
            if (r == "end") return true;
        }
        return in.fail("the file ends without its end line (truncated?)");
    }
};

}  // namespace

// `debug` is emptied at the start and again on failure, so the caller gets either the whole record
// or an empty one, never a part. The strings in it are copies, so `text` need not outlive the
// call.
bool parse_linked_debug(std::string_view text, std::string_view name, LinkedDebug& debug, std::string& error) {
    debug = {};
    LinkedReader reader(text, name);
    if (reader.read(debug)) return true;
    error = reader.in.error();
    debug = {};
    return false;
}

bool load_linked_debug(const std::string& path, LinkedDebug& debug, std::string& error) {
    std::string text, reason;
    if (!read_whole_file(path, text, reason)) {
        // The path is added here only for a file that could not be read; messages from parsing
        // already start with the name and line. In this case `debug` is left as it was.
        error = printable_name(path) + ": " + reason;
        return false;
    }
    return parse_linked_debug(text, path, debug, error);
}

// The complete text is built in memory before the file is written. `error` is set only on failure.
bool save_linked_debug(const std::string& path, const LinkedDebug& debug, std::string& error) {
    std::string reason;
    if (write_file_atomically(path, linked_debug_text(debug), reason)) return true;
    error = printable_name(path) + ": " + reason;
    return false;
}

}  // namespace tms7
