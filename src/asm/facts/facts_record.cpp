// The recorder of a run's source facts: see facts_record.h.
#include "facts/facts_record.h"

#include "assembler.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// Number of body lines kept as a macro's head; facts_macro_body_line and facts_macro_end both
// depend on it.
constexpr std::size_t MACRO_HEAD_LINES = 8;

// A line to place columns of: the current one or a call's.
struct LineView {
    // The view holds references and a pointer, so the place, text and spans it is built from must
    // outlive it.
    const DebugLinePlace& place;
    const std::string* stored;  // a file line's text as it stood (null or empty: as assembled)
    const std::vector<FactsSpan>& spans;
    // 0 for a line read from a file, otherwise the index of the macro call in
    // FactsRecordState::calls whose expansion the line belongs to.
    std::size_t depth;
};

// The first frame does not count as an expansion: with three frames the depth is 2, which is also
// the index of the newest call in calls.
std::size_t current_depth(const Assembler& as) {
    return as.driver.expanding_macro && as.macros.frames.size() > 1 ? as.macros.frames.size() - 1 : 0;
}

// Only a line at depth 0 has stored file text to map columns to; an expanded line is mapped
// through its spans instead.
LineView current_view(const Assembler& as, const DebugLinePlace& place) {
    std::size_t depth = current_depth(as);
    return LineView{place, depth == 0 ? &as.source.stored_line : nullptr, as.facts_record.spans, depth};
}

// Most recording waits for the second pass, so that a source line read in both passes is recorded
// once.
bool in_pass_2(const Assembler& as) { return as.driver.pass_index == 1; }

// Where `length` characters at `column` of the line stand in the sources:
// see FactReference.
FactReference place_in(const Assembler& as, const LineView& line, int column, int length) {
    // A file line maps directly. In an expansion, text from the macro body maps to the body line
    // and text from an argument to the call line; anything mixed falls back to the call's name and
    // is marked inexact. Columns count from 1.
    FactReference ref;
    ref.in_expansion = line.depth > 0;
    if (column < 1) column = 1;
    const auto size = static_cast<std::uint32_t>(length < 0 ? 0 : length);
    if (line.depth == 0) {
        if (line.place.file == DEBUG_NO_FILE) {
            ref.exact = false;
            return ref;
        }
        // stored_column turns a column of the assembled text into one of the text as it stood in
        // the file; without stored text the two are taken as equal.
        int at = line.stored == nullptr || line.stored->empty() ? column : stored_column(*line.stored, column);
        ref.place = FactPlace{line.place.file, line.place.line, static_cast<std::uint32_t>(at), size};
        return ref;
    }
    const FactsRecordState& r = as.facts_record;
    const FactsCall* call = line.depth < r.calls.size() ? &r.calls[line.depth] : nullptr;
    auto at_call = [&] {
        FactReference inexact;
        inexact.in_expansion = true;
        inexact.exact = false;
        if (call != nullptr) inexact.place = call->place;
        return inexact;
    };
    // Spans are in line order. Those entirely before the text only contribute their shift, which
    // is cumulative, so the last one passed counts. The first that touches the text decides the
    // place, and one starting at or after its end stops the search.
    const int end = column + length;
    int shift = 0;
    for (const FactsSpan& s : line.spans) {
        if (s.start >= end) break;
        // An empty insertion matters only strictly inside the text, where it joins two pieces of
        // the body; exactly at the start it merely shifts the column.
        bool within = s.length > 0 ? s.start + s.length > column : s.start > column;
        if (!within) {
            shift = s.shift;
            continue;
        }
        // The text came from a directive: an argument placed where the call wrote it.
        if (s.argument >= 0 && column >= s.start && end <= s.start + s.length && call != nullptr &&
            static_cast<std::size_t>(s.argument) < call->arguments.size()) {
            // The argument may itself have been written inside an expansion, so the call line is
            // searched the same way. A call line's depth is lower than that of its expansion,
            // which ends the recursion.
            const FactsCall::Range& argument = call->arguments[static_cast<std::size_t>(s.argument)];
            LineView caller{call->line.place, &call->line.stored, call->line.spans, call->line.depth};
            FactReference from = place_in(as, caller, argument.start + (column - s.start), length);
            from.in_expansion = true;
            return from;
        }
        return at_call();
    }
    if (line.place.body < 0 || line.place.file == DEBUG_NO_FILE) return at_call();
    const std::string& text = as.debug.body_lines[static_cast<std::size_t>(line.place.body)].text;
    // Undoes the replacements to the left. If \0 at column 4 became R12, three characters replaced
    // two and the shift is 1, so a name at column 8 of the expanded line stood at column 7 of the
    // body.
    int original = column - shift;
    int at = text.empty() ? original : stored_column(text, original);
    ref.place = FactPlace{line.place.file, line.place.line, static_cast<std::uint32_t>(at), size};
    return ref;
}

