/*
 * Checks conditional assembly by seeing which lines reach the assembler. The names X1 to X4 are
 * not instructions, so each one assembled leaves an error with its line number, and a skipped one
 * leaves nothing; assembled_lines collects those numbers. The later tests read the console
 * directly for nesting, END, relocation and label errors.
 */
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::after_banner;
using tms7::testing::assemble;

namespace {

// The line numbers of the "Invalid instruction" errors: the lines assembled.
std::vector<int> assembled_lines(const std::string& source) {
    auto run = assemble({{"C.zsx", source}}, "C");
    std::vector<int> lines;
    const std::string key = "Error in ";
    for (std::size_t p = run.console.find(key); p != std::string::npos; p = run.console.find(key, p + 1)) {
        std::size_t colon = run.console.find(':', p);
        // 21 is the length of ": Invalid instruction"; other errors, such as bad nesting, are
        // passed over.
        if (run.console.compare(colon, 21, ": Invalid instruction") == 0) {
            // The number lies between the 9 characters of the key and the colon.
            lines.push_back(std::stoi(run.console.substr(p + key.size(), colon - p - key.size())));
        }
    }
    return lines;
}

TEST(Conditional, BranchesAreSelected) {
    EXPECT_EQ(assembled_lines(" IF 0\n X1\n ELSE\n X2\n ENDIF\n X3\n END\n"), (std::vector<int>{4, 6}));
    EXPECT_EQ(assembled_lines(" IF 1\n X1\n ELSE\n X2\n ENDIF\n END\n"), (std::vector<int>{2}));
    EXPECT_EQ(assembled_lines(" IF 2-2\n X1\n ENDIF\n END\n"), (std::vector<int>{}));
}

TEST(Conditional, NestedIfInsideASkippedBranchStaysOff) {
    EXPECT_EQ(assembled_lines(" IF 0\n IF 1\n X1\n ELSE\n X2\n ENDIF\n X3\n ENDIF\n X4\n END\n"),
              (std::vector<int>{9}));
}

TEST(Conditional, SecondElseTogglesAgain) {
    // ELSE inverts the current state each time, so a second one returns to the first branch
    // without an error.
    EXPECT_EQ(assembled_lines(" IF 1\n X1\n ELSE\n X2\n ELSE\n X3\n ENDIF\n END\n"), (std::vector<int>{2, 6}));
}

TEST(Conditional, StringComparisons) {
    // Strings match only with equal length and case.
    EXPECT_EQ(assembled_lines(" IF 'ABC'='ABC'\n X1\n ENDIF\n END\n"), (std::vector<int>{2}));
    EXPECT_EQ(assembled_lines(" IF 'ABC'='abc'\n X1\n ENDIF\n END\n"), (std::vector<int>{}));
    EXPECT_EQ(assembled_lines(" IF 'AB'<>'ABC'\n X1\n ENDIF\n END\n"), (std::vector<int>{2}));
    EXPECT_EQ(assembled_lines(" IF 'AB'.NE.'AB'\n X1\n ENDIF\n END\n"), (std::vector<int>{}));
    EXPECT_EQ(assembled_lines(" IF 'A'.EQ.'A' comment\n X1\n ENDIF\n END\n"), (std::vector<int>{2}));
    // An operator after the second string makes it an expression: 'A' = 'B'+1 is false.
    EXPECT_EQ(assembled_lines(" IF 'A'='B'+1\n X1\n ENDIF\n END\n"), (std::vector<int>{}));
    // The addition comes before the comparison: 'A'+1 is 66, the code of 'B'.
    EXPECT_EQ(assembled_lines(" IF 'B'='A'+1\n X1\n ENDIF\n END\n"), (std::vector<int>{2}));
}

TEST(Conditional, NestingErrorsAreForced) {
    auto run = assemble({{"C.zsx", " ENDIF\n ELSE\n END\n"}}, "C");
    std::string text = after_banner(run.console);
    EXPECT_NE(text.find("Error in 1: Bad ELSE or ENDIF nesting"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 2: Bad ELSE or ENDIF nesting"), std::string::npos) << text;
}

TEST(Conditional, EndInsideASkippedBranch) {
    // END is recognised even while lines are skipped: it ends the source, and the open IF is
    // reported at its line.
    auto run = assemble({{"C.zsx", " IF 0\n END\n"}}, "C");
    EXPECT_NE(run.console.find("Error in 2: Bad ELSE or ENDIF nesting"), std::string::npos) << run.console;
    EXPECT_EQ(run.console.find("Missing END"), std::string::npos);
    EXPECT_EQ(run.exit_code, 2);
}

TEST(Conditional, MissingEndInsideASkippedBranchIsReported) {
    // Skipping must not hide that the source ran out before an END.
    auto run = assemble({{"C.zsx", " IF 0\n NOP\n"}}, "C");
    EXPECT_NE(run.console.find("Missing END-statement"), std::string::npos);
}

TEST(Conditional, RelocatableConditionCountsAsTrue) {
    auto run = assemble({{"C.zsx", " RSEG CODE\nL NOP\n IF L\n X1\n ENDIF\n END\n"}}, "C");
    EXPECT_NE(run.console.find("Error in 3: Expression is not absolute"), std::string::npos) << run.console;
    EXPECT_NE(run.console.find("Error in 4: Invalid instruction"), std::string::npos) << run.console;
}

TEST(Conditional, LabelsInSkippedBranchesStayUndefined) {
    // Neither an EQU nor a label on an instruction defines anything while skipped, so the later
    // DATA finds L missing.
    auto run = assemble({{"C.zsx", " IF 0\nL EQU 5\nM NOP\n ENDIF\n DATA L,M\n END\n"}}, "C,C");
    EXPECT_NE(run.console.find("Undefined label: L"), std::string::npos) << run.console;
}

}  // namespace
