// The debug record of a run (--debug-info): see debug_record.h.
#include "codegen/debug_record.h"

#include <algorithm>

#include "assembler.h"
#include "debug/debug_format.h"
#include "facts/facts_record.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "object/format.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// Turns a block and an offset into one number, so that positions in different blocks can be
// compared and searched. Blocks count from 1: block 1, offset 5 gives 5, and block 2, offset 0
// gives MACRO_BLOCK_SIZE.
std::uint32_t linear_position(MacroPosition p) {
    return static_cast<std::uint32_t>((p.block - 1) * MACRO_BLOCK_SIZE + p.offset);
}

// The entry of body_lines for the line stored at `position`, or -1.
std::int32_t body_line_at(const DebugRecordState& r, std::uint32_t position) {
    // The binary search needs body_lines in ascending order of position, which
    // note_macro_body_line keeps.
    auto it = std::lower_bound(r.body_lines.begin(), r.body_lines.end(), position,
                               [](const DebugBodyLine& line, std::uint32_t p) { return line.position < p; });
    // lower_bound stops at the first entry at or after the position, so a position between two
    // stored lines has to be turned away here.
    if (it == r.body_lines.end() || it->position != position) return -1;
    return static_cast<std::int32_t>(it - r.body_lines.begin());
}

// The place of the line the running pass has just read.
DebugLinePlace current_line_place(const Assembler& as) {
    DebugLinePlace place;
    const MacroState& m = as.macros;
    // Inside an expansion the place is that of the body line in the file that defined it, not the
    // line of the open source file.
    if (as.driver.expanding_macro && m.frames.size() > 1) {
        place.body = body_line_at(as.debug, linear_position(m.line_position));
        if (place.body >= 0) {
            const DebugBodyLine& body = as.debug.body_lines[static_cast<std::size_t>(place.body)];
            place.file = body.file;
            place.line = body.line;
        }
        // The call is noted even when the body line was not found; file and line then keep their
        // defaults.
        place.call = m.frames.back().debug_call;
        return place;
    }
    const PassState& ps = as.pass();
    place.file = as.source.source_files[as.driver.pass_index][static_cast<std::size_t>(ps.file_level)].debug_file;
    // A negative line number becomes 0 before the cast, which would otherwise turn it into a huge
    // unsigned one.
    place.line = static_cast<std::uint32_t>(ps.file_line_number < 0 ? 0 : ps.file_line_number);
    return place;
}

// The column, as the file has it (a tab counting one), of `column` of the
// current line as assembled.
std::uint32_t file_column(const Assembler& as, const DebugLinePlace& place, int column) {
    if (column < 1) column = 1;
    if (place.body >= 0) {
        const std::string& text = as.debug.body_lines[static_cast<std::size_t>(place.body)].text;
        // An empty text marks a body line stored without tabs, where the column needs no
        // conversion.
        return static_cast<std::uint32_t>(text.empty() ? column : stored_column(text, column));
    }
    return static_cast<std::uint32_t>(stored_column(as.source.stored_line, column));
}

// Creates a module when there is none yet, so that callers can record without begin_module_debug
// having run.
ModuleDebug& current_module(Assembler& as) {
    if (as.debug.record.modules.empty()) as.debug.record.modules.emplace_back();
    return as.debug.record.modules.back();
}

// The current module's number of the run's file `run_file`, added when the
// module has not named it yet; DEBUG_NO_FILE for none.
std::uint32_t module_file(Assembler& as, std::uint32_t run_file) {
    DebugRecordState& r = as.debug;
    if (run_file >= r.run_files.size()) return DEBUG_NO_FILE;
    // Files can join the run after begin_module_debug sized this table; the new slots start as not
    // yet named by the module.
    if (r.module_file.size() < r.run_files.size()) r.module_file.resize(r.run_files.size(), DEBUG_NO_FILE);
    std::uint32_t& number = r.module_file[run_file];
    if (number == DEBUG_NO_FILE) {
        const DebugFile& file = r.run_files[run_file];
        number = current_module(as).add_file(file.name, file.path);
    }
    return number;
}