FactReference place_on_line(const Assembler& as, int column, int length) {
    return place_in(as, current_view(as, as.debug.line), column, length);
}

// The current line's place in its file, when it is a file line.
bool file_line(const Assembler& as, std::uint32_t& file, std::uint32_t& line) {
    const DebugLinePlace& place = as.debug.line;
    if (current_depth(as) != 0 || place.file == DEBUG_NO_FILE) return false;
    file = place.file;
    line = place.line;
    return true;
}

// Creates the symbol's fact on first use and remembers its index in the symbol entry. An index is
// kept because f.symbols may move its elements when it grows.
std::uint32_t symbol_facts(Assembler& as, SymbolEntry& entry) {
    SourceFacts& f = *as.facts_record.out;
    if (entry.facts_symbol == FACT_NONE) {
        entry.facts_symbol = static_cast<std::uint32_t>(f.symbols.size());
        FactSymbol symbol;
        symbol.name = symbol_name(as, entry);
        symbol.module = as.facts_record.module;
        f.symbols.push_back(std::move(symbol));
    }
    return entry.facts_symbol;
}

// The reference is valid only until another symbol is added to the facts; finish with it before
// calling symbol_facts for a different entry.
FactSymbol& symbol_of_slot(Assembler& as, int slot) {
    return as.facts_record.out->symbols[symbol_facts(as, symbol_at(as, slot))];
}

FactModule* current_module(Assembler& as) {
    SourceFacts& f = *as.facts_record.out;
    return as.facts_record.module < f.modules.size() ? &f.modules[as.facts_record.module] : nullptr;
}

FactSymbolKind kind_of_statement(std::uint8_t statement_class) {
    switch (statement_class) {
    case KC_EQU: return FactSymbolKind::equ;
    case KC_SET: return FactSymbolKind::set;
    case KC_DEFINE: return FactSymbolKind::define;
    default: return FactSymbolKind::label;
    }
}

// The final kind, scope and value of every symbol the module knows.
void finish_module_symbols(Assembler& as) {
    SourceFacts& f = *as.facts_record.out;
    // Relocatable symbols carry just a segment number, so the names are collected in a first
    // sweep; the segment may stand anywhere in the table.
    std::vector<std::string> segment_names(ATTR_INDEX + 1);
    for (const auto& entry : as.symbols.symbol_table) {
        if (entry && entry->kind == segment && (entry->attributes & ATTR_DEFINED)) {
            segment_names[entry->attributes & ATTR_INDEX] = symbol_name(as, *entry);
        }
    }
    for (const auto& entry : as.symbols.symbol_table) {
        if (!entry) continue;
        SymbolEntry& e = *entry;
        // Skips entries that were neither recorded nor defined. A recorded but undefined symbol
        // stays in the facts without a value.
        if (e.facts_symbol == FACT_NONE && !(e.attributes & ATTR_DEFINED)) continue;
        FactSymbol& s = f.symbols[symbol_facts(as, e)];
        s.has_value = false;
        s.value = 0;
        s.segment.clear();
        s.scope = (e.attributes & ATTR_PUBLIC) ? FactScope::public_ : FactScope::local;
        // The order of these tests matters: macros, segments, modules and externals leave the loop
        // before the value is set, so only ordinary defined symbols reach it.
        if (e.attributes & ATTR_MACRO) {
            s.kind = FactSymbolKind::macro;
            continue;
        }
        if (e.kind == segment) {
            s.kind = FactSymbolKind::segment;
            continue;
        }
        if (s.kind == FactSymbolKind::module) continue;
        // A symbol already recorded as equ, set or define keeps that kind even if its entry is
        // external.
        if (e.kind == external && (s.kind == FactSymbolKind::label || s.kind == FactSymbolKind::external)) {
            s.kind = FactSymbolKind::external;
            s.scope = FactScope::external;
            continue;
        }
        if (!(e.attributes & ATTR_DEFINED)) continue;
        if (e.attributes & ATTR_DEFINE) s.kind = FactSymbolKind::define;
        s.has_value = e.kind != external;
        s.value = static_cast<std::int32_t>(e.value);
        if (e.kind == relocatable) s.segment = segment_names[e.attributes & ATTR_INDEX];
    }
}

}  // namespace

