/*
 * Assembles small programs given as pairs of file name and text, then searches the captured
 * console for the exact reports. A report holds the line number, the message, the source line as
 * the assembler keeps it and a caret, so the searches also show how tabs, line ends and overlong
 * lines were treated. Once an include has been opened, the place becomes two numbers: lines read
 * in all, and the line within the named file.
 */
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::after_banner;
using tms7::testing::assemble;

namespace {

std::string lines(int n, const std::string& text) {
    std::string out;
    for (int i = 0; i < n; ++i) out += text + "\n";
    return out;
}

TEST(Includes, LineNumbersAcrossAnIncludeFile) {
    // Included from line 5 of the main file, ten lines long.
    auto run = assemble({{"MAIN.zsx", lines(4, " NOP") + "$inc\n BAD\n END\n"}, {"inc.zsx", lines(10, " NOP")}},
                        "MAIN");
    EXPECT_NE(run.console.find("Error in 16/6 in \"main.zsx\" : Invalid instruction\n BAD\n ^\n"),
              std::string::npos)
        << run.console;
}

TEST(Includes, HeaderNamesTheIncludeFile) {
    auto run = assemble({{"MAIN.zsx", " NOP\n$defs\n END\n"}, {"DEFS.ZSX", " NOP\n NOP\n BAD COUNT\n"}}, "MAIN");
    // Two lines of MAIN and three of the include make 5. The lower-case $defs finds DEFS.ZSX.
    EXPECT_NE(run.console.find("Error in 5/3 in \"defs.zsx\" : Invalid instruction"), std::string::npos)
        << run.console;
}

TEST(Includes, NoFilePartBeforeTheFirstInclude) {
    auto run = assemble({{"MAIN.zsx", " BAD\n$inc\n END\n"}, {"inc.zsx", " NOP\n"}}, "MAIN");
    // The report has one number and no file name, although the source includes a file later on.
    EXPECT_NE(run.console.find("Error in 1: Invalid instruction"), std::string::npos);
}

TEST(Includes, SecondExtensionAndItsFailureReport) {
    // inc.zsx is absent, so inc.s12 is used, and the failed first attempt must not show on the
    // console.
    auto ok = assemble({{"MAIN.zsx", "$inc\n END\n"}, {"inc.s12", " BAD\n"}}, "MAIN");
    EXPECT_NE(ok.console.find("Error in 2/1 in \"inc.s12\" : Invalid instruction"), std::string::npos);
    EXPECT_EQ(ok.console.find("Could not open"), std::string::npos);

    auto missing = assemble({{"MAIN.zsx", "$inc\n BAD\n END\n"}}, "MAIN");
    std::string text = after_banner(missing.console);
    // With both files absent, the report gives the last name tried.
    EXPECT_NE(text.find("Could not open \"inc.s12\"   code: 2\n"), std::string::npos);
    EXPECT_NE(text.find("Error in 1: No such file\n$inc\n^\n"), std::string::npos) << text;
    // The source ends at the failed include: the next line is never read.
    EXPECT_EQ(text.find("Invalid instruction"), std::string::npos);
    EXPECT_EQ(missing.exit_code, 2);
}

TEST(Includes, NameWithExtensionIsOpenedUnchanged) {
    auto run = assemble({{"MAIN.zsx", "$inc.asm\n END\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Could not open \"inc.asm\"   code: 2"), std::string::npos);
}

TEST(Includes, EmptyNameIsNoSuchFile) {
    // A blank straight after $ leaves the name as empty as a bare $ does, and the error comes
    // without an attempt to open a file.
    for (const char* line : {"$", "$ inc"}) {
        auto run = assemble({{"MAIN.zsx", std::string(line) + "\n END\n"}}, "MAIN");
        EXPECT_NE(run.console.find("No such file"), std::string::npos) << line;
        EXPECT_EQ(run.console.find("Could not open"), std::string::npos) << line;
    }
}

TEST(Includes, ThreeLevelsAreAllowedAndTheFourthIsNot) {
    auto three = assemble({{"MAIN.zsx", "$a\n END\n"}, {"a.zsx", "$b\n"}, {"b.zsx", "$c\n"}, {"c.zsx", " BAD\n"}},
                          "MAIN");
    EXPECT_NE(three.console.find("in \"c.zsx\" : Invalid instruction"), std::string::npos) << three.console;
    // d.zsx exists, so the refusal comes from the depth and not from a missing file.
    auto four = assemble({{"MAIN.zsx", "$a\n END\n"}, {"a.zsx", "$b\n"}, {"b.zsx", "$c\n"}, {"c.zsx", "$d\n"},
                          {"d.zsx", " NOP\n"}},
                         "MAIN");
    EXPECT_NE(four.console.find(": Too deep file nesting, >3\n$d\n"), std::string::npos) << four.console;
}

TEST(Includes, NamesMatchWithoutRegardToCase) {
    auto run = assemble({{"MAIN.zsx", "$DEFS\n END\n"}, {"defs.zsx", " BAD\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Invalid instruction"), std::string::npos);
}

TEST(SourceLines, TabsExpandToMultiplesOfEight) {
    // The first tab adds eight blanks, the one after abc only five, so BAD begins in column 9 on
    // both lines.
    auto run = assemble({{"MAIN.zsx", "\tBAD\nabc\tBAD\n END\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Error in 1: Invalid instruction\n        BAD\n        ^\n"), std::string::npos);
    EXPECT_NE(run.console.find("Error in 2: Invalid instruction\nabc     BAD\n        ^\n"), std::string::npos);
}

TEST(SourceLines, LengthLimitIs254Characters) {
    std::string ok = " NOP" + std::string(250, ' ');
    auto fine = assemble({{"MAIN.zsx", ok + "\n END\n"}}, "MAIN");
    EXPECT_EQ(fine.console.find("Too long line"), std::string::npos);

    // 4 + 250 = 254 characters were still accepted above. At 255 the line is cut to its first 254
    // and the caret goes to column 1.
    std::string too_long = " NOP" + std::string(251, ' ');
    auto cut = assemble({{"MAIN.zsx", too_long + "\n END\n"}}, "MAIN");
    EXPECT_NE(cut.console.find("Error in 1: Too long line\n" + too_long.substr(0, 254) + "\n^\n"),
              std::string::npos);
}

TEST(SourceLines, TabCrossingTheLimitStopsAt254) {
    // The text before the tabs is 250 long. The first tab would fill up to column 256, so only
    // four blanks of it are kept, and the X is lost.
    std::string line = " NOP" + std::string(246, ' ') + "\t\tX";
    auto run = assemble({{"MAIN.zsx", line + "\n END\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Error in 1: Too long line\n" + (" NOP" + std::string(250, ' ')) + "\n"),
              std::string::npos);
}

TEST(SourceLines, EndlessLineLosesItsTail) {
    std::string line = " BAD" + std::string(100000, 'x');
    auto run = assemble({{"MAIN.zsx", line + "\n END\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Error in 1: Too long line"), std::string::npos);
    EXPECT_EQ(run.exit_code, 2);
}

TEST(SourceLines, CrLfAndCtrlZ) {
    auto run = assemble({{"MAIN.zsx", " BAD\r\n END\r\n\x1a BAD2\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Error in 1: Invalid instruction\n BAD\n ^\n"), std::string::npos);
    EXPECT_EQ(run.console.find("BAD2"), std::string::npos);
}

TEST(SourceLines, NulByteMeansNotATextFile) {
    // The length is given because a plain literal would end at the first NUL: 5 + 1 + 3 + 3 = 12
    // bytes. The literal is split because the E would otherwise be read as part of the hexadecimal
    // escape.
    auto run = assemble({{"MAIN.zsx", std::string(" NOP\n\x7f" "ELF\0\0\0\n", 12)}}, "MAIN");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.console.find("\"main.zsx\" is not a text file (NUL byte in line 2)"), std::string::npos)
        << run.console;
}

TEST(SourceLines, MissingEndIsReported) {
    auto run = assemble({{"MAIN.zsx", " NOP\n"}}, "MAIN");
    EXPECT_NE(run.console.find("Error in 1: Missing END-statement"), std::string::npos);
    EXPECT_EQ(run.exit_code, 2);
    // The output file is there even though the run failed.
    EXPECT_TRUE(run.files.count("MAIN.r12"));
}

TEST(Statements, LabelAndInstructionErrors) {
    auto run = assemble({{"MAIN.zsx", "+X NOP\nLBL: FOO\n NOP,\n"}}, "MAIN");
    std::string text = after_banner(run.console);
    EXPECT_NE(text.find("Error in 1: Invalid label\n+X NOP\n^\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 2: Invalid instruction\nLBL: FOO\n     ^\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Error in 3: Space or end-of-line expected\n NOP,\n    ^\n"), std::string::npos) << text;
}

TEST(Statements, OneErrorPerLine) {
    // Each of the three characters is an error by itself, but only the first may be reported.
    auto run = assemble({{"MAIN.zsx", " ; ; ;\n"}}, "MAIN");
    std::string text = after_banner(run.console);
    std::size_t first = text.find("Invalid character");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(text.find("Invalid character", first + 1), std::string::npos);
}

}  // namespace
