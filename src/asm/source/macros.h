// Macros: definitions stored in the macro store, calls with up to ten
// arguments, and the expansion of every body line's backslash directives.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tms7 {

struct Assembler;

inline constexpr int MACRO_BLOCK_SIZE = 512;
inline constexpr int MACRO_BLOCK_LIMIT = 1000;
inline constexpr int ARGUMENT_POOL_LIMIT = 33 * 1024;
inline constexpr int MACRO_STACK_SIZE = 100;
inline constexpr int MAX_MACRO_ARGUMENTS = 10;
// Nested calls deeper than this end the run (a macro calling itself without end).
inline constexpr int MACRO_NESTING_LIMIT = 4096;
// Macro expansions delivering more lines than this in one pass end the run (a
// macro that calls itself twice per level stays within the nesting limit and
// would otherwise run for ages). Far beyond any real program.
inline constexpr std::uint64_t DEFAULT_MAX_EXPANSION_LINES = 1000000;

// A place in the macro store: block 1..1000, offset 0..511.
struct MacroPosition {
    int block = 1;
    int offset = 0;
    bool operator==(const MacroPosition&) const = default;
};

struct MacroArgument {
    int start = 0;
    int length = 0;
};

struct MacroFrame {
    int macro_symbol = 0;
    MacroPosition return_position;
    bool return_expanding = false;
    // The place of the call: its macro name's column, and the file level and
    // line within the file of the calling line (for --gnu-errors).
    int call_column = 1;
    int call_file_level = 0;
    int call_file_line = 0;
    int argument_count = 0;
    std::array<MacroArgument, 11> arguments{};  // [0] is entry -1, [i + 1] argument i
    std::uint32_t debug_call = 0;  // the call's number in the module's debug record (0: none)
    // Where the call line starts in the macro store, when it is a line of the
    // caller's expansion: the caller's body line being expanded.
    MacroPosition call_line_position;
};

struct MacroState {
    std::vector<std::unique_ptr<std::array<std::uint8_t, MACRO_BLOCK_SIZE>>> macro_store;  // [1..1000]
    MacroPosition macro_write_position;
    MacroPosition macro_read_position;
    MacroPosition line_position;  // where the body line last delivered starts
    bool macro_store_fresh = true;
    std::vector<MacroFrame> frames;  // frames[0] is the base frame; back() is the current call
    std::vector<std::uint8_t> argument_pool;
    std::array<std::int16_t, MACRO_STACK_SIZE> macro_stack{};
    int defining_macro_symbol = 0;
    std::uint64_t max_expansion_lines = DEFAULT_MAX_EXPANSION_LINES;
    std::uint64_t expansion_lines = 0;  // delivered in the running pass
};

// Symbol values hold store positions as (offset, block) words.
std::uint32_t encode_position(MacroPosition p);
MacroPosition decode_position(std::uint32_t v);

void begin_macro_definition(Assembler& as);
void end_macro_definition(Assembler& as);
void append_to_macro_store(Assembler& as);
void start_macro_call(Assembler& as);
// Delivers the next expanded line into source_line; false when the current
// call ended and nothing was obtained.
bool next_macro_line(Assembler& as);
void expand_macro_line(Assembler& as);

// The length of the backslash directive at text[p] (a backslash) of a macro
// body line as expansion reads it: 2, more for \L with its digits and the
// "." after them; 0 when no directive follows (also for a backslash in the
// line's last place, which expansion never examines).
std::size_t macro_directive_length(std::string_view text, std::size_t p);

}  // namespace tms7
