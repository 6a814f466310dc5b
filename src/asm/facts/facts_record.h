// The recorder of a run's source facts (Platform::facts, see source_facts.h).
// The rooms that learn something call these hooks behind one test of
// FactsRecordState::out, so a run without facts pays that test alone. Places
// come from the line places the debug record keeps (codegen/debug_record.h):
// the run's file numbers are the facts' file indexes, and a line of a macro
// expansion is placed at its body line. Everything but the files and the
// macro definitions (stored in pass 1 only) is taken in pass 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codegen/debug_record.h"
#include "facts/source_facts.h"

namespace tms7 {

struct Assembler;
struct OpenFile;
struct SymbolEntry;

// A piece of an expanded macro line that a backslash directive put there:
// columns [start, start + length) of the line as expanded. `argument` is the
// argument inserted (0 to 9), -1 for any other replacement. `shift` is how
// far the text after the piece stands from where it stood in the body line.
struct FactsSpan {
    int start = 0;
    int length = 0;
    int argument = -1;
    int shift = 0;
};

// A line as assembled, enough to place any of its columns: a file line by its
// text as stored, an expansion line by its body line and the pieces its
// directives inserted. `depth` is the macro frame whose body it is (0: a file line).
struct FactsLine {
    DebugLinePlace place;
    std::string stored;  // the file line as it stood (tabs kept); empty when it had none
    std::vector<FactsSpan> spans;
    std::size_t depth = 0;
};

// A macro call as the facts see it: the line it stood on, the place of the
// macro's name there, and where on that line each argument stands.
struct FactsCall {
    FactsLine line;
    FactPlace place;
    struct Range {
        int start = 0;
        int length = 0;
    };
    std::vector<Range> arguments;
};

struct FactsRecordState {
    SourceFacts* out = nullptr;           // Platform::facts; null: nothing is recorded
    std::uint32_t module = FACT_NONE;     // the module being assembled
    std::vector<FactsSpan> spans;         // of the expansion line being assembled (pass 2)
    std::vector<FactsCall> calls;         // by macro frame: the active calls (pass 2)
    std::vector<std::uint32_t> open_conditionals;  // blocks of the IFs not yet ended (pass 2)
    std::uint32_t open_macro = FACT_NONE;          // the macro being defined (pass 1)
    std::uint32_t open_macro_block = FACT_NONE;
    std::uint32_t open_macro_lines = 0;            // body lines stored so far
    std::uint16_t open_macro_arguments = 0;        // the arguments its body inserts, a bit each
};

// The run starts: the facts are cleared and their recording switched on or off.
void facts_start_run(Assembler& as);
// The run file `number` was just numbered (debug_run_file).
void facts_file_numbered(Assembler& as, std::uint32_t number, const std::string& name, const std::string& path);
// An include line (either pass): its name at `column` of the line as read,
// and the file opened into the current file level, or none when `opened` is false.
void facts_include(Assembler& as, int column, int length, bool opened);
// A pass of a module starts or ends.
void facts_begin_pass(Assembler& as);
void facts_end_pass(Assembler& as);
// The line just read (pass 2), after its place was noted.
void facts_line(Assembler& as);
// A name's use, at `column` of the line as assembled (pass 2).
void facts_reference(Assembler& as, int slot, int column, int length);
// The label of the line was defined (pass 2), its name at label_start.
void facts_label_defined(Assembler& as, SymbolEntry& label, bool macro_call);
// A PUBLIC or EXTERN operand, the current token (pass 2).
void facts_declaration(Assembler& as, int slot, bool external);
// RSEG, STACK or COMMON names a segment (pass 2): its name at `column`.
void facts_segment(Assembler& as, int slot, int column, int length, bool defined_here);
// NAME or MODULE names the module (pass 2), the name at `column`.
void facts_module_name(Assembler& as, int slot, int column, int length, bool program);
// END or ENDMOD (pass 2).
void facts_module_end(Assembler& as);
// A macro definition starts, its name at `column` (pass 1); a body line is
// stored; the definition ends on the current line.
void facts_macro_begin(Assembler& as, SymbolEntry& macro, int column);
void facts_macro_body_line(Assembler& as);
void facts_macro_end(Assembler& as);
// A macro call was performed: its frame is the newest (pass 2); an argument of it.
void facts_macro_call(Assembler& as, int name_column, int name_length);
void facts_macro_argument(Assembler& as, int start, int end);
// The expansion of the body line just delivered starts (pass 2); one
// directive at `column` of `length` characters was replaced by `inserted`
// characters, argument `argument` (-1 for other text).
void facts_expansion_start(Assembler& as);
void facts_replacement(Assembler& as, int column, int length, int inserted, int argument);
// IF, ELSE and ENDIF (pass 2, assembling or not).
void facts_if(Assembler& as);
void facts_else(Assembler& as);
void facts_endif(Assembler& as);

}  // namespace tms7
