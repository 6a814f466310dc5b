// The lexical structure of source lines as the assembler reads them: the
// fields (label, operation, operands, comment), the tokens of each, comment
// lines and include lines. Tokens are cut by the assembler's own scanner;
// the fields follow its statement driver. Any bytes are accepted, and the
// work is linear in the line's length.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace tms7::lsp {

enum class LineKind : std::uint8_t {
    empty,          // nothing, or blanks only
    comment,        // "*" in column 1
    include,        // "$" in column 1: a file read in the line's place
    statement,      // a label and/or an operation
    invalid_label,  // column 1 holds what cannot start a line ("Invalid label")
    unread,         // after a Ctrl-Z, which ends the source text
};

enum class TokenRole : std::uint8_t {
    label,             // the name in column 1
    colon,             // a ":" after the label
    mnemonic,          // an instruction of the instruction table
    directive,         // any other keyword in the operation field, and "=" (EQU)
    macro_call,        // "#NAME" in the operation field
    macro_definition,  // the "#NAME" operand of MACRO
    unknown_operation, // an operation the assembler does not know ("Invalid instruction")
    name,              // a name among the operands
    number,            // an integer in any radix
    real,              // a real constant ("1.5)
    register_number,   // R0..R255, .R12 (a number to the assembler)
    port_number,       // P0..P255, .P4 (a number to the assembler)
    register_name,     // A, B, ST
    string,            // 'text', quotes included
    location,          // $
    operator_,         // + - * / & = < > <> .AND. .SHR. and the other operator words
    marker,            // % @ (immediate, address)
    punctuation,       // , ( )
    macro_argument_bracket,  // the < and > around a macro call's argument
    macro_parameter,   // a backslash directive of a macro body line (\0, \@, \L12 ...)
    include_marker,    // the "$" of an include line
    include_name,      // the file name of an include line
    comment,           // a comment line, or the text after the operand field
    invalid,           // a character or token the scanner refuses
};

struct LexToken {
    std::uint32_t column = 0;  // 0-based byte offset in the line
    std::uint32_t length = 0;  // bytes
    TokenRole role = TokenRole::invalid;
    std::uint8_t token_class = 0;  // the scanner's class (TK_*); TK_EOL for tokens it did not cut
};

// A field as a byte range of the line; length 0 (and column the place where
// it would start) when absent.
struct LexField {
    std::uint32_t column = 0;
    std::uint32_t length = 0;
    bool present() const { return length > 0; }
    std::uint32_t end() const { return column + length; }
};

struct LexLine {
    LineKind kind = LineKind::empty;
    std::vector<LexToken> tokens;  // in line order, blanks left out; they never overlap
    LexField label;      // the label with its colon (and any blanks between them)
    LexField operation;
    LexField operands;   // from the first operand to the blank (or line end) that ends the field
    LexField comment;    // to the end of the line as read, trailing blanks included
    int keyword_index = -1;  // of the operation in the keyword table, -1 for none
    bool in_macro_body = false;  // read as a line of a macro definition (placeholders for directives)
    bool error = false;    // the assembler reports an error the lexer sees (its fields may be partial)
    bool has_tab = false;
    bool has_nul = false;  // the assembler refuses the whole file
    bool too_long = false; // longer than 254 columns with tabs expanded: the rest is not read
    std::uint32_t read_length = 0;  // bytes of the line the assembler reads
};

// Cuts lines one at a time; keeps a scanner so that many lines cost no set-up.
class Lexer {
public:
    Lexer();
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // One line without its line end (a CR before it already removed). In a
    // macro body every backslash directive is a token of its own and is read
    // as the name characters an expansion puts in its place.
    LexLine line(std::string_view text, bool in_macro_body = false);

    struct Scanner;  // the scratch assembly context (lexical.cpp)

private:
    std::unique_ptr<Scanner> scanner_;
};

// The lines of a text as an editor counts them: split at LF, a CR before the
// LF (or at the end of the text) removed. A text ending with a line end has
// an empty last line, as in the editor. (The assembler reads nothing after a
// Ctrl-Z: lex_source marks those lines.)
std::vector<std::string_view> split_source_lines(std::string_view text);

// Every line of `text` (as split_source_lines gives them), with the lines
// between MACRO and ENDMAC read as macro body lines, and the lines after a
// Ctrl-Z as unread.
std::vector<LexLine> lex_source(std::string_view text);

// Whether `line` (a statement) is the keyword of class `keyword_class` (KC_*).
bool is_keyword_class(const LexLine& line, std::uint8_t keyword_class);

}  // namespace tms7::lsp
