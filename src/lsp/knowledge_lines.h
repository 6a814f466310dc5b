// The structure of a source line as the assembler reads it, for completion
// and signature help: which field the cursor stands in, and which argument
// of a macro call.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "facts/source_facts.h"

namespace tms7::lsp {

enum class LineField : std::uint8_t {
    label,     // column 1 onwards: a label being written
    mnemonic,  // the operation: a mnemonic, a directive, a #macro call or =
    operand,   // the operand field (a macro call's arguments)
    comment,   // a comment line, or the text after the operand field
    string,    // inside a quoted string of the operand field
    include,   // the file name of a $ include line
    none,      // a line the assembler rejects at this point (an invalid label or operation)
};

struct CursorField {
    LineField field = LineField::none;
    std::uint32_t word_start = 0;    // byte offset of the word being typed, which a completion replaces
    std::string operation;           // the statement's operation word as written, once the cursor is past it
    std::uint32_t operand_start = 0; // byte offset of the operand field (operand and string only)
    int operand_index = 0;           // which operand or macro argument, from 0
};

// The field at the end of `before_cursor`, the line's text up to the
// cursor: a name in column 1 is a label, a `*` there makes a comment line, a
// blank ends the operand field (outside strings, and in a macro call outside
// an argument in angle brackets), and a statement without operands has only
// a comment after its operation. Operands are counted at commas outside
// strings and parentheses; macro arguments the way the call splits them, at
// commas outside strings and angle brackets.
CursorField cursor_field(std::string_view before_cursor);

struct MacroSignature {
    std::string label;  // "#PRINT TEXT,LEN"
    std::vector<std::pair<std::uint32_t, std::uint32_t>> parameters;  // each one's [start, end) in label
    int active_parameter = 0;  // the argument at the cursor; may lie beyond the parameters named
    std::string documentation;
};

// The signature help of a call of macro `name` (with its #) defined as
// `macro`, when `before_cursor` ends in the call's argument field. The
// parameters are those of the MACRO line, or else \0, \1, ... as far as the
// definition's first lines use them.
std::optional<MacroSignature> macro_signature(std::string_view name, const FactMacro& macro,
                                              std::string_view before_cursor);

}  // namespace tms7::lsp