void facts_start_run(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    // Clears everything left from an earlier run. out is null when the platform wants no facts,
    // and most functions below use it untested, so callers check it first, as push_symbol does.
    r = FactsRecordState{};
    r.out = as.platform.facts;
    if (r.out != nullptr) *r.out = SourceFacts{};
}

void facts_file_numbered(Assembler& as, std::uint32_t number, const std::string& name, const std::string& path) {
    SourceFacts& f = *as.facts_record.out;
    // A file is added only when its number is the next free index. With two files recorded, number
    // 2 is added, while number 1 coming again changes nothing.
    if (number != f.files.size()) return;  // the run's numbers and the facts' indexes are the same
    FactFile file;
    file.name = name;
    file.path = path;
    f.files.push_back(std::move(file));
}

void facts_include(Assembler& as, int column, int length, bool opened) {
    SourceFacts& f = *as.facts_record.out;
    const PassState& ps = as.pass();
    const auto& files = as.source.source_files[as.driver.pass_index];
    std::uint32_t file = FACT_NONE;
    // file_level already points to the opened file, so the including file and its saved line are
    // one level down.
    if (opened && ps.file_level >= 1) {
        file = files[static_cast<std::size_t>(ps.file_level)].debug_file;
        const std::uint32_t from = files[static_cast<std::size_t>(ps.file_level - 1)].debug_file;
        // The first inclusion wins: a file included from several places keeps the first one, and a
        // file that includes itself is not recorded as its own parent.
        if (file < f.files.size() && f.files[file].included_from == FACT_NONE && from != file) {
            std::int32_t line = ps.saved_file_line[static_cast<std::size_t>(ps.file_level - 1)];
            f.files[file].included_from = from;
            f.files[file].include_line = static_cast<std::uint32_t>(line < 0 ? 0 : line);
        }
    }
    // The parent link above is set in either pass, the include line itself only in the second.
    if (!in_pass_2(as)) return;
    // The include line was read inside read_next_line: its place is taken now.
    DebugLinePlace place = debug_line_place(as);
    if (opened && ps.file_level >= 1) {
        // The new file is open: the line stood in the file one level up.
        const std::int32_t line = ps.saved_file_line[static_cast<std::size_t>(ps.file_level - 1)];
        // A line from a macro body keeps its own place; only a line read directly from a file has
        // to be moved back to the including file.
        if (place.body < 0) {
            place.file = files[static_cast<std::size_t>(ps.file_level - 1)].debug_file;
            place.line = static_cast<std::uint32_t>(line < 0 ? 0 : line);
        }
    }
    // Also recorded when the file could not be opened; opened then stays FACT_NONE.
    FactInclude include;
    include.name = place_in(as, current_view(as, place), column, length).place;
    include.opened = file;
    f.includes.push_back(include);
}

void facts_begin_pass(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    // Spans and calls describe lines of one pass and would give wrong places in the next.
    r.spans.clear();
    r.calls.clear();
    if (in_pass_2(as)) return;
    // The module gets its entry in pass 1; pass 2 returns before this and goes on filling the same
    // entry through r.module.
    r.module = static_cast<std::uint32_t>(r.out->modules.size());
    r.out->modules.emplace_back();
}

void facts_end_pass(Assembler& as) {
    if (!in_pass_2(as)) return;
    // Runs at the end of pass 2, when the symbol table holds the final values and attributes.
    finish_module_symbols(as);
    FactModule* module = current_module(as);
    if (module != nullptr && module->file != FACT_NONE) {
        as.facts_record.out->blocks.push_back(
            FactBlock{FactBlock::Kind::module, module->file, module->first_line, module->last_line, {}});
    }
}

