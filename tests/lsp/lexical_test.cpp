/*
 * Checks the lexer against written-out expectations and, at the end, against the assembler itself.
 * Single lines go through a Lexer, and the result is compared by token, by field, by line kind or
 * by flag. Whole sources go through lex_source, because whether a line is in a macro body or is
 * read at all depends on the lines before it. The table test and the tab test turn tokens into one
 * string, so a mismatch shows both the role and the exact bytes cut from the line. The last test
 * puts names the lexer took as labels into a source that has to assemble without error.
 */
#include "lsp/lexical.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "support/assembly_run.h"
#include "support/fixture_files.h"

namespace tms7::lsp {
namespace {

// The tags are the vocabulary of the expected strings below, so renaming one means changing the
// table too. The switch has no default; a role without a case falls through to "?" and then fails
// to match its row.
const char* role_name(TokenRole role) {
    switch (role) {
    case TokenRole::label: return "label";
    case TokenRole::colon: return "colon";
    case TokenRole::mnemonic: return "mnem";
    case TokenRole::directive: return "dir";
    case TokenRole::macro_call: return "call";
    case TokenRole::macro_definition: return "mdef";
    case TokenRole::unknown_operation: return "unknown";
    case TokenRole::name: return "name";
    case TokenRole::number: return "num";
    case TokenRole::real: return "real";
    case TokenRole::register_number: return "rn";
    case TokenRole::port_number: return "pn";
    case TokenRole::register_name: return "reg";
    case TokenRole::string: return "str";
    case TokenRole::location: return "loc";
    case TokenRole::operator_: return "op";
    case TokenRole::marker: return "mark";
    case TokenRole::punctuation: return "punct";
    case TokenRole::macro_argument_bracket: return "bracket";
    case TokenRole::macro_parameter: return "param";
    case TokenRole::include_marker: return "incl";
    case TokenRole::include_name: return "file";
    case TokenRole::comment: return "comment";
    case TokenRole::invalid: return "invalid";
    }
    return "?";
}

// The tokens as "role:text" joined by blanks.
std::string describe(std::string_view text, const LexLine& line) {
    std::string out;
    for (const auto& t : line.tokens) {
        if (!out.empty()) out += ' ';
        out += role_name(t.role);
        out += ':';
        // Cuts by byte offset in the original line, so a wrong column or length shows up as wrong
        // text. substr clips a length that runs past the end but throws when the column itself is
        // beyond it.
        out += text.substr(t.column, t.length);
    }
    return out;
}

// Gives the field's bytes in the caller's line, so the text passed must be the same one the lexer
// read.
std::string field(std::string_view text, const LexField& f) { return std::string(text.substr(f.column, f.length)); }

struct LineCase {
    const char* text;
    const char* tokens;
    // Passed on as the second argument of Lexer::line. Rows that leave it out are read as ordinary
    // source; the rows with backslash parameters set it to true.
    bool body = false;
};

// Several rows come in pairs that pin down one decision. A blank ends the operands, so "A, B"
// leaves B as comment, yet inside <B, C> the blank does not end them and D is still an operand. A
// > at the start of an operand belongs to the number, as in >FF, but between two numbers it is an
// operator, as in 1>2. 0FFH is a number while FFH is a name, and R3 is a register while R05 and
// R256 are names.
TEST(Lexical, TrickyLinesSplitAsTheAssemblerReadsThem) {
    const LineCase cases[] = {
        {"LOOP    ADD     %1,R3       count up", "label:LOOP mnem:ADD mark:% num:1 punct:, rn:R3 comment:count up"},
        {"LOOP: ADD %1,R3", "label:LOOP colon:: mnem:ADD mark:% num:1 punct:, rn:R3"},
        {"LOOP :ADD A,B", "label:LOOP colon:: mnem:ADD reg:A punct:, reg:B"},
        {"SIZE=40", "label:SIZE dir:= num:40"},
        {"SIZE    =       40      forty", "label:SIZE dir:= num:40 comment:forty"},
        {"* a comment line, MOV A,B", "comment:* a comment line, MOV A,B"},
        {"*", "comment:*"},
        {"        NOP     anything ; here", "mnem:NOP comment:anything ; here"},
        {"        NOP,A", "mnem:NOP comment:,A"},
        {"        TEXT    'IT''S A TEST'  comment", "dir:TEXT str:'IT''S A TEST' comment:comment"},
        {"        TEXT    -'A B'", "dir:TEXT op:- str:'A B'"},
        {"        BYTE    0FFH,0ffh,^FF,?1010,1010B,17O,17Q,10D,123",
         "dir:BYTE num:0FFH punct:, num:0ffh punct:, num:^FF punct:, num:?1010 punct:, num:1010B punct:, "
         "num:17O punct:, num:17Q punct:, num:10D punct:, num:123"},
        {"        BYTE    FFH,>FF,1>2", "dir:BYTE name:FFH punct:, num:>FF punct:, num:1 op:> num:2"},
        {"        LONG    \"1.5,\"-2.5E-3", "dir:LONG real:\"1.5 punct:, real:\"-2.5E-3"},
        {"        MOV     R05,R256", "mnem:MOV name:R05 punct:, name:R256"},
        {"        MOVP    %.LOW.X,.P4", "mnem:MOVP mark:% op:.LOW. name:X punct:, pn:.P4"},
        {"        MOVP    A,P6", "mnem:MOVP reg:A punct:, pn:P6"},
        {"        PUSH    ST", "mnem:PUSH reg:ST"},
        {"        LDA     *R3", "mnem:LDA op:* rn:R3"},
        {"        LDA     @TABLE(B)", "mnem:LDA mark:@ name:TABLE punct:( reg:B punct:)"},
        {"        JMP     $", "mnem:JMP loc:$"},
        {"        DATA    8 .SHR. 2", "dir:DATA num:8 comment:.SHR. 2"},
        {"        DATA    1<>2,1<<2,3>=4", "dir:DATA num:1 op:<> num:2 punct:, num:1 op:<< num:2 punct:, num:3 op:>= num:4"},
        {"        IF      'A'='B' true", "dir:IF str:'A' op:= str:'B' comment:true"},
        {"        MACRO   #PUT", "dir:MACRO mdef:#PUT"},
        {"        #PUT    A,<B, C>,,D rest", "call:#PUT reg:A punct:, bracket:< reg:B punct:, name:C bracket:> punct:, "
                                            "punct:, name:D comment:rest"},
        {"        #PUT    <1, 2", "call:#PUT bracket:< num:1 punct:, num:2"},
        {"        #PUT    A, B", "call:#PUT reg:A punct:, comment:B"},
        {"$defs   the definitions", "incl:$ file:defs comment:the definitions"},
        {"$", "incl:$"},
        {"+LABEL", "invalid:+"},
        {"        FOO     A", "unknown:FOO"},
        {"        TEXT    'AB", "dir:TEXT invalid:'AB"},
        {"        DATA    .FOO.", "dir:DATA invalid:.FOO."},
        {"        MOV     %\\0,\\1-1 x\\@", "mnem:MOV mark:% param:\\0 punct:, param:\\1 op:- num:1 comment:x param:\\@", true},
        {"N\\@     LDA     *R3", "label:N param:\\@ mnem:LDA op:* rn:R3", true},
        {"        \\0      A", "param:\\0 reg:A", true},
        {"        IF      '\\1'=''", "dir:IF str:' param:\\1 str:' op:= str:''", true},
        {"        DATA    \\L12.\\<", "dir:DATA param:\\L12. param:\\<", true},
        {"        DATA    1\\", "dir:DATA num:1 invalid:\\", true},
    };
    // One lexer reads all rows in order, so a row's expected tokens have to hold after whatever
    // the rows above it contained.
    Lexer lexer;
    for (const auto& c : cases) {
        LexLine line = lexer.line(c.text, c.body);
        EXPECT_EQ(describe(c.text, line), c.tokens) << c.text;
    }
}

TEST(Lexical, FieldsAndKinds) {
    Lexer lexer;
    std::string text = "LOOP:   DJNZ    R5,LOOP     no label\t here ";
    LexLine line = lexer.line(text);
    EXPECT_EQ(line.kind, LineKind::statement);
    // The label field takes in the colon, although the tokens keep label and colon apart.
    EXPECT_EQ(field(text, line.label), "LOOP:");
    EXPECT_EQ(field(text, line.operation), "DJNZ");
    EXPECT_EQ(field(text, line.operands), "R5,LOOP");
    // The comment starts at its first character after the blanks but keeps its inner tab and its
    // trailing blank.
    EXPECT_EQ(field(text, line.comment), "no label\t here ");
    EXPECT_FALSE(line.error);
    EXPECT_EQ(lexer.line("").kind, LineKind::empty);
    EXPECT_EQ(lexer.line("   \t ").kind, LineKind::empty);
    EXPECT_EQ(lexer.line("LABEL").kind, LineKind::statement);
    EXPECT_EQ(lexer.line("*x").kind, LineKind::comment);
    EXPECT_EQ(lexer.line("$x").kind, LineKind::include);
    EXPECT_EQ(lexer.line(";x").kind, LineKind::invalid_label);
    // The error flag is separate from the tokens: this same line still yields a mnemonic and a
    // comment in the table above.
    EXPECT_TRUE(lexer.line("        NOP,A").error);
    EXPECT_TRUE(lexer.line("        XYZ").error);
}

// Tabs move to multiples of 8 in the assembler's buffer; the tokens stay at
// their bytes.
TEST(Lexical, TabsKeepByteColumns) {
    Lexer lexer;
    std::string text = "L\tMOV\tA,B\tcomment";
    LexLine line = lexer.line(text);
    EXPECT_EQ(describe(text, line), "label:L mnem:MOV reg:A punct:, reg:B comment:comment");
    EXPECT_TRUE(line.has_tab);
    // L is byte 0 and the tab byte 1, so MOV is at byte 2, although the tab moves it to column 8
    // in the expanded buffer.
    EXPECT_EQ(line.tokens[1].column, 2u);
}

TEST(Lexical, LongAndBinaryLinesAreReadAsFarAsTheAssemblerReadsThem) {
    Lexer lexer;
    // The part before the x's is 18 bytes long, so the line has 318. Reading stops at 254, which
    // leaves 236 of the 300 x's in the comment.
    std::string text = "        BYTE    1 " + std::string(300, 'x');
    LexLine line = lexer.line(text);
    EXPECT_TRUE(line.too_long);
    EXPECT_EQ(line.read_length, 254u);
    EXPECT_EQ(line.comment.end(), 254u);
    std::string tabs = std::string(40, '\t') + "NOP";  // 320 columns: nothing after column 254
    LexLine cut = lexer.line(tabs);
    // The line has just 43 bytes, so the limit has to be counted in expanded columns and not in
    // bytes.
    EXPECT_TRUE(cut.too_long);
    EXPECT_EQ(cut.kind, LineKind::empty);
    std::string binary;
    for (int i = 0; i < 256; ++i) binary += static_cast<char>(i);
    LexLine b = lexer.line(binary);
    EXPECT_TRUE(b.has_nul);
    // No particular tokens are expected from arbitrary bytes, just that none reaches past the end
    // of the line, which would break callers that cut text by column and length.
    for (const auto& t : b.tokens) EXPECT_LE(t.column + t.length, binary.size());
    // A million bytes in one line: linear, and only the part read is cut.
    std::string huge(1000000, 'A');
    EXPECT_EQ(lexer.line(huge).read_length, 254u);
}

TEST(Lexical, SourceLinesAndMacroBodies) {
    std::string text =
        "        MACRO   #M\r\n"
        "L\\@     NOP\n"
        "        ENDMAC\n"
        "        #M\n"
        "        END\x1A junk\n"
        "        more\n";
    auto lines = lex_source(text);
    // Six line ends give seven lines, the last one empty, since the text after the final LF counts
    // as a line.
    ASSERT_EQ(lines.size(), 7u);
    // The MACRO and ENDMAC lines are themselves outside the body; the flag is set just for the
    // line between them.
    EXPECT_FALSE(lines[0].in_macro_body);
    EXPECT_TRUE(lines[1].in_macro_body);
    EXPECT_FALSE(lines[2].in_macro_body);
    EXPECT_TRUE(is_keyword_class(lines[2], 26));  // ENDMAC
    EXPECT_FALSE(lines[3].in_macro_body);
    EXPECT_EQ(lines[4].tokens.size(), 1u);  // the Ctrl-Z ends the text
    // A line after the end of the source stays in the result, marked unread, so indexes keep
    // matching the source lines.
    EXPECT_EQ(lines[5].kind, LineKind::unread);
    EXPECT_EQ(split_source_lines("A\r\nB\n").size(), 3u);
}

// The names the lexer calls labels are the ones the assembler defines: a
// source whose every line is a label and an EQU gives exactly those symbols.
TEST(Lexical, LabelsAreTheNamesTheAssemblerDefines) {
    const char* lines[] = {"ALPHA EQU 1", "B1: EQU 2", "_X EQU 3", "R05 EQU 4", "STX EQU 5", "Q :EQU 6", "AB=7"};
    std::string source;
    std::string uses;
    Lexer lexer;
    for (const char* l : lines) {
        source += std::string(l) + "\n";
        LexLine line = lexer.line(l);
        // Ends the test here if there are no tokens, since the next lines index the first one.
        ASSERT_FALSE(line.tokens.empty());
        ASSERT_EQ(line.tokens[0].role, TokenRole::label) << l;
        // Uses the token's own bytes as an operand: "B1: EQU 2" adds " DATA B1", without the
        // colon. The leading blank keeps DATA out of the label column.
        uses += " DATA " + std::string(l).substr(line.tokens[0].column, line.tokens[0].length) + "\n";
    }
    // The counterparts of R05 and STX above: R12, A and ST name registers, so they are not labels
    // even in the first column.
    for (const char* not_label : {"R12 EQU 1", "A EQU 1", "ST EQU 1"}) {
        EXPECT_NE(lexer.line(not_label).tokens[0].role, TokenRole::label) << not_label;
    }
    // The definitions come first, then one DATA line for each name. Had the lexer cut a name
    // differently from the assembler, its DATA line would refer to an undefined symbol and the
    // exit code would not be 0.
    auto run = testing::assemble({{"M.zsx", source + uses + " END\n"}}, "M");
    EXPECT_EQ(run.exit_code, 0) << run.console;
}

}  // namespace
}  // namespace tms7::lsp
