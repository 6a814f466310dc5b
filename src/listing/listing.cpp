// Stub: replaced by the listing.
#include "listing/listing.h"
#include "assembler.h"
namespace tms7 {
void list_new_page(Assembler&) {}
void list_advance(Assembler&, int) {}
// Goes straight to list_write and does not count the line through list_advance.
void list_end_line(Assembler& as) { list_write(as, "\n"); }
void list_line(Assembler&) {}
void format_tab(Assembler&, int) {}
void format_copy_token(Assembler&) {}
void format_copy_operand(Assembler&) {}
void format_copy_rest(Assembler&) {}
void list_write(Assembler& as, std::string_view text) { if (as.source.list_file.output) as.source.list_file.output->write(text); }
// Each digit is masked to four bits, so higher bits of the argument are ignored: 0x1F2 appends
// "F2".
void write_hex_byte(std::string& out, std::uint32_t b) { out += "0123456789ABCDEF"[(b >> 4) & 15]; out += "0123456789ABCDEF"[b & 15]; }
// High byte first: 0x1F00 appends "1F", then "00". Bits above the low sixteen are dropped by the
// masks in write_hex_byte.
void write_hex_word(std::string& out, std::uint32_t v) { write_hex_byte(out, v >> 8); write_hex_byte(out, v); }
void listing_counter_directive(Assembler&) {}
void title_directive(Assembler&) {}
void page_directive(Assembler&) {}
void pagsiz_directive(Assembler&) {}
void lstxrf_directive(Assembler&) {}
void record_reference(Assembler&, int) {}
void list_symbol_table(Assembler&) {}
void list_front_page(Assembler&) {}
void list_summary(Assembler&, bool) {}
}  // namespace tms7