// The same for a place that must name a file: the main source when the
// line's file is not known.
std::uint32_t place_file(Assembler& as, std::uint32_t run_file) {
    std::uint32_t number = module_file(as, run_file);
    // The fallback to 0 relies on begin_module_debug adding the main source before any other file
    // of the module.
    return number == DEBUG_NO_FILE ? 0 : number;
}

DebugSegmentType segment_type_of(std::uint16_t attributes) {
    // The type field starts at bit 12; a value other than 1 or 2 counts as rseg.
    switch ((attributes & ATTR_SEGMENT_TYPE) >> 12) {
    case 1: return DebugSegmentType::stack;
    case 2: return DebugSegmentType::common;
    default: return DebugSegmentType::rseg;
    }
}

}  // namespace

DebugLinePlace debug_line_place(const Assembler& as) { return current_line_place(as); }

std::int32_t debug_body_line_at(const Assembler& as, MacroPosition position) {
    return body_line_at(as.debug, linear_position(position));
}

std::uint32_t debug_run_file(Assembler& as, const std::string& name, const std::string& path) {
    DebugRecordState& r = as.debug;
    // The candidate number is the current count, so with three files known a new pair gets 3,
    // while a known pair keeps its old number. Name and path together form the key: one path
    // written under two names gets two numbers.
    auto [it, added] = r.run_file_numbers.try_emplace({name, path}, static_cast<std::uint32_t>(r.run_files.size()));
    if (added) {
        r.run_files.push_back({name, path});
        if (as.facts_record.out) facts_file_numbered(as, it->second, name, path);
    }
    return it->second;
}

void note_debug_file(Assembler& as, OpenFile& file, const std::string& written_name) {
    if (!as.debug.places) return;
    const std::string& path = file.host_path.empty() ? file.name : file.host_path;
    file.debug_file = debug_run_file(as, written_name, path);
}

void begin_module_debug(Assembler& as) {
    DebugRecordState& r = as.debug;
    r.record.modules.emplace_back();
    // File numbers belong to one module, so the whole mapping from run files starts again here.
    r.module_file.assign(r.run_files.size(), DEBUG_NO_FILE);
    r.program = true;
    module_file(as, as.source.source_files[1][0].debug_file);
}

// Keeps the place of the line just read for record_statement_bytes, record_macro_call and
// note_symbol_place. It has to run before them on a new line, or they record the previous line's
// place.
void note_debug_line(Assembler& as) { as.debug.line = current_line_place(as); }

void note_macro_body_line(Assembler& as, MacroPosition position) {
    DebugRecordState& r = as.debug;
    std::uint32_t at = linear_position(position);
    // A line stored over lines taken back (the ENDMAC line) replaces them.
    while (!r.body_lines.empty() && r.body_lines.back().position >= at) r.body_lines.pop_back();
    // Taken after the removal above, so that place.body is an index into the entries that remain.
    DebugLinePlace place = current_line_place(as);
    DebugBodyLine line{at, place.file, place.line, {}};
    // A line that itself comes from an expansion inherits the file, line and text of the body line
    // behind it, so columns still lead back to the original source.
    if (place.body >= 0) {
        line.text = r.body_lines[static_cast<std::size_t>(place.body)].text;
    } else if (as.source.stored_line.find('\t') != std::string::npos) {
        // Text is kept just for lines with a tab; file_column reads an empty text as columns that
        // already match.
        line.text = as.source.stored_line;
    }
    r.body_lines.push_back(std::move(line));
}

