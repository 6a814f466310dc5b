// The main sequence, the pair of passes per module and the line loop; the
// command line, prompts and options.
#pragma once

#include <array>
#include <cstdint>

#include "platform/platform.h"
#include "source/macros.h"

namespace tms7 {

struct Assembler;
struct SymbolEntry;

struct PassState {
    std::int16_t lstcod = 1, lstout = 1, lstcnd = 0, lstfor = 0, lstwid = 0;
    std::int16_t lstmac = 1, lstexp = 1, lstpag = 0, locsym = 0;
    std::int32_t line_number = 0;
    std::int32_t file_line_number = 0;
    std::int16_t file_level = 0;
    std::int16_t if_depth = 0;
    std::int16_t if_false_depth = 0;
    std::array<std::int32_t, 4> saved_file_line{};
    std::uint32_t code_byte_count = 0;
};

struct DriverState {
    std::uint8_t pass_index = 1;
    std::array<PassState, 2> pass_states{};
    bool module_ended = false;
    bool source_ended = false;
    bool assembling = true;
    bool defining_macro = false;
    bool expanding_macro = false;
    bool line_error_reported = false;
    bool report_value_errors = false;
    bool define_label = false;
    bool hide_location = true;
    bool label_redefinable = false;
    bool entry_address_given = false;
    bool module_header_allowed = true;
    int label_symbol = 0;
    int keyword_index = 0;
    std::uint8_t statement_class = 0;
    int operand_start = 1;
    std::uint16_t segment_counter = 0;
    std::uint16_t external_counter = 0;
    std::int16_t macro_unique_counter = 0;
    std::int16_t macro_stack_depth = 0;
    // Every statement line of the run, macro expansion lines included, gets the
    // next serial number; pass_start_serial is the first of the running pass.
    std::uint64_t statement_serial = 0;
    std::uint64_t pass_start_serial = 0;
    std::int32_t module_error_count = 0;
    std::int32_t total_error_count = 0;
    std::int32_t module_count = 0;
    std::uint32_t total_byte_count = 0;
    SymbolEntry* default_module_symbol = nullptr;
    SymbolEntry* module_name_symbol = nullptr;
    std::array<int, 6> date_time{};  // seconds, minutes, hours, day, month, year
};

// Runs the whole program: banner, files, modules, totals. Returns the exit code.
// `max_expansion_lines` bounds the lines macro expansions deliver in one pass.
int run_assembler(Platform& platform, std::uint64_t max_expansion_lines = DEFAULT_MAX_EXPANSION_LINES);

void run_pass(Assembler& as);
void setup_files(Assembler& as);

}  // namespace tms7
