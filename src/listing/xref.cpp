// Cross references and the symbol table listing: the lines that use each
// symbol, recorded in pass 2, and the table of a module's symbols sorted by
// name in five sections.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "assembler.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "symbols/symbols.h"

namespace tms7 {

using listing_text::append_number;
using listing_text::append_repeat;
using listing_text::append_right;

namespace {

constexpr std::size_t REFERENCES_PER_LINE = 7;
constexpr int LONG_NAME = 9;
// A reference line after the first: 32 blanks, seven fields of six columns
// (a line number of more digits takes more) and the line end.
constexpr std::size_t REFERENCE_INDENT = 32;
constexpr std::size_t FIRST_LINE_REFERENCES = REFERENCES_PER_LINE * 6 + 1;
constexpr std::size_t REFERENCE_LINE = REFERENCE_INDENT + FIRST_LINE_REFERENCES;
// Entries of fewer whole reference lines are formatted afresh each time:
// keeping their text would cost more than it saves.
constexpr std::size_t KEPT_FROM_LINES = 2;

struct Section {
    std::string_view title;
    std::string_view underline;
    bool (*belongs)(const SymbolEntry&);
};

bool is_value_kind(const SymbolEntry& e) { return e.kind == absolute || e.kind == relocatable; }

constexpr std::array<Section, 5> sections = {{
    {"Segment Definitions", "===================", [](const SymbolEntry& e) { return e.kind == segment; }},
    {"External Symbols", "================", [](const SymbolEntry& e) { return e.kind == external; }},
    {"Public Symbols", "==============",
     [](const SymbolEntry& e) { return is_value_kind(e) && (e.attributes & ATTR_PUBLIC) != 0; }},
    {"Local Symbols", "=============",
     [](const SymbolEntry& e) { return is_value_kind(e) && (e.attributes & (ATTR_PUBLIC | ATTR_MACRO)) == 0; }},
    {"Macro Definitions", "=================",
     [](const SymbolEntry& e) { return is_value_kind(e) && (e.attributes & ATTR_MACRO) != 0; }},
}};

// The table's entries sorted by name: names compare as unsigned bytes, a
// name that is a prefix of another first. The slots themselves are left as
// they are, so the table stays a valid hash table for a following module.
std::vector<SymbolEntry*> sorted_symbols(const Assembler& as) {
    // Each name is read from the pool once; most compare by their first eight
    // characters alone, held in a word (the first character highest, zeros
    // after a shorter name's end, which sorts it first).
    struct Key {
        std::uint64_t head;
        std::size_t start;  // in `names`
        std::size_t length;
        SymbolEntry* entry;
    };
    std::string names;
    std::vector<Key> keys;
    for (const auto& slot : as.symbols.symbol_table) {
        if (!slot) continue;
        std::size_t start = names.size();
        write_symbol_name(names, as, *slot);
        std::size_t length = names.size() - start;
        std::uint64_t head = 0;
        for (std::size_t i = 0; i < 8; ++i) {
            std::uint8_t c = i < length ? static_cast<std::uint8_t>(names[start + i]) : 0;
            head = head << 8 | c;
        }
        keys.push_back({head, start, length, slot.get()});
    }
    auto before = [&names](const Key& a, const Key& b) {
        if (a.head != b.head) return a.head < b.head;
        std::size_t common = a.length < b.length ? a.length : b.length;
        int order = std::memcmp(names.data() + a.start, names.data() + b.start, common);
        return order != 0 ? order < 0 : a.length < b.length;
    };
    std::sort(keys.begin(), keys.end(), before);
    std::vector<SymbolEntry*> sorted;
    sorted.reserve(keys.size());
    for (const Key& key : keys) sorted.push_back(key.entry);
    return sorted;
}

// The 8-column type field of a fixed symbol: kind, index, public, define and
// segment-type letters, then blanks.
void append_type_field(const SymbolEntry& e, std::string& out) {
    static constexpr std::array<char, 4> kind_letters = {'A', 'R', 'X', 'S'};
    out += "  ";
    out += e.kind < kind_letters.size() ? kind_letters[e.kind] : '?';
    int blanks = 5;
    if (e.kind != absolute) {
        write_hex_byte(out, e.attributes & ATTR_INDEX);
        blanks = 3;
    }
    if (e.attributes & ATTR_PUBLIC) {
        out += 'E';
        blanks -= 1;
    }
    if (e.attributes & ATTR_DEFINE) {
        out += '#';
        blanks -= 1;
    }
    if (e.kind == segment) {
        static constexpr std::array<char, 4> segment_letters = {'R', 'S', 'C', '?'};
        out += segment_letters[(e.attributes & ATTR_SEGMENT_TYPE) >> 12];
        blanks -= 1;
    }
    append_repeat(out, ' ', blanks);
}

// Columns 13 to 32 of an entry: value, type and defining line, by the
// symbol's shape.
void append_definition_fields(const SymbolEntry& e, std::string& out) {
    if (e.attributes & ATTR_MACRO) {
        append_number(out, e.line, 17);
        out += "   ";
    } else if ((e.attributes & ATTR_DEFINED) == 0) {
        out += "????  U             ";
    } else {
        write_hex_word(out, e.value);
        if (e.attributes & ATTR_FIXED) {
            append_type_field(e, out);
        } else {
            out += "  V     ";
        }
        append_number(out, e.line, 5);
        out += "   ";
    }
}

// A referencing line right-aligned in its 6 columns. A macro used in every
// module gathers millions of references, so this is the table's inner loop.
void append_reference(std::string& out, std::int32_t line) {
    if (line < 0 || line > 999999) {
        append_number(out, line, 6);
        return;
    }
    char field[6] = {' ', ' ', ' ', ' ', ' ', ' '};
    auto rest = static_cast<std::uint32_t>(line);
    int i = 6;
    do {
        field[--i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    out.append(field, sizeof field);
}

// Whether the kept text ends in the field of the last reference it holds:
// it does unless the references were replaced instead of appended to.
bool reference_text_fits(const SymbolEntry& e) {
    std::size_t count = e.reference_text_count;
    if (count == 0) return true;
    if (count > e.references.size() || count % REFERENCES_PER_LINE != 0) return false;
    std::string field;
    append_reference(field, e.references[count - 1]);
    const std::string& text = e.reference_text;
    return text.size() > field.size() && text.compare(text.size() - 1 - field.size(), field.size(), field) == 0;
}

// The text of the symbol's whole lines of seven references, as the entry
// shows them (the first line without its indent): the kept text with the
// lines of references added since it was made.
const std::string& reference_lines(SymbolEntry& e) {
    std::size_t whole = e.references.size() / REFERENCES_PER_LINE * REFERENCES_PER_LINE;
    std::string& text = e.reference_text;
    if (!reference_text_fits(e)) {
        text.clear();
        e.reference_text_count = 0;
    }
    std::size_t count = e.reference_text_count;
    for (; count < whole; count += REFERENCES_PER_LINE) {
        if (count > 0) append_repeat(text, ' ', REFERENCE_INDENT);
        for (std::size_t i = 0; i < REFERENCES_PER_LINE; ++i) append_reference(text, e.references[count + i]);
        text += '\n';
    }
    e.reference_text_count = static_cast<std::uint32_t>(count);
    return text;
}

// `out` holds the entry's beginning: with its whole lines of references
// kept, they go out in one piece between the first line and the last part.
void list_kept_references(Assembler& as, SymbolEntry& e, std::string& out) {
    const std::string& text = reference_lines(e);
    std::size_t count = e.references.size();
    std::size_t lines = count / REFERENCES_PER_LINE;
    std::size_t first_end = text.find('\n') + 1;
    out.append(text, 0, first_end);
    list_write(as, out);
    list_advance(as, 1);
    std::string_view rest(text);
    rest.remove_prefix(first_end);
    bool same_length = rest.size() == (lines - 1) * REFERENCE_LINE;
    list_write_lines(as, rest, lines - 1, same_length ? REFERENCE_LINE : 0);
    if (count % REFERENCES_PER_LINE != 0) {
        out.assign(REFERENCE_INDENT, ' ');
        for (std::size_t i = lines * REFERENCES_PER_LINE; i < count; ++i) append_reference(out, e.references[i]);
        out += '\n';
        list_write(as, out);
        list_advance(as, 1);
    }
}

// One entry; `out` is room for its lines, reused from entry to entry.
void list_symbol_entry(Assembler& as, SymbolEntry& e, std::string& out) {
    out.assign(2, ' ');
    write_symbol_name(out, as, e);
    if (e.name_length >= LONG_NAME) {
        out += '\n';
        append_repeat(out, ' ', 12);
    } else {
        append_repeat(out, ' ', 10 - e.name_length);
    }
    append_definition_fields(e, out);
    std::size_t count = e.references.size();
    if (count / REFERENCES_PER_LINE >= KEPT_FROM_LINES) {
        list_kept_references(as, e, out);
        list_end_line(as);
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        append_reference(out, e.references[i]);
        if ((i + 1) % REFERENCES_PER_LINE == 0 && i + 1 < count) {
            out += '\n';
            list_write(as, out);
            list_advance(as, 1);
            out.assign(32, ' ');
        }
    }
    out += '\n';
    list_write(as, out);
    list_advance(as, 1);
    list_end_line(as);
}

void list_table_heading(Assembler& as) {
    std::string out;
    append_right(out, "Symbol and Cross Reference Table", 50);
    out += '\n';
    append_right(out, "================================", 50);
    out += "\n\n  Symbol    Value";
    append_right(out, "Type  Defline   Refline", 24);
    out += '\n';
    list_write(as, out);
    list_advance(as, 4);
}

void list_section(Assembler& as, const Section& section, const std::vector<SymbolEntry*>& sorted, std::string& out) {
    list_end_line(as);
    list_advance(as, 2);
    out.clear();
    append_repeat(out, ' ', 24);
    out += section.title;
    out += '\n';
    append_repeat(out, ' ', 24);
    out += section.underline;
    out += '\n';
    list_write(as, out);
    list_end_line(as);
    for (SymbolEntry* e : sorted) {
        bool shown = (e->attributes & ATTR_DEFINED) != 0 || !e->references.empty();
        if (shown && section.belongs(*e)) list_symbol_entry(as, *e, out);
    }
}

}  // namespace

void write_symbol_name(std::string& out, const Assembler& as, const SymbolEntry& symbol) {
    for (int i = 0; i < symbol.name_length; ++i) out += static_cast<char>(pool_char(as, symbol.name_start + i));
}

void record_reference(Assembler& as, int slot) {
    const DriverState& d = as.driver;
    if (!d.assembling || !as.listing.xref_enabled || d.pass_index != 1) return;
    if (slot < 0 || slot >= SYMBOL_SLOTS || !as.symbols.symbol_table[slot]) return;
    std::vector<std::int32_t>& references = as.symbols.symbol_table[slot]->references;
    std::int32_t line = as.pass().line_number;
    // Lines only grow within a pass, so a line already recorded is the last one.
    if (references.empty() || references.back() != line) references.push_back(line);
}

void list_symbol_table(Assembler& as) {
    list_new_page(as);
    std::vector<SymbolEntry*> sorted = sorted_symbols(as);
    list_table_heading(as);
    std::string out;
    for (const Section& section : sections) list_section(as, section, sorted, out);
}

}  // namespace tms7
