/*
 * Runs the expression parser over single source lines held in memory and checks the entry it
 * leaves on the operand stack, the token it stops at and the console text. ExprLine carries a line
 * through: its constructor prepares an assembler and picks the pass, set_line fills the source
 * buffer and scans the first token, and eval calls parse_expression and returns the top entry.
 * Symbols have to be entered before the line is set, because entering one reuses the token buffer.
 * RelocLine adds a fixed set of symbols for the relocation cases.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assembler.h"
#include "expr/expression.h"
#include "keywords/keywords.h"
#include "platform/memory_platform.h"
#include "scanner/scanner.h"
#include "symbols/symbols.h"

namespace {

using tms7::ExprEntry;

// Expected values are compared as unsigned 32-bit words, so negative results are written through
// this conversion: v(-1) is 0xFFFFFFFF, which is also what a true comparison yields.
constexpr std::uint32_t v(std::int32_t n) { return static_cast<std::uint32_t>(n); }

// One source line, evaluated by parse_expression in a chosen pass.
struct ExprLine {
    // The order of these three members matters: p is made from mem and as from p, and members are
    // constructed in the order of declaration.
    tms7::MemoryPlatform mem;
    tms7::Platform p = mem.platform("");
    tms7::Assembler as{p};

    // Pass index 0 is pass one and 1 is pass two. The driver fields are set after
    // initialise_tables, so the values given here are the ones in force when a line is parsed.
    explicit ExprLine(int pass_index = 1, bool value_errors = true) {
        tms7::initialise_tables(as);
        as.driver.pass_index = static_cast<std::uint8_t>(pass_index);
        as.driver.report_value_errors = value_errors;
        // The tests depend on this number: messages begin with "Error in 10:", and a symbol counts
        // as resolved only if its line lies before 10.
        as.pass().line_number = 10;
        // Seconds come first and the year last, matching selectors 1 to 6 of .DATE.; selector 6
        // yields 26, the year without its century.
        as.driver.date_time = {56, 34, 12, 31, 12, 2026};
    }

    void set_line(const char* text) {
        int n = static_cast<int>(std::strlen(text));
        // The source buffer counts from 1: "1+2" fills entries 1 to 3, line_length becomes 3 and
        // the end mark goes into entry 4.
        for (int i = 0; i < n; ++i) as.source.source_line[i + 1] = static_cast<std::uint8_t>(text[i]);
        as.source.line_length = n;
        as.source.source_line[n + 1] = tms7::END_OF_LINE;
        as.driver.line_error_reported = false;
        tms7::start_line(as);
        // parse_expression starts from a token that is already current, so the first one is
        // scanned here.
        tms7::next_token(as);
    }

    ExprEntry eval(const char* text, std::uint8_t terminators = tms7::TERM_NONE) {
        set_line(text);
        // With the stack emptied first, the result lands in entry 1. Tests that need older
        // operands below the new one call set_line and parse_expression themselves.
        as.expr.expr_top = 0;
        tms7::parse_expression(as, terminators);
        return top();
    }

    // When nothing was pushed this reads entry 0, which is no operand; check expr_top to tell the
    // two apart.
    ExprEntry top() { return as.expr.expr_stack[as.expr.expr_top]; }

    // A defined symbol: kind, attributes (ATTR_DEFINED added), value, line.
    void define(const char* name, std::uint8_t kind, std::uint16_t index, std::uint32_t value,
                std::int32_t line = 1) {
        tms7::SymbolEntry& s = make(name);
        s.kind = kind;
        // The low part of the attributes holds the segment or external number, which comes back as
        // the number of an ExprEntry.
        s.attributes = static_cast<std::uint16_t>(tms7::ATTR_DEFINED | index);
        s.value = value;
        s.line = line;
    }

    // enter_symbol takes the name from the token buffer, which also counts from 1. This overwrites
    // the current token, so a call between set_line and parse_expression would spoil the line's
    // first token.
    tms7::SymbolEntry& make(const char* name) {
        int n = static_cast<int>(std::strlen(name));
        for (int i = 0; i < n; ++i) as.token.token_text[i + 1] = static_cast<std::uint8_t>(name[i]);
        as.token.token_length = n;
        return tms7::symbol_at(as, tms7::enter_symbol(as));
    }

    std::string errors() const { return mem.console_output; }
};

// Matches a part of the output, since a message is surrounded by the line number, the source text
// and the caret.
bool has_error(const std::string& out, const char* message) {
    return out.find(message) != std::string::npos;
}

// Some rows fix the binding order: 2=2.AND.1 is 0 because .AND. goes first (2.AND.1 is 0, and 2=0
// is false), and .LOW.1234H+1 is 34H+1. Others fix the edges: >> and << are unsigned comparisons,
// not shifts; .SHR. brings in zero bits; a shift count of 32 acts as 0; division by zero gives -1
// without a message; and .MOD. is negative if either operand is.
TEST(Expression, EvaluatesWithPrecedenceAndLeftAssociativity) {
    const struct { const char* text; std::uint32_t value; } cases[] = {
        {"1+2*3", 7}, {"(1+2)*3", 9}, {"10-4-3", 3}, {"7/2*2", 6}, {"100/10/5", 2},
        {"1.OR.2.AND.3", 3}, {"2=2.AND.1", 0}, {"1+1=2", v(-1)}, {"6.XOR.3.OR.8", 13},
        {"-1", v(-1)}, {"-(-1)", 1}, {"+5", 5}, {"2*-3", v(-6)}, {"2--3", 5}, {"-2*3", v(-6)},
        {".LOW.1234H+1", 0x35}, {".HIGH.1234H", 0x12}, {".LWRD.12345678H", 0x5678},
        {".HWRD.12345678H", 0x1234}, {".HIGH.(-1)", 0xFF}, {".HWRD.(-1)", 0xFFFF}, {"1++2", 3}, {"1+-2", v(-1)},
        {".NOT.0", v(-1)}, {".NOT.(1+1)", v(-3)},
        {">FF", 255}, {"1+>10", 17}, {"(>10)", 16}, {".LOW.>1FF", 0xFF}, {"5>3", v(-1)},
        {"3>5", 0}, {"5<3", 0}, {"3<>4", v(-1)}, {"3<=3", v(-1)}, {"3>=4", 0},
        {"-1>>1", v(-1)}, {"-1.UGT.1", v(-1)}, {"-1.GT.1", 0}, {"1<<-1", v(-1)}, {"-1.LT.1", v(-1)},
        {"5.EQ.5", v(-1)}, {"5.NE.5", 0}, {"2.LE.1", 0}, {"2.GE.1", v(-1)}, {"1.ULT.2", v(-1)},
        {"-7.MOD.2", v(-1)}, {"7.MOD.-2", v(-1)}, {"5/0", v(-1)}, {"1.SHL.4", 16},
        {"-1.SHR.28", 15}, {"1.SHL.32", 1}, {"65536*65536", 0}, {"7FFFFFFFH+1", 0x80000000u},
        {"'AB'", 0x4142}, {"''", 0}, {"'A'+1", 0x42}, {"'IT''S'", 0x49542753},
        {".DATE.1", 56}, {".DATE.3", 12}, {".DATE.6", 26}, {".DATE.(2*3)", 26},
        {"((((1))))", 1}, {"\"1.5", 0x3FC00000u},
    };
    for (const auto& c : cases) {
        ExprLine line;
        ExprEntry e = line.eval(c.text);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.reloc, tms7::RK_ABSOLUTE) << c.text;
        EXPECT_TRUE(e.resolved) << c.text;
        // One entry must remain however many intermediate operands were pushed, and the
        // end-of-line token shows that the whole text was consumed.
        EXPECT_EQ(line.as.expr.expr_top, 1) << c.text;
        EXPECT_EQ(line.as.token.token_class, tms7::TK_EOL) << c.text;
        EXPECT_EQ(line.errors(), "") << c.text;
    }
}

// The token that ends an expression stays current, so the caller can look at it to decide what
// follows. All three texts evaluate to 3.
TEST(Expression, EndsAtCommaBlankAndEndOfLine) {
    const struct { const char* text; std::uint8_t next; } cases[] = {
        {"1+2,3", tms7::TK_COMMA}, {"(1+2) ;x", tms7::TK_BLANK}, {"3", tms7::TK_EOL},
    };
    for (const auto& c : cases) {
        ExprLine line;
        ExprEntry e = line.eval(c.text);
        EXPECT_EQ(e.value, 3u) << c.text;
        EXPECT_EQ(line.as.token.token_class, c.next) << c.text;
        EXPECT_EQ(line.errors(), "") << c.text;
    }
}

// A sign may follow a binary operator, as in 1++2, but not another sign or a unary operator: --1,
// 1+++2 and .NOT.-1 fail, while .NOT.(1+1) in the table above is accepted.
TEST(Expression, SyntaxErrorsAreReportedInPassOneOnly) {
    const char* cases[] = {
        "--1", ".NOT.-1", "1+", "(1+2", "1+2)", "", " ", ",", "1:2", "A", "1(2)",
        "(", "()", "1+++2", "%1", ".HIGH.-1", ".LOW..HIGH.1", "1.AND.*2", "#M",
    };
    for (const char* text : cases) {
        ExprLine pass1(0);
        pass1.eval(text);
        EXPECT_TRUE(has_error(pass1.errors(), "Syntax error")) << text << "\n" << pass1.errors();
        // Even after an error the stack top has to stay within its limit.
        EXPECT_LE(pass1.as.expr.expr_top, tms7::EXPR_STACK_LIMIT);
        ExprLine pass2(1);
        pass2.eval(text);
        // The whole output must be empty, not just free of this message: value errors are switched
        // on here, so a faulty line may not cause any other report in pass two either.
        EXPECT_EQ(pass2.errors(), "") << text;
    }
}

// A caller can recognise a missing operand by the unchanged stack top. The message is followed by
// the source line, empty here, and a caret in column 1.
TEST(Expression, EmptyOperandPushesNothing) {
    ExprLine line(0);
    line.eval("");
    EXPECT_EQ(line.as.expr.expr_top, 0);
    EXPECT_EQ(line.errors(), "Error in 10: Syntax error\n\n^\n");
}

// The asterisk is in column 4, where an operand was due, so three blanks precede the caret.
TEST(Expression, SyntaxErrorCaretMarksTheOffendingToken) {
    ExprLine line(0);
    line.eval("12+*3");
    EXPECT_EQ(line.errors(), "Error in 10: Syntax error\n12+*3\n   ^\n");
}

// Each character enters at the low byte and moves the earlier ones up, so the fifth pushes A out
// and BCDE remains. The value is delivered in spite of the error.
TEST(Expression, StringLongerThanFourCharactersKeepsTheLastFour) {
    ExprLine line(0);
    ExprEntry e = line.eval("'ABCDE'");
    EXPECT_EQ(e.value, 0x42434445u);
    EXPECT_TRUE(has_error(line.errors(), "Invalid string constant"));
}

// Open parentheses take up room beside the operators waiting for their right operand. The first
// text has ten plus signs and nine parentheses pending, 19 in all, and fits; the second would need
// 11 and 10, which is 21.
TEST(Expression, OperatorStackHoldsTwentyOperators) {
    ExprLine ten(0);
    EXPECT_EQ(ten.eval("1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1)))))))))").value, 11u);
    EXPECT_EQ(ten.errors(), "");

    ExprLine eleven(0);
    eleven.eval("1+(1+(1+(1+(1+(1+(1+(1+(1+(1+(1+1))))))))))");
    EXPECT_TRUE(has_error(eleven.errors(), "Expression too complex")) << eleven.errors();
    EXPECT_LE(eleven.as.expr.operator_top, tms7::OPERATOR_STACK_LIMIT);
}

TEST(Expression, OperandStackHoldsThirtyEntries) {
    ExprLine line(0);
    // eval would reset the stack top, so the line is set and parsed by hand after the top has been
    // moved to the limit.
    line.set_line("5");
    line.as.expr.expr_top = tms7::EXPR_STACK_LIMIT;
    line.as.expr.expr_stack[tms7::EXPR_STACK_LIMIT] = ExprEntry{77, 0, 0, true};
    tms7::parse_expression(line.as, tms7::TERM_NONE);
    EXPECT_EQ(line.as.expr.expr_top, tms7::EXPR_STACK_LIMIT);
    EXPECT_EQ(line.top().value, 77u);
    EXPECT_TRUE(has_error(line.errors(), "Expression too complex"));
    EXPECT_EQ(line.as.expr.expr_stack[tms7::EXPR_STACK_LIMIT + 1].value, 0u);  // spare entry untouched

    // Here the 1 still fits into the last entry and the 2 does not. Afterwards the top is back at
    // its starting height, so the 1 has been dropped too.
    ExprLine full(0);
    full.set_line("1+2");
    full.as.expr.expr_top = tms7::EXPR_STACK_LIMIT - 1;
    tms7::parse_expression(full.as, tms7::TERM_NONE);
    EXPECT_EQ(full.as.expr.expr_top, tms7::EXPR_STACK_LIMIT - 1);
    EXPECT_TRUE(has_error(full.errors(), "Expression too complex"));
}

// A second parse without a reset puts its result above the first: 3 stays in entry 1, 20 goes into
// entry 2, and entry 0 is not written.
TEST(Expression, OperandsOfEarlierExpressionsStayBelow) {
    ExprLine line;
    line.eval("3");
    line.set_line("4*5");
    tms7::parse_expression(line.as, tms7::TERM_NONE);
    EXPECT_EQ(line.as.expr.expr_top, 2);
    EXPECT_EQ(line.as.expr.expr_stack[1].value, 3u);
    EXPECT_EQ(line.as.expr.expr_stack[2].value, 20u);
    EXPECT_EQ(line.as.expr.expr_stack[0].value, 0u);
}

// A bad selector gives 0, and the message waits for pass two. -1 and 8000H have bit 15 set and lie
// outside 1 to 6 whether read as signed or unsigned.
TEST(Expression, DateSelectorOutOfRangeIsAPassTwoError) {
    const char* cases[] = {".DATE.0", ".DATE.7", ".DATE.(-1)", ".DATE.8000H"};
    for (const char* text : cases) {
        ExprLine pass2(1);
        EXPECT_EQ(pass2.eval(text).value, 0u) << text;
        EXPECT_TRUE(has_error(pass2.errors(), "Value out of range")) << text;
        ExprLine pass1(0);
        pass1.eval(text);
        EXPECT_EQ(pass1.errors(), "") << text;
    }
    ExprLine low16;
    EXPECT_EQ(low16.eval(".DATE.10002H").value, 34u);  // the low 16 bits select
}

// The dollar sign takes its value, kind and segment number from the location in force when it is
// parsed. The later comparison uses the current segment, so switching to segment 3 makes the same
// entry differ, and index 99, far above the stack top, answers false.
TEST(Expression, DollarIsTheStatementLocation) {
    ExprLine line;
    line.as.location.location_counter = 0x1234;
    line.as.location.current_segment_kind = tms7::RK_RELOCATABLE;
    line.as.location.current_segment_number = 2;
    ExprEntry e = line.eval("$+2");
    EXPECT_EQ(e.value, 0x1236u);
    EXPECT_EQ(e.reloc, tms7::RK_RELOCATABLE);
    EXPECT_EQ(e.number, 2);
    EXPECT_TRUE(tms7::same_relocation_as_location(line.as, line.as.expr.expr_top));
    line.as.location.current_segment_number = 3;
    EXPECT_FALSE(tms7::same_relocation_as_location(line.as, line.as.expr.expr_top));
    EXPECT_FALSE(tms7::same_relocation_as_location(line.as, 99));
}

// Symbols for the relocation tests: two labels of segment 1, one of segment 2,
// an external and a segment name.
struct RelocLine : ExprLine {
    // The base constructor has set up the tables by the time the symbols are entered. The third
    // argument is the number expected in the results, such as 3 for EXT.
    explicit RelocLine(int pass_index = 1, bool value_errors = true) : ExprLine(pass_index, value_errors) {
        define("L1", tms7::relocatable, 1, 10);
        define("L2", tms7::relocatable, 1, 30);
        define("M1", tms7::relocatable, 2, 5);
        define("EXT", tms7::external, 3, 0);
        // The value is not zero on purpose of contrast: SEG evaluates to 0, which shows that the
        // table value of a segment name is not used.
        define("SEG", tms7::segment, 4, 0x999);
        define("ABS", tms7::absolute, 0, 100);
    }
};

// Subtracting two labels of one segment cancels the relocation (30-10 is an absolute 20), and
// adding an absolute value keeps the kind. Taking a part of a relocatable value only changes the
// kind: .HIGH.(L1+1) still holds 11, since the byte cannot be picked before the final address is
// known, whereas .LOW.ABS is worked out at once.
TEST(Expression, RelocationKindsCombineByTheOperators) {
    using namespace tms7;
    const struct { const char* text; std::uint32_t value; std::uint8_t reloc; std::uint16_t number; } cases[] = {
        {"L2-L1", 20, RK_ABSOLUTE, 0},
        {"L1+2", 12, RK_RELOCATABLE, 1},
        {"2+L1", 12, RK_RELOCATABLE, 1},
        {"L1-2", 8, RK_RELOCATABLE, 1},
        {"L1+ABS*2", 210, RK_RELOCATABLE, 1},
        {"(L2-L1)*2", 40, RK_ABSOLUTE, 0},
        {"EXT+2", 2, RK_EXTERNAL, 3},
        {"2+EXT", 2, RK_EXTERNAL, 3},
        {"EXT-2", v(-2), RK_EXTERNAL, 3},
        {"SEG", 0, RK_SEGMENT, 4},
        {".SFB.SEG", 0, RK_SEGMENT_BEGIN, 4},
        {".SFE.SEG", 0, RK_SEGMENT_END, 4},
        {".LOW.L1", 10, RK_LOW_RELOCATABLE, 1},
        {".HIGH.(L1+1)", 11, RK_HIGH_RELOCATABLE, 1},
        {".LWRD.L2", 30, RK_LWRD_RELOCATABLE, 1},
        {".HWRD.L2", 30, RK_HWRD_RELOCATABLE, 1},
        {".LOW.EXT", 0, RK_LOW_EXTERNAL, 3},
        {".HIGH.(EXT+1)", 1, RK_HIGH_EXTERNAL, 3},
        {".LWRD.EXT", 0, RK_LWRD_EXTERNAL, 3},
        {".HWRD.EXT", 0, RK_HWRD_EXTERNAL, 3},
        {".LOW.ABS", 100, RK_ABSOLUTE, 0},
        {"SEG+1", 1, RK_SEGMENT, 4},
    };
    for (const auto& c : cases) {
        RelocLine line;
        ExprEntry e = line.eval(c.text);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(e.reloc, c.reloc) << c.text;
        EXPECT_EQ(e.number, c.number) << c.text;
        EXPECT_EQ(line.errors(), "") << c.text;
    }
}

// The arithmetic is carried out despite the conflict: L2-M1 crosses segments and still gives
// 30-5=25. Comparing a label with itself conflicts as well, though the answer is true.
TEST(Expression, TypeConflictsAreValueErrors) {
    const struct { const char* text; std::uint32_t value; } cases[] = {
        {"L2-M1", 25}, {"L1+L2", 40}, {"2-EXT", 2}, {"EXT*2", 0}, {"L1*2", 20}, {"EXT+L1", 10},
        {"L1-EXT", 10}, {"-L1", v(-10)}, {".NOT.EXT", v(-1)}, {".DATE.L1", 0}, {"EXT-L1", v(-10)},
        {".HIGH.L1+1", 1}, {".LOW.L1.AND.0FFH", 0}, {".SFB.SEG+1", 1}, {".SFB.L1", 10},
        {".SFB.(.SFE.SEG)", 0}, {"SEG*1", 0}, {".LOW.SEG", 0}, {"L1=L1", v(-1)},
        {"SEG-EXT", 0},
    };
    for (const auto& c : cases) {
        RelocLine line;
        ExprEntry e = line.eval(c.text);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_TRUE(has_error(line.errors(), "Type conflict")) << c.text << "\n" << line.errors();
        RelocLine quiet(0, false);  // value errors switched off
        quiet.eval(c.text);
        EXPECT_EQ(quiet.errors(), "") << c.text;
    }
}

// The value 10 held by .HIGH.L1 is discarded when the entry becomes an operand of the plus sign,
// so the sum is 0+1.
TEST(Expression, FinalKindsPopAsAbsoluteZero) {
    RelocLine line;
    ExprEntry e = line.eval(".HIGH.L1+1");
    EXPECT_EQ(e.reloc, tms7::RK_ABSOLUTE);
    EXPECT_EQ(e.value, 1u);
}

// COUNT enters as 0, giving 1+0*2=1, and the caret stands under its first letter. With value
// errors off the message disappears, but expression_defined still turns false, so callers can rely
// on the flag.
TEST(Expression, UndefinedSymbolGivesZeroAndNamesTheSymbol) {
    ExprLine line;
    ExprEntry e = line.eval("1+COUNT*2");
    EXPECT_EQ(e.value, 1u);
    EXPECT_FALSE(e.resolved);
    EXPECT_FALSE(line.as.expr.expression_defined);
    EXPECT_EQ(line.errors(), "Error in 10: Undefined label: COUNT\n1+COUNT*2\n  ^\n");

    ExprLine quiet(0, false);
    EXPECT_EQ(quiet.eval("COUNT").value, 0u);
    EXPECT_FALSE(quiet.as.expr.expression_defined);
    EXPECT_EQ(quiet.errors(), "");
    quiet.eval("1");
    EXPECT_TRUE(quiet.as.expr.expression_defined);  // set again by every call
}

TEST(Expression, ResolvedOnlyForSymbolsOfEarlierLines) {
    const struct { std::int32_t line; bool resolved; } cases[] = {
        {9, true}, {1, true}, {10, false}, {11, false}, {0, false},
    };
    for (const auto& c : cases) {
        ExprLine line;
        line.define("X", tms7::absolute, 0, 5, c.line);
        ExprEntry e = line.eval("X+1");
        EXPECT_EQ(e.value, 6u);
        EXPECT_EQ(e.resolved, c.resolved) << c.line;
        EXPECT_TRUE(line.as.expr.expression_defined);
    }
    ExprLine numbers;
    EXPECT_TRUE(numbers.eval("1+2").resolved);
}

TEST(Expression, ExternalUsedBeforeItsDeclarationInPassTwo) {
    ExprLine pass2;
    pass2.define("EXT", tms7::external, 1, 0, 20);
    EXPECT_EQ(pass2.eval("EXT+1").reloc, tms7::RK_EXTERNAL);
    EXPECT_TRUE(has_error(pass2.errors(), "Multiple or invalid declaration"));

    ExprLine pass1(0);
    pass1.define("EXT", tms7::external, 1, 0, 20);
    pass1.eval("EXT+1");
    EXPECT_EQ(pass1.errors(), "");
}

// A parenthesis opened inside the expression is matched first; the next closing one belongs to the
// caller and stays the current token. Without TERM_CLOSE, 1+2) is a syntax error.
TEST(Expression, CloseTerminatorEndsTheItemBeforeTheCallersParenthesis) {
    const struct { const char* text; std::uint32_t value; } cases[] = {
        {"1+2*3)", 7}, {"(1+2)*3)", 9}, {"-4)", v(-4)}, {"2),3", 2}, {"(1+2))", 3},
    };
    for (const auto& c : cases) {
        ExprLine line(0);
        ExprEntry e = line.eval(c.text, tms7::TERM_CLOSE);
        EXPECT_EQ(e.value, c.value) << c.text;
        EXPECT_EQ(line.as.expr.expr_top, 1) << c.text;
        EXPECT_EQ(line.as.token.token_class, tms7::TK_RPAREN) << c.text;
        EXPECT_EQ(line.errors(), "") << c.text;
    }
}

// The terminator is accepted only after a complete operand, and it does not excuse a parenthesis
// of the expression's own that was never closed.
TEST(Expression, CloseTerminatorAfterAnOperatorIsStillASyntaxError) {
    const char* cases[] = {")", "1+)", "-)", "(1+2"};
    for (const char* text : cases) {
        ExprLine line(0);
        line.eval(text, tms7::TERM_CLOSE);
        EXPECT_TRUE(has_error(line.errors(), "Syntax error")) << text;
    }
}

// An opening parenthesis groups where an operand is due and terminates after one. In (2+3)*2(B)
// the first groups, giving 5*2=10, and the second stops the parse.
TEST(Expression, OpenTerminatorEndsBeforeAnIndexRegister) {
    ExprLine line(0);
    line.define("TABLE", tms7::absolute, 0, 0x2000);
    ExprEntry e = line.eval("TABLE+1(B)", tms7::TERM_OPEN);
    EXPECT_EQ(e.value, 0x2001u);
    EXPECT_EQ(line.as.token.token_class, tms7::TK_LPAREN);
    EXPECT_EQ(line.errors(), "");

    ExprLine nested(0);
    EXPECT_EQ(nested.eval("(2+3)*2(B)", tms7::TERM_OPEN).value, 10u);
    EXPECT_EQ(nested.as.token.token_class, tms7::TK_LPAREN);

    ExprLine plain(0);
    plain.eval("5(B)");
    EXPECT_TRUE(has_error(plain.errors(), "Syntax error"));
}

// After a complete operand the same character is the comparison: 20H>10H is true, while 2*>A
// multiplies 2 by 10. In (>1F)>>1 both uses occur.
TEST(Expression, HexPrefixOnlyWhereAnOperandMustCome) {
    const struct { const char* text; std::uint32_t value; } cases[] = {
        {">1F", 0x1F}, {".NOT.>0F", v(-16)}, {"2*>A", 20}, {"20H>10H", v(-1)}, {"10H>20H", 0},
        {"(>1F)>>1", v(-1)},
    };
    for (const auto& c : cases) {
        ExprLine line(0);
        EXPECT_EQ(line.eval(c.text).value, c.value) << c.text;
        EXPECT_EQ(line.errors(), "") << c.text;
    }
    ExprLine alone(0);  // the prefix with nothing after it: an invalid digit, value 0
    EXPECT_EQ(alone.eval(">").value, 0u);
    EXPECT_TRUE(has_error(alone.errors(), "Invalid digit"));
}

}  // namespace