void facts_line(Assembler& as) {
    if (!in_pass_2(as)) return;
    FactModule* module = current_module(as);
    std::uint32_t file = 0, line = 0;
    // The first file line gives a provisional start for the module; facts_module_name replaces it
    // when the directive stands on a file line.
    if (module != nullptr && module->file == FACT_NONE && file_line(as, file, line)) {
        module->file = file;
        module->first_line = line;
    }
}

void facts_reference(Assembler& as, int slot, int column, int length) {
    if (!in_pass_2(as) || !as.driver.assembling) return;
    FactReference ref = place_on_line(as, column, length);
    symbol_of_slot(as, slot).references.push_back(ref);
}

void facts_label_defined(Assembler& as, SymbolEntry& label, bool macro_call) {
    if (!in_pass_2(as)) return;
    SourceFacts& f = *as.facts_record.out;
    const std::uint32_t index = symbol_facts(as, label);
    // A call line's label does not take its kind from the statement class.
    const std::uint8_t statement = macro_call ? 0 : as.driver.statement_class;
    const FactsRecordState& r = as.facts_record;
    // The label of a call line is defined once the call's frame is pushed:
    // its column is one of the call line, not of the expansion.
    const std::size_t frames = as.macros.frames.size();
    FactPlace place;
    // facts_macro_call stored this call at the index its frame has now, so the newest frame finds
    // it. Its saved line is used because the current line may already be one of the expansion.
    if (macro_call && frames > 0 && frames - 1 < r.calls.size()) {
        const FactsLine& call_line = r.calls[frames - 1].line;
        LineView view{call_line.place, &call_line.stored, call_line.spans, call_line.depth};
        place = place_in(as, view, as.listing.label_start, as.listing.label_length).place;
    } else {
        place = place_on_line(as, as.listing.label_start, as.listing.label_length).place;
    }
    FactSymbol& symbol = f.symbols[index];
    // A module's name that also labels a line is defined by the label; the
    // MODULE or NAME line then uses it.
    if (symbol.kind == FactSymbolKind::module && symbol.definition.file != FACT_NONE) {
        symbol.references.push_back(FactReference{symbol.definition, true, false});
        symbol.definition = FactPlace{};
    }
    // The first definition stays. X SET 1 followed by X SET 2 keeps the place of the first line,
    // while both lines add an entry with their value to set_values.
    if (symbol.definition.file == FACT_NONE) {
        symbol.definition = place;
        symbol.kind = kind_of_statement(statement);
    }
    if (statement == KC_SET) f.set_values.push_back(FactSetValue{index, place, static_cast<std::int32_t>(label.value)});
}

void facts_declaration(Assembler& as, int slot, bool external) {
    if (!in_pass_2(as)) return;
    const TokenState& t = as.token;
    // The name is the current token and line_position stands just past it, so subtracting its
    // length gives its first column.
    FactPlace place = place_on_line(as, t.line_position - t.token_length, t.token_length).place;
    FactSymbol& symbol = symbol_of_slot(as, slot);
    symbol.declarations.push_back(place);
    if (external) symbol.kind = FactSymbolKind::external;
}

void facts_segment(Assembler& as, int slot, int column, int length, bool defined_here) {
    if (!in_pass_2(as)) return;
    FactReference ref = place_on_line(as, column, length);
    FactSymbol& symbol = symbol_of_slot(as, slot);
    symbol.kind = FactSymbolKind::segment;
    // Only the first defining line becomes the definition; later ones are recorded as references.
    if (defined_here && symbol.definition.file == FACT_NONE) symbol.definition = ref.place;
    else symbol.references.push_back(ref);
}

void facts_module_name(Assembler& as, int slot, int column, int length, bool program) {
    if (!in_pass_2(as)) return;
    FactPlace place = place_on_line(as, column, length).place;
    FactSymbol& symbol = symbol_of_slot(as, slot);
    symbol.kind = FactSymbolKind::module;
    // A place already known, such as that of a label with the same name, is kept.
    if (symbol.definition.file == FACT_NONE) symbol.definition = place;
    FactModule* module = current_module(as);
    if (module == nullptr) return;
    module->name = symbol.name;
    module->program = program;
    std::uint32_t file = 0, line = 0;
    if (file_line(as, file, line)) {
        module->file = file;
        module->first_line = line;
    }
}

