/*
 * Drives the assembler over tiny in-memory sources that define and call macros, and judges the
 * expansion by what reaches the console. Macro bodies use made-up instructions such as BAD, so an
 * expanded line is rejected and echoed with its arguments and stack values filled in. One helper
 * collects those echoed lines in order; the other returns the console text after the banner, to be
 * searched for a message and its line number. Tests about generated labels look for the absence of
 * errors instead.
 */
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::after_banner;
using tms7::testing::assemble;

namespace {

// Each expanded line " BAD..." reports itself: the diagnostics show the
// expanded text. Returns those source lines in order.
std::vector<std::string> expanded(const std::string& source) {
    auto run = assemble({{"M.zsx", source}}, "M");
    std::vector<std::string> lines;
    const std::string key = ": Invalid instruction\n";
    for (std::size_t p = run.console.find(key); p != std::string::npos; p = run.console.find(key, p + 1)) {
        // The echoed line starts right after the newline that ends the key. If no newline follows
        // it, find gives npos and substr takes the rest.
        std::size_t start = p + key.size();
        lines.push_back(run.console.substr(start, run.console.find('\n', start) - start));
    }
    return lines;
}

std::string errors(const std::string& source) { return after_banner(assemble({{"M.zsx", source}}, "M").console); }

// The empty argument between the two commas counts, so \? gives 0004.
TEST(Macros, ArgumentsAreInserted) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\0_\\1_\\2_\\3 \\?\n ENDMAC\n #M A,<B, C>,,D\n END\n"),
              (std::vector<std::string>{" BADA_B, C__D 0004"}));
}

TEST(Macros, BlankAfterACommaEndsTheArguments) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\0\\1 \\?\n ENDMAC\n #M A, B\n END\n"),
              (std::vector<std::string>{" BADA 0001"}));
}

// An argument number is a single digit: \10 is argument 1 followed by a literal 0. \Z inserts
// nothing and only separates.
TEST(Macros, SeparatorAndDigitAfterAnArgument) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\1\\Z0 BAD\\10\n ENDMAC\n #M x,y\n END\n"),
              (std::vector<std::string>{" BADy0 BADy0"}));
}

// DATA names the labels of a count from 0. If pass 2 counted on, its calls would produce L0002 and
// L0003 instead.
TEST(Macros, UniqueCounterRestartsInEachPass) {
    auto run = assemble({{"M.zsx", " MACRO #M\nL\\@ NOP\n ENDMAC\n #M\n #M\n DATA L0000,L0001\n END\n"}}, "M");
    EXPECT_EQ(run.console.find("Error in"), std::string::npos) << run.console;
    EXPECT_EQ(run.exit_code, 0);
}

// \- takes the value below from the top one, 3 - 5 = -2, and \. shows the top again. Output is
// four characters wide, so 10000 appears as 0000.
TEST(Macros, StackArithmetic) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\L5\\L3\\- \\.\n ENDMAC\n #M\n END\n"),
              (std::vector<std::string>{" BAD-002 -002"}));
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\L7.\\U\\+\\I\\N \\L10000\\.\n ENDMAC\n #M\n END\n"),
              (std::vector<std::string>{" BAD000700140015-015 0000"}));
}

// The values pushed are last position, first position and argument number, with positions counted
// from 1. 3,1,0 gives ABC; 1,3,0 runs backwards and gives CBA. Argument 12 is an error and inserts
// nothing.
TEST(Macros, Substrings) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\L3\\L1\\L0\\\" \\L1\\L3\\L0\\\" \\L1\\L1\\L12\\\"x\n ENDMAC\n #M ABCDE\n END\n"),
              (std::vector<std::string>{" BADABC CBA x"}));
    EXPECT_NE(errors(" MACRO #M\n NOP \\L1\\L1\\L12\\\"\n ENDMAC\n #M ABCDE\n END\n").find("Macro parameter out of range"),
              std::string::npos);
}

TEST(Macros, ArgumentLength) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\L1\\%\n ENDMAC\n #M x,hello\n END\n"),
              (std::vector<std::string>{" BAD0005"}));
}

TEST(Macros, EleventhArgumentIsIgnored) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\?\\9\n ENDMAC\n #M 0,1,2,3,4,5,6,7,8,9,10\n END\n"),
              (std::vector<std::string>{" BAD00109"}));
}

