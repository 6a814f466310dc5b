// The listing: page machinery, listing lines with locations and code bytes,
// the formatted source field, the listing-control directives, cross
// references with the symbol table, the front page and the summaries.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "isa/source_layout.h"
#include "scanner/token.h"

namespace tms7 {

struct Assembler;
struct SymbolEntry;

inline constexpr int LINE_BYTES_LIMIT = 160;

// The two sign-on lines, shown on the console at start and on the front page.
inline constexpr std::string_view SIGN_ON_BANNER = "    Vantrexonics 7000 Assembler V1.80/MD2";
inline constexpr std::string_view SIGN_ON_NOTICE = "    Copyright (c) tms7asm developers";

struct ListingState {
    bool listing_enabled = false;
    bool list_to_console = false;
    bool list_this_line = true;
    bool xref_enabled = false;
    std::int16_t page_length = 44;
    std::int16_t page_line = 44;
    std::int16_t page_number = 1;
    std::array<std::uint8_t, 256> title{};     // [1..255]
    std::array<std::uint8_t, 256> subtitle{};  // [1..255]
    TextBuffer formatted_line{};               // [1..255] and the end marker
    int formatted_length = 0;
    // Whether the line being assembled builds the formatted field (see
    // start_line_for_listing); lines set up otherwise (tests) always do.
    bool format_this_line = true;
    // The line's label (its place and length in the line buffer, 0: none) and
    // whether a colon followed it, for a field begun late.
    int label_start = 0;
    int label_length = 0;
    bool label_colon = false;
    int tab_opcode = static_cast<int>(standard_source_columns.operation);
    int tab_operand = static_cast<int>(standard_source_columns.operands);
    int tab_comment = static_cast<int>(standard_source_columns.comment);
    std::array<std::uint8_t, LINE_BYTES_LIMIT + 1> line_bytes{};  // [1..160]
    std::string options_text;                  // up to 58 characters
    // With --quiet, the banner and summaries wait here until an error shows.
    std::string held_console_text;
    bool console_text_released = false;
};

void list_new_page(Assembler& as);
void list_advance(Assembler& as, int n);
void list_end_line(Assembler& as);
// Writes `text`, `lines` whole lines each ending in a line end, and counts
// them as list_advance(as, 1) after each line would, a page header falling
// between two lines. With a nonzero `line_length` every line is that long,
// else the line ends are looked for.
void list_write_lines(Assembler& as, std::string_view text, std::size_t lines, std::size_t line_length = 0);
void list_line(Assembler& as);
// The formatted field of a line is built only where the listing can show it:
// while the LSTFOR counter is positive, which only a LSTFOR statement changes.
// start_line_for_listing decides at the start of a line; once the statement
// is known, note_statement_for_listing builds the field's beginning (label
// and operation) after all for a LSTFOR statement.
void start_line_for_listing(Assembler& as);
void note_statement_for_listing(Assembler& as, bool lstfor_statement);
// The field's pieces: listing/formatted_field.h.

// Text output to the list file (a no-op while no list file is open).
void list_write(Assembler& as, std::string_view text);
void write_hex_byte(std::string& out, std::uint32_t b);
void write_hex_word(std::string& out, std::uint32_t v);

// Listing-control directives (LSTCOD ... LOCSYM, TITL ..., PAGE, PAGSIZ, LSTXRF).
void listing_counter_directive(Assembler& as);
void title_directive(Assembler& as);
void page_directive(Assembler& as);
void pagsiz_directive(Assembler& as);
void lstxrf_directive(Assembler& as);

// Cross references and the symbol table listing.
void record_reference(Assembler& as, int slot);
void list_symbol_table(Assembler& as);
// Appends the symbol's name, read from the name pool.
void write_symbol_name(std::string& out, const Assembler& as, const SymbolEntry& symbol);

// Front page and summaries.
void list_front_page(Assembler& as);
void list_summary(Assembler& as, bool final);
// Appends v in decimal, blank-filled on the right to 8 characters.
void write_decimal_8(std::string& out, std::uint32_t v);

}  // namespace tms7
