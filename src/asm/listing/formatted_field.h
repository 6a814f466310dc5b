// The formatted source field of a listing line (option F, LSTFOR): its
// pieces are added as the line is scanned, in pass 2 and only while the line
// is formatted. That test is inline, since the line loop asks it at every
// field of every line.
#pragma once

#include "assembler.h"

namespace tms7 {

// Without a listing (fixed before the first pass) nothing reads the field.
inline bool formatting(const Assembler& as) {
    return as.driver.pass_index == 1 && as.listing.listing_enabled && as.listing.format_this_line;
}

// The pieces, for a line that is formatted: a tab to field n (1 operation,
// 2 operands, 3 comment), the current token, the operand field, the rest of
// the line.
void add_format_tab(Assembler& as, int n);
void add_format_token(Assembler& as);
void add_format_operand(Assembler& as);
void add_format_rest(Assembler& as);

// The operand field begins at the current token: format_copy_operand copies
// the line from there.
inline void mark_operand_start(Assembler& as) {
    as.driver.operand_start = as.token.line_position - as.token.token_length;
}

inline void format_tab(Assembler& as, int n) {
    if (formatting(as)) add_format_tab(as, n);
}
inline void format_copy_token(Assembler& as) {
    if (formatting(as)) add_format_token(as);
}
inline void format_copy_operand(Assembler& as) {
    if (formatting(as)) add_format_operand(as);
}
inline void format_copy_rest(Assembler& as) {
    if (formatting(as)) add_format_rest(as);
}

}  // namespace tms7