TEST(Macros, StackOverflowAtTheHundredthPush) {
    std::string source = " MACRO #M\n NOP \\@\n ENDMAC\n";
    for (int i = 0; i < 100; ++i) source += " #M\n";
    source += " END\n";
    EXPECT_NE(errors(source).find("Error in 103: Over or underflow in macro stack, v=100\n"), std::string::npos);
}

// BADPa shows that the outer call has its own arguments back after #IN used \0 for b.
TEST(Macros, NestedCallsReturnToTheirCaller) {
    EXPECT_EQ(expanded(" MACRO #IN\n BADI\\0\n ENDMAC\n MACRO #OUT\n BADO\\0\n #IN \\1\n BADP\\0\n ENDMAC\n"
                       " #OUT a,b\n END\n"),
              (std::vector<std::string>{" BADOa", " BADIb", " BADPa"}));
}

TEST(Macros, EndmacIsNoPartOfTheBody) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD1\n BAD2\n ENDMAC\n #M\n MACRO #E\n ENDMAC\n #E\n END\n"),
              (std::vector<std::string>{" BAD1", " BAD2"}));
}

TEST(Macros, DefinitionErrors) {
    std::string text = errors(" ENDMAC\n MACRO\n #UNDEF\n MACRO #M\n ENDMAC\n MACRO #M\n ENDMAC\n END\n");
    EXPECT_NE(text.find("Error in 1: Unmatched MACRO or ENDMAC"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 2: Syntax error"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 3: Invalid instruction"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 6: Multiple or invalid declaration"), std::string::npos) << text;
}

// An END met here is not accepted as the end of the program, hence the second message.
TEST(Macros, EndInsideADefinition) {
    std::string text = errors(" MACRO #M\n END\n");
    EXPECT_NE(text.find("Error in 2: Unmatched MACRO or ENDMAC"), std::string::npos) << text;
    EXPECT_NE(text.find("Missing END-statement"), std::string::npos) << text;
}

TEST(Macros, ErrorsInsideADefinitionAreSilent) {
    EXPECT_EQ(errors(" MACRO #M\n BAD ;;;\n ENDMAC\n END\n").find("Error in"), std::string::npos);
}

// #UNDEFINED would be echoed as an invalid instruction if it were looked up, so the empty list
// covers both calls.
TEST(Macros, CallInAFalseBranchExpandsNothing) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\n ENDMAC\n IF 0\n #M\n #UNDEFINED\n ENDIF\n END\n"),
              (std::vector<std::string>{}));
}

TEST(Macros, DefinedInOneModuleCalledInTheNext) {
    EXPECT_EQ(expanded(" MACRO #M\n BAD\\0\n ENDMAC\n ENDMOD\n NAME TWO\n #M x\n END\n"),
              (std::vector<std::string>{" BADx"}));
}

TEST(Macros, IncludeInsideADefinitionBecomesBody) {
    auto run = assemble({{"M.zsx", " MACRO #M\n$body\n ENDMAC\n #M q\n END\n"}, {"body.zsx", " BAD\\0\n"}}, "M");
    EXPECT_NE(run.console.find(": Invalid instruction\n BADq\n"), std::string::npos) << run.console;
}

TEST(Macros, RunawayRecursionEndsTheRun) {
    auto run = assemble({{"M.zsx", " MACRO #R\n #R\n ENDMAC\n #R\n END\n"}}, "M");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.console.find("Fatal error: Macro calls nested deeper"), std::string::npos);
}

}  // namespace

namespace {

// Lines of one expansion share the call's line number; a symbol defined on an
// earlier line of the same expansion is still a backward reference.
TEST(Macros, EquInsideAnExpansionRefersBackWithoutDuplicate) {
    // \. repeats the number \@ pushed one line earlier, giving XX0000 with YY0000, then XX0001
    // with YY0001.
    auto run = assemble({{"M.zsx", " MACRO #M\nXX\\@ EQU 1\nYY\\. EQU XX\\.+1\n ENDMAC\nL #M\n #M\n END\n"}}, "M");
    EXPECT_EQ(run.console.find("Error in"), std::string::npos) << run.console;
    EXPECT_EQ(run.exit_code, 0);
}

TEST(Macros, ForwardReferenceInsideAnExpansionStillFindsADuplicate) {
    auto run = assemble({{"M.zsx", "X EQU 1\n MACRO #M\nX EQU Z\n ENDMAC\n #M\nZ EQU 2\n END\n"}}, "M");
    EXPECT_NE(run.console.find("Error in 5: Duplicate label"), std::string::npos) << run.console;
}

}  // namespace
