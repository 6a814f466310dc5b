// The listing: page machinery, listing lines with locations and code bytes,
// the formatted source field and the listing-control directives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "scanner/token.h"

namespace tms7 {

struct Assembler;

inline constexpr int LINE_BYTES_LIMIT = 160;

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
    int tab_opcode = 10, tab_operand = 18, tab_comment = 36;
    std::array<std::uint8_t, LINE_BYTES_LIMIT + 1> line_bytes{};  // [1..160]
    std::string options_text;                  // up to 58 characters
};

void list_new_page(Assembler& as);
void list_advance(Assembler& as, int n);
void list_end_line(Assembler& as);
void list_line(Assembler& as);
void format_tab(Assembler& as, int n);
void format_copy_token(Assembler& as);
void format_copy_operand(Assembler& as);
void format_copy_rest(Assembler& as);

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

// Front page and summaries.
void list_front_page(Assembler& as);
void list_summary(Assembler& as, bool final);

}  // namespace tms7
