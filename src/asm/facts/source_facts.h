// What one run of the assembler learned about its sources, for editors: the
// files it read, every symbol with the place of its definition, declarations
// and uses, the macros, include lines, conditional blocks and modules. A
// program embedding the assembler sets Platform::facts; nothing is recorded
// otherwise, and recording never changes an output byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tms7 {

inline constexpr std::uint32_t FACT_NONE = 0xFFFFFFFF;

// A place in a source file: a name or token as it stands in the file.
struct FactPlace {
    std::uint32_t file = FACT_NONE;  // index into SourceFacts::files
    std::uint32_t line = 0;          // 1-based
    std::uint32_t column = 0;        // 1-based, in bytes, a tab counting one
    std::uint32_t length = 0;        // in bytes
    bool operator==(const FactPlace&) const = default;
};

// A file the run read: the name the source wrote (or the command line gave)
// and the path it was opened by.
struct FactFile {
    std::string name;
    std::string path;
    std::uint32_t included_from = FACT_NONE;  // the include line's file, FACT_NONE for the main source
    std::uint32_t include_line = 0;
};

enum class FactSymbolKind : std::uint8_t {
    label,     // a label of an instruction or data line (or of a lone label)
    equ,       // EQU (and the other fixed-value assignments)
    set,       // SET: its value may change from line to line
    define,    // a name defined by the DEFINE-like directives
    macro,     // a macro's name
    external,  // declared EXTERN: defined by another module
    segment,   // a segment's name (RSEG, STACK and the like)
    module,    // a module's name (NAME or MODULE)
};

enum class FactScope : std::uint8_t { local, public_, external };

// Where a use of a name was seen. A use on a line of a macro expansion is
// placed in the macro body when the name stands there as written, at the
// call's argument when it came from that argument, and otherwise at the
// call with `exact` false: such a place is not the name's own text.
struct FactReference {
    FactPlace place;
    bool exact = true;
    bool in_expansion = false;
};

struct FactSymbol {
    std::string name;                   // as the symbol table holds it
    std::uint32_t module = FACT_NONE;   // index into SourceFacts::modules
    FactSymbolKind kind = FactSymbolKind::label;
    FactScope scope = FactScope::local;
    bool has_value = false;             // a value was known at the end of pass 2
    std::int32_t value = 0;             // the final value (SET: the last)
    std::string segment;                // the segment's name; empty when absolute
    FactPlace definition;               // file FACT_NONE when never defined
    std::vector<FactPlace> declarations;     // PUBLIC and EXTERN operands naming it
    std::vector<FactReference> references;   // uses (pass 2), in the order assembled
};

// The value a SET symbol has after the line at `place` (pass 2).
struct FactSetValue {
    std::uint32_t symbol = FACT_NONE;  // index into SourceFacts::symbols
    FactPlace place;                   // the name on the SET line
    std::int32_t value = 0;
};

struct FactMacro {
    std::uint32_t symbol = FACT_NONE;     // index into SourceFacts::symbols
    // The arguments the body inserts, as their directives are written ("\\0" to
    // "\\9"), in ascending order: a MACRO line names no parameters, a body
    // refers to its call's arguments by number.
    std::vector<std::string> parameters;
    std::uint32_t file = FACT_NONE;       // where the definition stands
    std::uint32_t first_line = 0;         // the MACRO line
    std::uint32_t last_line = 0;          // the line that ends it (0 when never ended)
    std::vector<std::string> head;        // the definition's first lines (up to 8), as written
};

// An include line: the file name's place on it and the file it opened.
struct FactInclude {
    FactPlace name;                       // the file name as written
    std::uint32_t opened = FACT_NONE;     // index into SourceFacts::files, FACT_NONE when it failed
};

// A range of lines that belong together, for folding and outlines: a macro
// definition (MACRO to ENDMAC), an IF to its ENDIF (nested ones each their
// own), a module (its first line to END or ENDMOD). Only lines that stand in
// a file open or close a block: an IF on a line of a macro expansion makes none.
struct FactBlock {
    enum class Kind : std::uint8_t { macro, conditional, module };
    Kind kind = Kind::conditional;
    std::uint32_t file = FACT_NONE;
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;  // 0 when never ended
    std::vector<std::uint32_t> else_lines;  // a conditional's ELSE lines, in order
};

struct FactModule {
    std::string name;                // empty for a module without NAME or MODULE
    bool program = true;             // NAME (or none) rather than MODULE
    std::uint32_t file = FACT_NONE;  // where it starts
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;     // its END line, 0 when it has none
};

struct SourceFacts {
    std::vector<FactFile> files;
    std::vector<FactModule> modules;
    std::vector<FactSymbol> symbols;
    std::vector<FactSetValue> set_values;
    std::vector<FactMacro> macros;
    std::vector<FactInclude> includes;
    std::vector<FactBlock> blocks;
};

}  // namespace tms7