void record_statement_bytes(Assembler& as) {
    const LocationState& loc = as.location;
    const DebugLinePlace& line = as.debug.line;
    DebugPlace place;
    place.file = place_file(as, line.file);
    place.line = line.line;
    place.column = file_column(as, line, as.driver.operation_start);
    place.call = line.call;
    // Absolute code is filed under DEBUG_ASEG instead of the current segment number. The location
    // counter is passed as it stands, so the moment of the call relative to its advance decides
    // the recorded address.
    std::uint16_t segment = loc.current_segment_kind == absolute ? DEBUG_ASEG : loc.current_segment_number;
    current_module(as).add_bytes(segment, loc.location_counter, static_cast<std::uint32_t>(loc.line_byte_count), place,
                                 as.debug.kind);
}

void record_include(Assembler& as) {
    const PassState& ps = as.pass();
    // Level 0 is the main source, which no other file includes.
    if (ps.file_level < 1) return;
    const auto& files = as.source.source_files[1];
    DebugInclude include;
    include.file = place_file(as, files[static_cast<std::size_t>(ps.file_level)].debug_file);
    include.from_file = place_file(as, files[static_cast<std::size_t>(ps.file_level - 1)].debug_file);
    // The including file's line was saved under its own level: for a file at level 2 it is
    // saved_file_line[1].
    std::int32_t line = ps.saved_file_line[static_cast<std::size_t>(ps.file_level - 1)];
    include.line = static_cast<std::uint32_t>(line < 0 ? 0 : line);
    current_module(as).includes.push_back(include);
}

std::uint32_t record_macro_call(Assembler& as, const SymbolEntry& macro, int call_column) {
    const DebugLinePlace& line = as.debug.line;
    DebugCall call;
    // The call that produced the current line becomes the parent, so nested expansions form a
    // chain: a call written in the body expanded by call 4 gets parent 4.
    call.parent = line.call;
    call.file = place_file(as, line.file);
    call.line = line.line;
    call.column = file_column(as, line, call_column);
    call.macro = symbol_name(as, macro);
    call.definition_file = place_file(as, macro.debug_file);
    call.definition_line = macro.debug_line;
    return current_module(as).add_call(std::move(call));
}

DebugSymbolKind label_kind_of_statement(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_EQU: return DebugSymbolKind::equ;
    case KC_SET: return DebugSymbolKind::set;
    case KC_DEFINE: return DebugSymbolKind::define;
    default: return DebugSymbolKind::label;
    }
}

void note_symbol_place(Assembler& as, SymbolEntry& symbol, int column, DebugSymbolKind kind) {
    const DebugLinePlace& line = as.debug.line;
    // This is the run's file number, not the module's; end_module_debug translates it through
    // module_file.
    symbol.debug_file = line.file;
    symbol.debug_line = line.line;
    symbol.debug_column = file_column(as, line, column);
    symbol.debug_order = as.driver.statement_serial;
    symbol.debug_kind = static_cast<std::uint8_t>(kind);
}