void facts_module_end(Assembler& as) {
    if (!in_pass_2(as)) return;
    FactModule* module = current_module(as);
    std::uint32_t file = 0, line = 0;
    // The end counts only in the file where the module began, since first_line and last_line must
    // refer to the same file.
    if (module != nullptr && file_line(as, file, line) && file == module->file) module->last_line = line;
}

void facts_macro_begin(Assembler& as, SymbolEntry& macro, int column) {
    // There is no pass test here, so one entry is made per call. The open macro and its block are
    // remembered by index, as both vectors may grow before the definition ends.
    FactsRecordState& r = as.facts_record;
    SourceFacts& f = *r.out;
    const std::uint32_t index = symbol_facts(as, macro);
    FactSymbol& symbol = f.symbols[index];
    symbol.kind = FactSymbolKind::macro;
    FactPlace place = place_on_line(as, column, macro.name_length).place;
    if (symbol.definition.file == FACT_NONE) symbol.definition = place;
    FactMacro definition;
    definition.symbol = index;
    definition.file = place.file;
    definition.first_line = place.line;
    r.open_macro = static_cast<std::uint32_t>(f.macros.size());
    f.macros.push_back(std::move(definition));
    r.open_macro_block = static_cast<std::uint32_t>(f.blocks.size());
    // The last line stays 0 until facts_macro_end fills it in.
    f.blocks.push_back(FactBlock{FactBlock::Kind::macro, place.file, place.line, 0, {}});
    r.open_macro_lines = 0;
    r.open_macro_arguments = 0;
}

void facts_macro_body_line(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    if (r.open_macro == FACT_NONE) return;
    FactMacro& macro = r.out->macros[r.open_macro];
    const SourceState& s = as.source;
    r.open_macro_lines += 1;
    // One line more than kept: the line that ends the definition is stored, then taken back.
    if (macro.head.size() <= MACRO_HEAD_LINES) {
        if (current_depth(as) == 0 && !s.stored_line.empty()) {
            macro.head.push_back(s.stored_line);
        } else {
            // The assembled text starts at index 1 and is used when the definition itself comes
            // from an expansion or no stored text exists.
            macro.head.emplace_back(reinterpret_cast<const char*>(&s.source_line[1]),
                                    static_cast<std::size_t>(s.line_length));
        }
    }
    // The arguments the body inserts (\0 to \9; \\ is a backslash).
    for (int i = 1; i < s.line_length; ++i) {
        // Scans every body line, not just the head. A body using \0 and \3 sets bits 0 and 3,
        // giving 9.
        if (s.source_line[i] != '\\') continue;
        std::uint8_t next = s.source_line[i + 1];
        if (next >= '0' && next <= '9') r.open_macro_arguments |= static_cast<std::uint16_t>(1u << (next - '0'));
        // Skips the character after the backslash, so in \\0 the second backslash does not start
        // an argument.
        i += 1;
    }
}

void facts_macro_end(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    if (r.open_macro == FACT_NONE) return;
    SourceFacts& f = *r.out;
    FactMacro& macro = f.macros[r.open_macro];
    // Up to nine lines, the ending line is the last one in head and is removed: eight body lines
    // plus the end leave eight. With thirteen lines the end was not stored, and the extra ninth
    // line is cut below.
    if (r.open_macro_lines > 0 && r.open_macro_lines <= MACRO_HEAD_LINES + 1 && !macro.head.empty()) {
        macro.head.pop_back();  // the ending line itself
    }
    if (macro.head.size() > MACRO_HEAD_LINES) macro.head.resize(MACRO_HEAD_LINES);
    for (int n = 0; n <= 9; ++n) {
        if (r.open_macro_arguments & (1u << n)) macro.parameters.push_back("\\" + std::to_string(n));
    }
    std::uint32_t file = 0, line = 0;
    // A definition that ends in another file or inside an expansion gets no last line.
    if (file_line(as, file, line) && file == macro.file) {
        macro.last_line = line;
        f.blocks[r.open_macro_block].last_line = line;
    }
    // Makes facts_macro_body_line ignore lines until the next definition begins.
    r.open_macro = FACT_NONE;
    r.open_macro_block = FACT_NONE;
}

