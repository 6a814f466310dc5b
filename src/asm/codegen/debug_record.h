// The debug record of a run (--debug-info): for every module the byte ranges
// each statement emitted with its place, the macro calls, the include files
// and the symbols, written as one module debug file beside the object.
// Nothing is recorded unless the option is given; ranges, calls and
// includes are taken in pass 2 only. Macro bodies are stored in pass 1, so
// the place of each body line is kept when it is stored.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "debug/debug_info.h"
#include "source/macros.h"

namespace tms7 {

struct Assembler;
struct OpenFile;
struct SymbolEntry;

// Where a line stands, in the run's own file numbers (run_files below).
struct DebugLinePlace {
    std::uint32_t file = DEBUG_NO_FILE;
    std::uint32_t line = 0;
    std::int32_t body = -1;  // a line of an expansion: its entry in body_lines
    std::uint32_t call = 0;  // the expansion's call (pass 2)
};

// One line of a macro body as stored: where it starts in the macro store and
// where it came from. `text` is the line as it stood in its file when that
// held a tab (columns count a tab as one), else empty.
struct DebugBodyLine {
    std::uint32_t position = 0;
    std::uint32_t file = DEBUG_NO_FILE;
    std::uint32_t line = 0;
    std::string text;
};

struct DebugRecordState {
    bool enabled = false;    // --debug-info given (set before any file opens)
    // The places of files, lines and macro body lines are kept: for the debug
    // file, the source facts, or a diagnostic sink (set with `enabled`).
    bool places = false;
    bool program = true;     // the current module's header: NAME (or none), not MODULE
    std::string path;        // where the file goes
    ModuleDebugFile record;  // the modules finished so far, and the current one
    // Files of the whole run, each (name, path) once; a module's own
    // numbering of them is module_file.
    std::vector<DebugFile> run_files;
    std::map<std::pair<std::string, std::string>, std::uint32_t> run_file_numbers;
    std::vector<std::uint32_t> module_file;  // by run file: its number in the current module, or DEBUG_NO_FILE
    std::vector<DebugBodyLine> body_lines;   // ascending by position
    DebugLinePlace line;                     // the statement line being assembled (pass 2)
    DebugKind kind = DebugKind::code;        // its bytes: an instruction's or a data directive's
};

// The place of the line the running pass has just read.
DebugLinePlace debug_line_place(const Assembler& as);
// The entry of body_lines for the body line stored at `position`, or -1.
std::int32_t debug_body_line_at(const Assembler& as, MacroPosition position);

// The run-wide number of the file `name` (as written) opened by `path`.
std::uint32_t debug_run_file(Assembler& as, const std::string& name, const std::string& path);
// Notes the file just opened into `file` under the name written for it.
void note_debug_file(Assembler& as, OpenFile& file, const std::string& written_name);

// Pass 2 of a module starts: a new module record with the main source as file 0.
void begin_module_debug(Assembler& as);
// The line just read (either pass): its place is noted for the statement.
void note_debug_line(Assembler& as);
// A line appended to the macro store at `position` (pass 1).
void note_macro_body_line(Assembler& as, MacroPosition position);
// The code bytes of the statement just assembled (pass 2).
void record_statement_bytes(Assembler& as);
// The include file just opened at the current file level (pass 2).
void record_include(Assembler& as);
// A macro call starts (pass 2): the call's number for its frame.
std::uint32_t record_macro_call(Assembler& as, const SymbolEntry& macro, int call_column);
// The symbol is defined (or declared, or a macro) as `kind` by the current
// line, its name at `column` of the line as assembled.
void note_symbol_place(Assembler& as, SymbolEntry& symbol, int column, DebugSymbolKind kind);
// The kind of symbol the label of a statement of this class defines.
DebugSymbolKind label_kind_of_statement(std::uint8_t statement_class);
// The module's name, kind, check word, segments and symbols (pass 2, before
// the check word is written).
void end_module_debug(Assembler& as);
// Once the files are open: the debug file's name, refused as an input from now on.
void start_debug_file(Assembler& as);
// Writes the file; a failure ends the run with a message.
void write_debug_file(Assembler& as);

}  // namespace tms7