// Completes the current module from the symbol table: defined segments go straight into the
// record, other symbols are gathered and sorted first. The object's check word is copied at this
// point, so later changes to it do not reach the record.
void end_module_debug(Assembler& as) {
    ModuleDebug& module = current_module(as);
    const SymbolEntry* name = as.driver.module_name_symbol;
    if (name != nullptr) {
        module.name = symbol_name(as, *name);
        if (module.name.size() > static_cast<std::size_t>(NAME_LENGTH_MAX)) module.name.resize(NAME_LENGTH_MAX);
    }
    module.check = as.object.object_check;
    module.program = as.debug.program;
    // Carries the sort keys beside the symbol, since the record itself holds neither the statement
    // order nor the table slot.
    struct Found {
        std::uint64_t order;
        int slot;
        DebugSymbol symbol;
    };
    std::vector<Found> found;
    for (int slot = 0; slot < SYMBOL_SLOTS; ++slot) {
        const auto& entry = as.symbols.symbol_table[static_cast<std::size_t>(slot)];
        if (!entry) continue;
        const SymbolEntry& e = *entry;
        if (e.kind == segment) {
            if (e.attributes & ATTR_DEFINED) {
                module.segments.push_back({static_cast<std::uint8_t>(e.attributes & ATTR_INDEX),
                                           segment_type_of(e.attributes), symbol_name(as, e)});
            }
            continue;
        }
        if (!(e.attributes & ATTR_DEFINED)) continue;
        DebugSymbol s;
        s.name = symbol_name(as, e);
        auto noted = static_cast<DebugSymbolKind>(e.debug_kind);
        // Tested before the external and ordinary cases, so a macro gets no segment or value
        // whatever its entry kind.
        if (e.attributes & ATTR_MACRO) {
            s.kind = DebugSymbolKind::macro;
            s.segment = DEBUG_NO_VALUE;
        } else if (e.kind == external && (noted == DebugSymbolKind::external || noted == DebugSymbolKind::label)) {
            s.kind = DebugSymbolKind::external;
            s.scope = DebugScope::external;
            s.segment = DEBUG_NO_VALUE;
        } else if (e.kind == external) {
            // An EQU or SET of an external's value: known only once linked.
            continue;
        } else {
            s.kind = (e.attributes & ATTR_DEFINE) ? DebugSymbolKind::define : noted;
            // The macro and external kinds belong to the branches above; an entry that arrives
            // here with such a noted kind is recorded as a label.
            if (s.kind == DebugSymbolKind::macro || s.kind == DebugSymbolKind::external) s.kind = DebugSymbolKind::label;
            s.scope = (e.attributes & ATTR_PUBLIC) ? DebugScope::public_ : DebugScope::local;
            s.segment = e.kind == absolute ? DEBUG_ASEG : static_cast<std::uint16_t>(e.attributes & ATTR_INDEX);
            s.value = e.value;
        }
        // Uses module_file rather than place_file, so a symbol without a known file stays without
        // one instead of being put in the main source.
        s.file = module_file(as, e.debug_file);
        if (s.file != DEBUG_NO_FILE) {
            s.line = e.debug_line;
            s.column = e.debug_column;
        }
        found.push_back({e.debug_order, slot, std::move(s)});
    }
    // Statement order comes first and the slot breaks ties, which makes the output repeatable
    // although std::sort is not stable. Order and slot pairs (7,1), (3,9), (7,0) come out as
    // (3,9), (7,0), (7,1).
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.order != b.order ? a.order < b.order : a.slot < b.slot; });
    for (Found& f : found) module.symbols.push_back(std::move(f.symbol));
    // Segments were gathered in table slot order, which says nothing about their numbers.
    std::sort(module.segments.begin(), module.segments.end(),
              [](const DebugSegment& a, const DebugSegment& b) { return a.number < b.number; });
}

// Settles the path that write_debug_file later uses, so it has to run first. A path given in the
// options wins over the derived one.
void start_debug_file(Assembler& as) {
    DebugRecordState& r = as.debug;
    const RunOptions& options = as.platform.options;
    if (!r.enabled) return;
    r.path = options.debug_file;
    if (r.path.empty()) {
        // Beside the object; beside the source when the object is no file (CON, NUL).
        const OpenFile& object = as.source.object_file;
        const OpenFile& source = as.source.source_files[0][0];
        const std::string& beside = !object.host_path.empty() ? object.host_path
                                    : !source.host_path.empty() ? source.host_path
                                                                : source.name;
        r.path = default_module_debug_name(beside);
    }
    as.platform.files.reserve_output(r.path);
}

void write_debug_file(Assembler& as) {
    const DebugRecordState& r = as.debug;
    if (!r.enabled) return;
    std::string reason;
    if (!as.platform.files.write_whole_file(r.path, module_debug_text(r.record), reason)) {
        // A failed write ends the run as a fatal error, with the platform's reason in the message.
        throw FatalError("Could not write \"" + r.path + "\": " + reason);
    }
}

}  // namespace tms7
