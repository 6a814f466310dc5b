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
#include "keywords/keywords.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "symbols/symbols.h"

namespace tms7 {

using listing_text::append_repeat;
using listing_text::append_right;
using listing_text::put_blanks;
using listing_text::put_hex_byte;
using listing_text::put_number;
using listing_text::put_text;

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

// An entry is put together in a buffer with room for it (see entry_room),
// by the writers of listing_text.h and the ones below: each stores its field
// and returns the position after it.

// A referencing line right-aligned in its 6 columns.
char* put_reference(char* out, std::int32_t line) {
    if (line < 0 || line > 999999) return put_number(out, line, 6);
    auto rest = static_cast<std::uint32_t>(line);
    int i = 6;
    std::memset(out, ' ', 6);
    do {
        out[--i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    return out + 6;
}

constexpr std::size_t REFERENCE_ROOM = 11;  // a line number of any size

// The 8-column type field of a fixed symbol: kind, index, public, define and
// segment-type letters, then blanks.
char* put_type_field(char* out, const SymbolEntry& e) {
    static constexpr std::array<char, 4> kind_letters = {'A', 'R', 'X', 'S'};
    char* start = out;
    out = put_blanks(out, 2);
    *out++ = e.kind < kind_letters.size() ? kind_letters[e.kind] : '?';
    if (e.kind != absolute) out = put_hex_byte(out, e.attributes & ATTR_INDEX);
    if (e.attributes & ATTR_PUBLIC) *out++ = 'E';
    if (e.attributes & ATTR_DEFINE) *out++ = '#';
    if (e.kind == segment) {
        static constexpr std::array<char, 4> segment_letters = {'R', 'S', 'C', '?'};
        *out++ = segment_letters[(e.attributes & ATTR_SEGMENT_TYPE) >> 12];
    }
    return put_blanks(out, 8 - static_cast<std::size_t>(out - start));
}

// Columns 13 to 32 of an entry: value, type and defining line, by the
// symbol's shape.
char* put_definition_fields(char* out, const SymbolEntry& e) {
    if (e.attributes & ATTR_MACRO) {
        out = put_number(out, e.line, 17);
        return put_blanks(out, 3);
    }
    if ((e.attributes & ATTR_DEFINED) == 0) return put_text(out, "????  U             ");
    out = put_hex_byte(out, e.value >> 8);
    out = put_hex_byte(out, e.value);
    out = (e.attributes & ATTR_FIXED) ? put_type_field(out, e) : put_text(out, "  V     ");
    out = put_number(out, e.line, 5);
    return put_blanks(out, 3);
}

// Room for an entry's beginning (name and definition fields, at most 32
// columns besides the name), its references up to the last kept line (the
// rest of them: at most 13 when none are kept, else at most 6), its line
// ends and the blank line after it.
std::size_t entry_room(const SymbolEntry& e) {
    return static_cast<std::size_t>(e.name_length) + 64 + 2 * REFERENCES_PER_LINE * REFERENCE_ROOM +
           2 * (REFERENCE_INDENT + 1) + 2;
}

// The name, on a line of its own when long, and the definition fields.
char* put_entry_beginning(char* out, const Assembler& as, const SymbolEntry& e) {
    out = put_blanks(out, 2);
    for (int i = 0; i < e.name_length; ++i) *out++ = static_cast<char>(pool_char(as, e.name_start + i));
    if (e.name_length >= LONG_NAME) {
        *out++ = '\n';
        out = put_blanks(out, 12);
    } else {
        out = put_blanks(out, static_cast<std::size_t>(10 - e.name_length));
    }
    return put_definition_fields(out, e);
}

// References [first, last) of the entry, a new line after every seventh of
// the list; then the entry's line end and the blank line after the entry.
char* put_references_to_end(char* out, const SymbolEntry& e, std::size_t first, std::size_t last) {
    for (std::size_t i = first; i < last; ++i) {
        if (i > first && i % REFERENCES_PER_LINE == 0) {
            *out++ = '\n';
            out = put_blanks(out, REFERENCE_INDENT);
        }
        out = put_reference(out, e.references[i]);
    }
    *out++ = '\n';
    *out++ = '\n';
    return out;
}

// Whether the kept text ends in the field of the last reference it holds:
// it does unless the references were replaced instead of appended to.
bool reference_text_fits(const SymbolEntry& e) {
    std::size_t count = e.reference_text_count;
    if (count == 0) return true;
    if (count > e.references.size() || count % REFERENCES_PER_LINE != 0) return false;
    char field[REFERENCE_ROOM];
    auto size = static_cast<std::size_t>(put_reference(field, e.references[count - 1]) - field);
    const std::string& text = e.reference_text;
    return text.size() > size && text.compare(text.size() - 1 - size, size, field, size) == 0;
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
        char line[REFERENCE_INDENT + REFERENCES_PER_LINE * REFERENCE_ROOM + 1];
        char* out = count > 0 ? put_blanks(line, REFERENCE_INDENT) : line;
        for (std::size_t i = 0; i < REFERENCES_PER_LINE; ++i) out = put_reference(out, e.references[count + i]);
        *out++ = '\n';
        text.append(line, static_cast<std::size_t>(out - line));
    }
    e.reference_text_count = static_cast<std::uint32_t>(count);
    return text;
}

// Writes [start, end), the entry's text from its beginning, `lines` lines
// on the page; a long name's line end is none of them.
void list_entry_beginning(Assembler& as, const SymbolEntry& e, const char* start, const char* end,
                          std::size_t lines) {
    if (e.name_length >= LONG_NAME) {
        std::size_t name_line = static_cast<std::size_t>(e.name_length) + 3;  // 2 blanks, the name, the line end
        list_write(as, std::string_view(start, name_line));
        start += name_line;
    }
    list_write_lines(as, std::string_view(start, static_cast<std::size_t>(end - start)), lines);
}

// One entry and the blank line after it; `room` is reused from entry to
// entry. Where there are many references, their whole lines are kept with
// the symbol, and those after the first go out in one piece.
void list_symbol_entry(Assembler& as, SymbolEntry& e, std::string& room) {
    std::size_t needed = entry_room(e);
    if (room.size() < needed) room.resize(needed);
    char* start = room.data();
    char* out = put_entry_beginning(start, as, e);
    std::size_t count = e.references.size();
    std::size_t lines = count / REFERENCES_PER_LINE;
    if (lines < KEPT_FROM_LINES) {
        out = put_references_to_end(out, e, 0, count);
        // The lines of references (at least one) and the blank line.
        std::size_t lines_shown = count == 0 ? 1 : (count + REFERENCES_PER_LINE - 1) / REFERENCES_PER_LINE;
        list_entry_beginning(as, e, start, out, lines_shown + 1);
        return;
    }
    const std::string& text = reference_lines(e);
    std::size_t first_end = text.find('\n') + 1;
    out = put_text(out, std::string_view(text).substr(0, first_end));
    list_entry_beginning(as, e, start, out, 1);
    std::string_view rest(text);
    rest.remove_prefix(first_end);
    bool same_length = rest.size() == (lines - 1) * REFERENCE_LINE;
    list_write_lines(as, rest, lines - 1, same_length ? REFERENCE_LINE : 0);
    // The last part of the references, or only the blank line after them.
    std::size_t last_part = count % REFERENCES_PER_LINE;
    out = last_part > 0 ? put_blanks(start, REFERENCE_INDENT) : start;
    out = put_references_to_end(out, e, count - last_part, count);
    if (last_part == 0) {
        list_write_lines(as, "\n", 1);
    } else {
        list_write_lines(as, std::string_view(start, static_cast<std::size_t>(out - start)), 2);
    }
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

void list_section(Assembler& as, const Section& section, const std::vector<SymbolEntry*>& sorted, std::string& room) {
    list_end_line(as);
    list_advance(as, 2);
    std::string out;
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
        if (shown && section.belongs(*e)) list_symbol_entry(as, *e, room);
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
    if (references.empty()) {
        // Room for a few at once: most symbols are used on a few lines.
        references.reserve(4);
    } else if (references.back() == line) {
        return;
    }
    references.push_back(line);
}

void list_symbol_table(Assembler& as) {
    list_new_page(as);
    std::vector<SymbolEntry*> sorted = sorted_symbols(as);
    list_table_heading(as);
    std::string room;
    for (const Section& section : sections) list_section(as, section, sorted, room);
}

}  // namespace tms7
