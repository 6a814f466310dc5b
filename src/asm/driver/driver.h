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

// The driver's variables, grouped by how long they live. The driver starts
// each lifetime: it gives a group's fields their start values at the start of
// every line, pass or module as the group says (and the run's start values are
// those below, when the context is made). Apart from these resets each field
// is written by one room only, named beside it; the other rooms read it.

// One record per pass, `pass_states[pass_index]` for the running pass. The
// options set the start values of pass 1's record before the first pass and
// copy them into pass 2's (driver, command line).
struct PassState {
    // Listing-control counters: written by: listing (the LSTxxx, PAGSIZ and
    // LOCSYM directives); lstfor, lstwid, lstpag and locsym start from the options.
    std::int16_t lstcod = 1, lstout = 1, lstcnd = 0, lstfor = 0, lstwid = 0;
    std::int16_t lstmac = 1, lstexp = 1, lstpag = 0, locsym = 0;
    std::int32_t line_number = 0;       // written by: source (line reader); never reset between modules
    std::int32_t file_line_number = 0;  // written by: source
    std::int16_t file_level = 0;        // written by: source (include files)
    std::int16_t if_depth = 0;          // written by: source (conditional assembly)
    std::int16_t if_false_depth = 0;    // written by: source (conditional assembly)
    std::array<std::int32_t, 4> saved_file_line{};  // written by: source (include files)
    // Written by: codegen (object writer, per code byte); cleared at the start
    // of every pass. After the last module the driver puts the total of all
    // modules into pass 2's count for the final summary, which prints this field.
    std::uint32_t code_byte_count = 0;
};

// Lives for the whole run.
struct RunState {
    std::uint8_t pass_index = 1;  // written by: driver (run_pass flips it first, so a module's first pass is 0)
    std::array<PassState, 2> pass_states{};
    bool assembling = true;  // written by: source (conditional assembly; never reset by the driver)
    // Every statement line of the run, macro expansion lines included, gets the
    // next serial number; pass_start_serial is the first of the running pass.
    std::uint64_t statement_serial = 0;   // written by: driver
    std::uint64_t pass_start_serial = 0;  // written by: driver
    std::int32_t total_error_count = 0;   // written by: driver (adds each module's count)
    std::int32_t module_count = 0;        // written by: driver
    std::uint32_t total_byte_count = 0;   // written by: driver
    SymbolEntry* default_module_symbol = nullptr;  // written by: keywords (initialise_tables)
    std::array<int, 6> date_time{};  // written by: driver; seconds, minutes, hours, day, month, year
};

// Lives for one module (both passes); the driver resets it before pass 1.
struct ModuleState {
    // Written by: diagnostics (report_error counts). After the last module the
    // driver puts the total into it for the final summary, which prints this field.
    std::int32_t module_error_count = 0;
    // Written by: directives (NAME, MODULE); default_module_symbol at the start of a module.
    SymbolEntry* module_name_symbol = nullptr;
};

// Lives for one pass; run_pass resets it at the start of the pass.
struct CurrentPassState {
    bool module_ended = false;           // written by: directives (ENDMOD)
    bool source_ended = false;           // written by: source (end_source; END calls it)
    bool defining_macro = false;         // written by: source (macros)
    bool expanding_macro = false;        // written by: source (macros)
    bool entry_address_given = false;    // written by: directives (END, ENDMOD)
    bool module_header_allowed = true;   // written by: codegen (write_module_header)
    std::uint16_t segment_counter = 0;   // written by: directives (segments, through next_module_number)
    std::uint16_t external_counter = 0;  // written by: directives (EXTERN, through next_module_number)
    std::int16_t macro_unique_counter = 0;  // written by: source (macro expansion)
    std::int16_t macro_stack_depth = 0;     // written by: source (macro expansion)
};

// Lives for one statement line. The first five are reset at the start of
// every line; the last four are set by each statement that needs them and
// keep their values until the next one.
struct StatementState {
    // Written by: diagnostics (report_error sets it; suppress_line_errors).
    bool line_error_reported = false;
    bool report_value_errors = false;  // written by: driver
    // Written by: driver, and by EQU, SET and DEFINE (directives), which clear
    // it when the value is not known yet. The driver cannot see that, so the
    // directive keeps this write.
    bool define_label = false;
    bool hide_location = true;       // written by: driver
    bool label_redefinable = false;  // written by: directives (SET)
    int label_symbol = 0;            // written by: driver
    int keyword_index = 0;           // written by: driver
    std::uint8_t statement_class = 0;  // written by: driver
    int operand_start = 1;           // written by: listing (mark_operand_start, called by the driver and a macro call)
    int operation_start = 1;         // written by: driver (the operation's column, for --debug-info)
};

// All of the driver's variables, reached by their own names (`driver.pass_index`).
struct DriverState : RunState, ModuleState, CurrentPassState, StatementState {};

// Runs the whole program: banner, files, modules, totals. Returns the exit code.
// `max_expansion_lines` bounds the lines macro expansions deliver in one pass.
int run_assembler(Platform& platform, std::uint64_t max_expansion_lines = DEFAULT_MAX_EXPANSION_LINES);

void run_pass(Assembler& as);
void setup_files(Assembler& as);

}  // namespace tms7