void facts_macro_call(Assembler& as, int name_column, int name_length) {
    if (!in_pass_2(as)) return;
    FactsRecordState& r = as.facts_record;
    // The newest frame is not pushed yet: the call line is the current line.
    const std::size_t depth = as.macros.frames.size();
    // Entries are reused from call to call and the vector only grows within a pass, so each field
    // is set anew below.
    if (r.calls.size() <= depth) r.calls.resize(depth + 1);
    FactsCall& call = r.calls[depth];
    call.line.place = as.debug.line;
    call.line.depth = current_depth(as);
    call.line.spans.clear();
    call.line.stored.clear();
    // The spans are copied because the next expanded line clears them, while places in this
    // expansion still need those of the call line. The stored text is kept only when it contains a
    // tab, since otherwise its columns match the assembled ones.
    if (call.line.depth > 0) call.line.spans = r.spans;
    else if (as.source.stored_line.find('\t') != std::string::npos) call.line.stored = as.source.stored_line;
    call.arguments.clear();
    call.place = place_on_line(as, name_column, name_length).place;
}

void facts_macro_argument(Assembler& as, int start, int end) {
    if (!in_pass_2(as)) return;
    FactsRecordState& r = as.facts_record;
    // The call's frame is on the stack by now, so the index is one less than the size, equal to
    // the one facts_macro_call used. With no frames the unsigned result wraps to a huge number and
    // the test below fails.
    const std::size_t depth = as.macros.frames.size() - 1;
    // Arguments must arrive in order, empty ones included, because place_in uses the argument
    // number as the index. end is the column after the last character.
    if (depth < r.calls.size()) r.calls[depth].arguments.push_back(FactsCall::Range{start, end - start});
}

// Spans belong to a single expanded line, so they must be cleared before its first replacement is
// recorded.
void facts_expansion_start(Assembler& as) { as.facts_record.spans.clear(); }

void facts_replacement(Assembler& as, int column, int length, int inserted, int argument) {
    if (!in_pass_2(as)) return;
    std::vector<FactsSpan>& spans = as.facts_record.spans;
    // Replacements must be reported from left to right, as each shift adds to the one before. If
    // \0 becomes R12 the shift is 1; if \1 then becomes A, it is 1 + 1 - 2 = 0.
    int shift = spans.empty() ? 0 : spans.back().shift;
    spans.push_back(FactsSpan{column, inserted, argument, shift + inserted - length});
}

void facts_if(Assembler& as) {
    if (!in_pass_2(as)) return;
    FactsRecordState& r = as.facts_record;
    std::uint32_t file = 0, line = 0;
    if (!file_line(as, file, line)) {
        // A conditional inside an expansion gets no block but still an entry, so that each
        // facts_endif removes the entry of its own facts_if.
        r.open_conditionals.push_back(FACT_NONE);
        return;
    }
    r.open_conditionals.push_back(static_cast<std::uint32_t>(r.out->blocks.size()));
    r.out->blocks.push_back(FactBlock{FactBlock::Kind::conditional, file, line, 0, {}});
}

void facts_else(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    if (!in_pass_2(as) || r.open_conditionals.empty() || r.open_conditionals.back() == FACT_NONE) return;
    FactBlock& block = r.out->blocks[r.open_conditionals.back()];
    std::uint32_t file = 0, line = 0;
    // An else branch inside an expansion or in another file is left out, as the block covers lines
    // of one file.
    if (file_line(as, file, line) && file == block.file) block.else_lines.push_back(line);
}

void facts_endif(Assembler& as) {
    FactsRecordState& r = as.facts_record;
    if (!in_pass_2(as) || r.open_conditionals.empty()) return;
    std::uint32_t index = r.open_conditionals.back();
    // Removed before any further test, so the nesting stays right even for conditionals without a
    // block.
    r.open_conditionals.pop_back();
    if (index == FACT_NONE) return;
    FactBlock& block = r.out->blocks[index];
    std::uint32_t file = 0, line = 0;
    // If the end does not stand on a line of the same file, last_line keeps the 0 set by facts_if.
    if (file_line(as, file, line) && file == block.file) block.last_line = line;
}

}  // namespace tms7
