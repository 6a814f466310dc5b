// Macro expansion and conditional assembly: caret columns of expansion errors,
// directives met while inactive, the stack index arithmetic, the IF string
// form falling back to an expression, and the definition bookkeeping.
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::after_banner;
using tms7::testing::assemble;

namespace {

std::string console_of(const std::string& source) {
    return after_banner(assemble({{"M.zsx", source}}, "M").console);
}

// The expanded lines that report "Invalid instruction", in order.
std::vector<std::string> expanded(const std::string& source) {
    std::string text = console_of(source);
    std::vector<std::string> lines;
    const std::string key = ": Invalid instruction\n";
    for (std::size_t p = text.find(key); p != std::string::npos; p = text.find(key, p + 1)) {
        std::size_t start = p + key.size();
        lines.push_back(text.substr(start, text.find('\n', start) - start));
    }
    return lines;
}

// An error found while a body line is expanded points at the backslash of
// the directive, in the line as expanded so far.
TEST(MacroExpansion, ErrorCaretStandsUnderTheDirective) {
    struct Case {
        const char* body;
        const char* diagnostic;
    };
    const Case cases[] = {
        {" NOP \\Q", ": Unknown \"\\\" directive in macro\n NOP \\Q\n     ^\n"},
        {" NOP \\0\\L1\\L12\\%", ": Macro parameter out of range\n NOP ab\\%\n       ^\n"},
        {" NOP \\L", ": Unknown \"\\\" directive in macro\n NOP \\L\n     ^\n"},
    };
    for (const Case& c : cases) {
        std::string text = console_of(std::string(" MACRO #M\n") + c.body + "\n ENDMAC\n #M ab\n END\n");
        EXPECT_NE(text.find(std::string("Error in 4") + c.diagnostic), std::string::npos) << c.body << "\n" << text;
    }
}

// An unknown directive is reported even while directives are inactive.
TEST(MacroExpansion, UnknownDirectiveWhileInactiveIsReported) {
    std::string text = console_of(" MACRO #M\n NOP \\F\\Q\n ENDMAC\n #M\n END\n");
    EXPECT_NE(text.find("Error in 4: Unknown \"\\\" directive in macro\n NOP \\Q\n     ^\n"), std::string::npos)
        << text;
}

// The index of \R and \S is 16-bit arithmetic: -32768 + -32768 is entry 0.
TEST(MacroExpansion, StackIndexWrapsLikeAllStackArithmetic) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\L32768\\=\\R\n ENDMAC\n #M\n END\n"),
              (std::vector<std::string>{" BAD-9990000"}));
}

TEST(MacroArguments, Scanning) {
    struct Case {
        const char* arguments;
        const char* expansion;
    };
    const Case cases[] = {
        {"A,<B, C>,,D", " BAD0004[A][B, C][][D]"},
        {"<B >,X", " BAD0002[B ][X][][]"},    // kept unchanged inside the brackets
        {"<B C   ", " BAD0001[B C][][][]"},   // no closing bracket: to the line end, trimmed
        {"<a>b>,c", " BAD0002[a>b][c][][]"},  // a ">" not followed by a separator belongs to it
        {",A", " BAD0002[][A][][]"},
        {"A,,", " BAD0002[A][][][]"},
        {"A, B", " BAD0001[A][][][]"},
        {"<>", " BAD0001[>][][][]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(expanded(std::string(" MACRO #M\n BAD\\?[\\0][\\1][\\2][\\3]\n ENDMAC\n #M ") + c.arguments +
                           "\n END\n"),
                  (std::vector<std::string>{c.expansion}))
            << c.arguments;
    }
}

// MACRO inside a definition ends it (and is no part of it); it starts nothing.
TEST(MacroDefinition, MacroInsideADefinition) {
    std::string text = console_of(" MACRO #A\n BADA\n MACRO #B\n BADX\n ENDMAC\n #A\n #B\n END\n");
    EXPECT_NE(text.find("Error in 3: Unmatched MACRO or ENDMAC"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 4: Invalid instruction\n BADX"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 5: Unmatched MACRO or ENDMAC"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 6: Invalid instruction\n BADA\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 7: Invalid instruction\n #B\n"), std::string::npos) << text;
}

// An ENDMAC line stored across the end of a store block is taken back whole.
TEST(MacroDefinition, EndmacAcrossABlockBoundary) {
    std::string first = " BAD1 " + std::string(248, 'x');   // 254 characters, 255 stored
    std::string second = " BAD2 " + std::string(246, 'y');  // 252 characters, 253 stored
    EXPECT_EQ(expanded(" MACRO #M\n" + first + "\n" + second + "\n ENDMAC\n MACRO #N\n BAD3\n ENDMAC\n #M\n #N\n END\n"),
              (std::vector<std::string>{first, second, " BAD3"}));
}

// When the string form does not apply, the scanner goes back to the first
// string, but the token length is that of the last token scanned.
TEST(Conditional, StringFormRestoresOnlyTheScannerPosition) {
    std::string text = console_of(" IF 'ABCDE'='X'+1\n ENDIF\n END\n");
    EXPECT_NE(text.find("Error in 1: Invalid string constant\n IF 'ABCDE'='X'+1\n          ^\n"), std::string::npos)
        << text;
}

}  // namespace
