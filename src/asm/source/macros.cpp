// Macro definitions, the macro store and macro calls.
#include "source/macros.h"

#include <cstring>

#include "assembler.h"
#include "common/byte_scan.h"
#include "listing/diagnostics.h"
#include "listing/formatted_field.h"
#include "listing/listing.h"
#include "scanner/scanner.h"
#include "symbols/symbols.h"

namespace tms7 {

// Packs a position into one symbol value, the offset in the upper 16 bits and the block in the
// lower: block 2, offset 5 gives 0x00050002.
std::uint32_t encode_position(MacroPosition p) {
    return (static_cast<std::uint32_t>(p.offset) << 16) | static_cast<std::uint32_t>(p.block);
}

MacroPosition decode_position(std::uint32_t v) {
    return MacroPosition{static_cast<int>(v & 0xFFFFu), static_cast<int>(v >> 16)};
}

namespace {

// Keeps the offset within 0..511: after block 1, offset 511 comes block 2, offset 0. Stepping past
// the last block is not an error here; store_char refuses it once a character is written there.
void advance(MacroPosition& p) {
    if (++p.offset == MACRO_BLOCK_SIZE) {
        p.offset = 0;
        p.block += 1;
    }
}

void retreat(MacroPosition& p, int count) {
    // Blocks count from 1, so the position becomes a character index from 0, is moved, and is
    // split again. Block 2, offset 3 less 10 is 512 + 3 - 10 = 505, which is block 1, offset 505.
    int linear = (p.block - 1) * MACRO_BLOCK_SIZE + p.offset - count;
    if (linear < 0) linear = 0;
    p.block = linear / MACRO_BLOCK_SIZE + 1;
    p.offset = linear % MACRO_BLOCK_SIZE;
}

void store_char(MacroState& m, MacroPosition p, std::uint8_t c) {
    if (p.block > MACRO_BLOCK_LIMIT) throw FatalError("Macro store full: more than 512000 characters of macro bodies");
    // Index 0 stays unused, so the vector needs one entry more than the block number.
    if (static_cast<int>(m.macro_store.size()) <= p.block) m.macro_store.resize(p.block + 1);
    auto& block = m.macro_store[p.block];
    if (!block) {
        block = std::make_unique<std::array<std::uint8_t, MACRO_BLOCK_SIZE>>();
        // Places not yet written read as line ends, so a reader stops there.
        block->fill(END_OF_LINE);
    }
    (*block)[p.offset] = c;
}

// Runs when the first body line is appended. The write position is left alone, because
// begin_macro_definition has already recorded it as the start of the macro.
void initialise_store(MacroState& m) {
    m.macro_store_fresh = false;
    m.frames.assign(1, MacroFrame{});
    m.argument_pool.clear();
    m.macro_store.clear();
}

// The reference points into frames and goes stale when a frame is pushed.
MacroFrame& current_frame(MacroState& m) {
    if (m.frames.empty()) m.frames.assign(1, MacroFrame{});
    return m.frames.back();
}

// The end of the arguments of the current frame: where a new call's start.
int free_argument_position(MacroState& m) {
    MacroFrame& f = current_frame(m);
    const MacroArgument& last = f.arguments[f.argument_count];  // entry argument_count - 1
    return last.start + last.length;
}

// Needs argument_count below MAX_MACRO_ARGUMENTS, which start_macro_call checks, since the new
// slot is entry argument_count + 1 of 11. Arguments lie end to end: where the frame's area starts
// at 20, a first argument of 3 characters becomes {20, 3} and the next one starts at 23.
void store_argument(Assembler& as, MacroFrame& frame, int start, int end) {
    MacroState& m = as.macros;
    MacroArgument& slot = frame.arguments[frame.argument_count + 1];
    int free = frame.arguments[frame.argument_count].start + frame.arguments[frame.argument_count].length;
    int length = end - start;
    if (free + length > ARGUMENT_POOL_LIMIT) {
        throw FatalError("Macro arguments exceed 33792 characters in nested calls");
    }
    // The pool is not cut back when a call ends. A later call takes its start from its caller's
    // frame and writes over the old characters.
    if (static_cast<int>(m.argument_pool.size()) < free + length) m.argument_pool.resize(free + length);
    for (int i = 0; i < length; ++i) m.argument_pool[free + i] = as.source.source_line[start + i];
    slot = MacroArgument{free, length};
    frame.argument_count += 1;
    if (as.facts_record.out) facts_macro_argument(as, start, end);
}

// Relies on line_position standing just behind the current token.
int token_start(const Assembler& as) { return as.token.line_position - as.token.token_length; }

bool ends_argument(std::uint8_t c) { return c == TK_COMMA || c == TK_BLANK || c == TK_EOL; }

// Scans one argument; returns its character range [start, end) in the line.
std::pair<int, int> scan_argument(Assembler& as) {
    TokenState& t = as.token;
    const SourceState& s = as.source;
    auto trimmed_to_line_end = [&](int start) {
        int end = s.line_length + 1;
        while (end > start && s.source_line[end - 1] == ' ') end -= 1;
        return std::pair<int, int>{start, end};
    };
    // Between angle brackets commas and blanks belong to the argument, and the brackets are
    // dropped: <A,B> passes A,B. The argument closes at a ">" that is followed by a comma, a blank
    // or the line end; without one it runs to the end of the line.
    if (t.token_length >= 1 && t.token_text[1] == '<') {
        int start = token_start(as) + 1;
        for (;;) {
            next_token(as);
            if (t.token_class == TK_EOL) return trimmed_to_line_end(start);
            if (t.token_class == TK_GT && t.token_length == 1) {
                int close = token_start(as);
                next_token(as);
                if (ends_argument(t.token_class)) return {start, close};
                if (t.token_class == TK_EOL) return trimmed_to_line_end(start);
            }
        }
    }
    // Two commas in a row give start == end, an empty argument that still takes up its number.
    int start = token_start(as);
    while (!ends_argument(t.token_class)) next_token(as);
    int end = token_start(as);
    while (end > start && s.source_line[end - 1] == ' ') end -= 1;
    return {start, end};
}

}  // namespace

void append_to_macro_store(Assembler& as) {
    MacroState& m = as.macros;
    if (m.macro_store_fresh) initialise_store(m);
    const SourceState& s = as.source;
    if (as.debug.places) note_macro_body_line(as, m.macro_write_position);
    if (as.facts_record.out) facts_macro_body_line(as);
    // Runs one past line_length to store the end marker too, by which next_macro_line finds the
    // end of the line. An empty line therefore takes one place.
    for (int i = 1; i <= s.line_length + 1; ++i) {
        store_char(m, m.macro_write_position, s.source_line[i]);
        advance(m.macro_write_position);
    }
}

void begin_macro_definition(Assembler& as) {
    DriverState& d = as.driver;
    MacroState& m = as.macros;
    // A definition inside an open one closes the open one and does not start a new body. In the
    // first pass read_next_line has already stored this line, and end_macro_definition takes it
    // out again.
    if (d.defining_macro) {
        report_error_unsuppressed(as, 0, ERR_UNMATCHED_MACRO);
        end_macro_definition(as);
        next_token(as);
        return;
    }
    if (as.token.token_class != TK_HASH_NAME) {
        report_error(as, 0, ERR_SYNTAX);
        return;
    }
    if (d.assembling) {
        m.defining_macro_symbol = enter_symbol(as);
        if (d.pass_index == 0) {
            SymbolEntry& macro = symbol_at(as, m.defining_macro_symbol);
            // A second definition is reported but still replaces the position, so later calls get
            // the newer body.
            if (macro.attributes & ATTR_DEFINED) report_error(as, 0, ERR_MULTIPLE_DECL);
            macro.value = encode_position(m.macro_write_position);
            // An empty body until ENDMAC, so that a definition left open never
            // makes a call read on through the store.
            macro.macro_end = macro.value;
            macro.attributes |= ATTR_DEFINED | ATTR_MACRO;
            macro.line = as.pass().line_number;
            if (as.debug.enabled) note_symbol_place(as, macro, token_start(as), DebugSymbolKind::macro);
            if (as.facts_record.out) facts_macro_begin(as, macro, token_start(as));
        }
        // Set in both passes, so that start_macro_call performs no calls from body lines, although
        // only the first pass stores them.
        d.defining_macro = true;
        as.listing.list_this_line = as.listing.list_this_line && as.pass().lstmac > 0;
    }
    next_token(as);
}

void end_macro_definition(Assembler& as) {
    DriverState& d = as.driver;
    MacroState& m = as.macros;
    if (!d.defining_macro) {
        report_error(as, 0, ERR_UNMATCHED_MACRO);
        return;
    }
    if (!d.assembling) return;
    if (d.pass_index == 0) {
        // read_next_line stored the closing line before it was recognised, so its characters and
        // end marker are taken back: 8 places for a line of 7 characters. macro_end is then the
        // place just past the body, and the next definition writes from there.
        retreat(m.macro_write_position, as.source.line_length + 1);
        symbol_at(as, m.defining_macro_symbol).macro_end = encode_position(m.macro_write_position);
        if (as.facts_record.out) facts_macro_end(as);
    }
    d.defining_macro = false;
}

void start_macro_call(Assembler& as) {
    DriverState& d = as.driver;
    MacroState& m = as.macros;
    TokenState& t = as.token;
    int slot = enter_symbol(as);
    // Inside a definition or in text that is not being assembled, the line is still scanned and
    // listed, but no frame is pushed and no argument stored.
    bool perform = !d.defining_macro && d.assembling;
    if (perform) {
        const SymbolEntry& macro = symbol_at(as, slot);
        if ((macro.attributes & (ATTR_MACRO | ATTR_DEFINED)) != (ATTR_MACRO | ATTR_DEFINED)) {
            report_error(as, 0, ERR_INVALID_INSTRUCTION);
            perform = false;
        }
    }
    if (perform) {
        // The base frame is counted too, so 4096 calls can be active and the next one ends the
        // run.
        if (static_cast<int>(m.frames.size()) > MACRO_NESTING_LIMIT) {
            throw FatalError("Macro calls nested deeper than 4096 levels");
        }
        int free = free_argument_position(m);
        MacroFrame frame;
        // Every entry starts empty, so an argument the call leaves out has length 0, and entry 0
        // marks where the frame's area begins.
        frame.arguments.fill(MacroArgument{free, 0});
        frame.macro_symbol = slot;
        // In a call from a macro body the read position is already behind the calling line, so the
        // caller resumes with its next line. For a call from a file return_expanding is false, and
        // reading goes back to the file.
        frame.return_position = m.macro_read_position;
        frame.return_expanding = d.expanding_macro;
        frame.call_column = token_start(as);
        frame.call_file_level = as.pass().file_level;
        frame.call_file_line = as.pass().file_line_number;
        frame.call_line_position = m.line_position;
        if (as.facts_record.out) {
            facts_reference(as, slot, frame.call_column, t.token_length);
            facts_macro_call(as, frame.call_column, t.token_length);
        }
        if (as.debug.enabled && d.pass_index == 1) frame.debug_call = record_macro_call(as, symbol_at(as, slot), frame.call_column);
        m.frames.push_back(frame);
        record_reference(as, slot);
        m.macro_read_position = decode_position(symbol_at(as, slot).value);
    }
    suppress_line_errors(as, true);
    next_token(as);
    format_tab(as, 2);
    if (t.token_class == TK_BLANK) next_token(as);
    if (t.token_class != TK_EOL) {
        mark_operand_start(as);
        for (;;) {
            auto [start, end] = scan_argument(as);
            // Arguments after the tenth are scanned to get along the line, but dropped.
            if (perform && m.frames.back().argument_count < MAX_MACRO_ARGUMENTS) {
                store_argument(as, m.frames.back(), start, end);
            }
            if (t.token_class == TK_COMMA) next_token(as);
            // A blank ends the operands even right after a comma: "A, B" passes only A. A comma at
            // the line end adds no empty argument.
            if (t.token_class == TK_BLANK || t.token_class == TK_EOL) break;
        }
        format_copy_operand(as);
    }
    format_tab(as, 3);
    if (t.token_class == TK_EOL) format_copy_token(as);
    format_copy_rest(as);
    list_line(as);
    // Set last, so the call line is scanned and listed under the caller's value. The next line
    // read then comes from the body.
    if (perform) d.expanding_macro = true;
    suppress_line_errors(as, false);
}

bool next_macro_line(Assembler& as) {
    DriverState& d = as.driver;
    MacroState& m = as.macros;
    MacroFrame& frame = current_frame(m);
    if (m.frames.size() == 1) {  // no call is active
        d.expanding_macro = false;
        return false;
    }
    MacroPosition end = decode_position(symbol_at(as, frame.macro_symbol).macro_end);
    // macro_end is exclusive, so an empty body ends at once. The caller's state is copied back
    // before pop_back destroys the frame.
    if (m.macro_read_position == end) {
        d.expanding_macro = frame.return_expanding;
        m.macro_read_position = frame.return_position;
        m.frames.pop_back();
        return false;
    }
    if (++m.expansion_lines > m.max_expansion_lines) {
        throw FatalError("Macro expansions exceed " + std::to_string(m.max_expansion_lines) +
                         " lines in one pass (line " + std::to_string(as.pass().line_number) + ")");
    }
    SourceState& s = as.source;
    int length = 0;
    MacroPosition p = m.macro_read_position;
    m.line_position = p;
    for (bool more = true; more;) {
        // The rest of the current block, read without a lookup per character.
        const std::uint8_t* block = p.block < static_cast<int>(m.macro_store.size()) && m.macro_store[p.block]
                                        ? m.macro_store[p.block]->data()
                                        : nullptr;
        // Reads up to macro_end if it lies ahead in this block, otherwise to the block's end. A
        // line of 20 characters starting at offset 500 takes 12 from this block and 8 from the
        // next, where the marker at offset 8 leaves the position at offset 9.
        int stop = p.block == end.block && end.offset > p.offset ? end.offset : MACRO_BLOCK_SIZE;
        if (p.offset < stop) {
            if (!block) {
                p.offset += 1;  // an unwritten block reads as end markers
                more = false;
            } else {
                const std::uint8_t* from = block + p.offset;
                auto count = static_cast<std::size_t>(stop - p.offset);
                std::size_t n = byte_scan::find(from, count, END_OF_LINE);
                bool marker = n < count;
                std::size_t room = static_cast<std::size_t>(MAX_LINE_LENGTH - length);
                std::size_t kept = n < room ? n : room;
                std::memcpy(&s.source_line[static_cast<std::size_t>(length) + 1], from, kept);
                length += static_cast<int>(kept);
                // Moves on by n rather than kept, so characters beyond MAX_LINE_LENGTH are skipped
                // and do not turn up as the next line.
                p.offset += static_cast<int>(n);
                if (marker) {
                    p.offset += 1;
                    more = false;
                }
            }
        }
        if (p.offset == MACRO_BLOCK_SIZE) {
            p.offset = 0;
            p.block += 1;
        }
        if (p == end) more = false;
    }
    m.macro_read_position = p;
    s.line_length = length;
    s.source_line[length + 1] = END_OF_LINE;
    expand_macro_line(as);
    return true;
}

}  // namespace tms7
