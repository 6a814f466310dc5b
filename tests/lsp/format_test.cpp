/*
 * Tests the formatter without a server, from single lines up to whole source trees. A Lexer cuts a
 * line into fields and format_line lays them out at the columns of FormatOptions, or returns
 * nothing when the line is to stay as it is. format_source gathers the changes as LineEdits, which
 * apply_line_edits puts into the text. format_checked gives a refusal in place of edits where it
 * cannot show that the assembled object stays the same.
 */
#include "lsp/format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/fixture_files.h"

namespace tms7::lsp {
namespace {

struct FormatCase {
    const char* before;
    const char* after;  // nullptr: left as it is
    bool body = false;
};

TEST(Format, LinesAreLaidOutOrLeftAlone) {
    // The default fields start after 10, 18 and 36 characters. A field that already reaches the
    // next start is followed by one blank: AVERYLONGLABEL has 14 characters, so MOV begins after
    // 15 and ends at 18, and A,B begins after 19.
    const FormatCase cases[] = {
        {"LOOP ADD %1,R3 count up", "LOOP      ADD     %1,R3             count up"},
        {"\tNOP\t\tdo nothing", "          NOP                       do nothing"},
        {"LOOP:ADD A,B", "LOOP:     ADD     A,B"},
        {"Q :EQU 6", "Q :       EQU     6"},
        {"SIZE=40", "SIZE      =       40"},
        {" TEXT 'A  B' two blanks", "          TEXT    'A  B'            two blanks"},
        {" #PUT <1, 2>,X rest", "          #PUT    <1, 2>,X          rest"},
        {" #PUT <1, 2", "          #PUT    <1, 2"},
        {" END", "          END"},
        {"LABEL   ", "LABEL"},
        {"   \t ", ""},
        {"AVERYLONGLABEL MOV A,B", "AVERYLONGLABEL MOV A,B"},
        {"N\\@ LDA *R3", "N\\@       LDA     *R3", true},
        {" NOP comment \\ ", "          NOP                       comment \\ ", true},
        // Left as they are:
        {"* comment   line  ", nullptr},
        {"$defs   comment", nullptr},
        {" NOP,A", nullptr},
        {" XYZ A", nullptr},
        {"+X", nullptr},
        {" TEXT 'A\tB'", nullptr},
        {" NOP\x01x", nullptr},
        {" TEXT 'AB", nullptr},
    };
    Lexer lexer;
    for (const auto& c : cases) {
        // The body flag tells the lexer that the line stands inside a macro, as the two cases with
        // a backslash need.
        auto laid = format_line(c.before, lexer.line(c.before, c.body));
        if (c.after == nullptr) {
            EXPECT_FALSE(laid.has_value()) << c.before << " -> " << laid.value_or("");
        } else {
            EXPECT_EQ(laid.value_or("(left)"), c.after) << c.before;
        }
    }
}

TEST(Format, TabsAndOtherColumns) {
    Lexer lexer;
    FormatOptions tabs;
    tabs.tabs = true;
    tabs.columns = {8, 16, 32};
    const char* line = "LOOP ADD %1,R3 count up";
    EXPECT_EQ(format_line(line, lexer.line(line), tabs).value(), "LOOP\tADD\t%1,R3\t\tcount up");
    FormatOptions odd;
    odd.tabs = true;
    // The default starts are no multiples of 8, so tabs are filled up with blanks: after LOOP a
    // tab to 8 and two blanks to 10, after the operand tabs to 24 and 32 and four blanks to 36.
    EXPECT_EQ(format_line(line, lexer.line(line), odd).value(), "LOOP\t  ADD\t  %1,R3\t\t    count up");
    std::string wide = " BYTE " + std::string(240, '1');  // would pass column 254
    EXPECT_FALSE(format_line(wide, lexer.line(wide)).has_value());
}

TEST(Format, EditsAreMinimalAndRangesRestrictThem) {
    std::string text = " NOP\r\nL   NOP\n* x\n        NOP\n";
    auto edits = format_source(text);
    std::vector<LineEdit> expected = {{0, 1, 0, "         "}, {1, 4, 0, "      "}, {3, 8, 0, "  "}};
    EXPECT_EQ(edits, expected);
    EXPECT_EQ(apply_line_edits(text, edits), "          NOP\r\nL         NOP\n* x\n          NOP\n");
    // Both ends of the range belong to it.
    LineRange one{1, 1};
    EXPECT_EQ(format_source(text, {}, one).size(), 1u);
}

TEST(Format, CheckedRefusesWhatItCannotVerify) {
    auto missing = format_checked(" NOP\n$NOTHERE\n END\n", std::map<std::string, std::string>{});
    EXPECT_FALSE(missing.accepted);
    EXPECT_TRUE(missing.edits.empty());
    // A body line moved right makes its expansion longer than 254 columns.
    std::string argument(237, '1');
    // The expanded BYTE line grows from 16 + 237 = 253 to 18 + 237 = 255 characters.
    std::string text = "        MACRO   #M\n        BYTE    \\0\n        ENDMAC\n        #M      " + argument + "\n        END\n";
    auto grown = format_checked(text, std::map<std::string, std::string>{});
    EXPECT_FALSE(grown.accepted);
    EXPECT_NE(grown.refusal, "");
    auto fine = format_checked(" NOP\n END\n", std::map<std::string, std::string>{});
    EXPECT_TRUE(fine.accepted);
    EXPECT_EQ(fine.edits.size(), 2u);
}

// Every source of the fixtures and examples: the formatted text assembles
// to the same object, and formatting it again changes nothing. Include files
// are the .zsx files of the same tree, by name.
TEST(Format, FixturesAndExamplesKeepTheirObjectBytes) {
    namespace fs = std::filesystem;
    fs::path source_dir(TMS7_SOURCE_DIR);
    int checked = 0;
    int edited = 0;
    for (const fs::path& root : {source_dir / "tests/asm/fixtures", source_dir / "examples"}) {
        std::map<fs::path, std::map<std::string, std::string>> trees;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.path().extension() != ".zsx") continue;
            // The examples form one tree, so an include in one directory serves sources in
            // another; each fixture directory is a tree of its own. Two files with the same name
            // in one tree would leave one entry.
            fs::path tree = root == source_dir / "examples" ? root : entry.path().parent_path();
            std::string name = entry.path().filename().string();
            for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            trees[tree][name] = testing::read_fixture_file(entry.path());
        }
        for (const auto& [tree, files] : trees) {
            for (const auto& [name, text] : files) {
                auto check = format_checked(text, files, {}, {}, name);
                if (!check.accepted && check.refusal.find("no object") != std::string::npos) continue;  // an include's own text
                ++checked;
                EXPECT_TRUE(check.accepted) << tree / name << ": " << check.refusal;
                edited += check.edits.empty() ? 0 : 1;
                std::string formatted = apply_line_edits(text, check.edits);
                EXPECT_TRUE(format_source(formatted).empty()) << tree / name << " is not formatted in one go";
                // Moving formatted text to other columns makes the check work on lines that need
                // new gaps, with tabs and with narrow fields.
                for (FormatOptions options : {FormatOptions{{8, 16, 32}, true}, FormatOptions{{4, 9, 20}, false}}) {
                    auto other = format_checked(formatted, files, options, {}, name);
                    EXPECT_TRUE(other.accepted) << tree / name << ": " << other.refusal;
                }
            }
        }
    }
    // Skipped files do not count, so a walk that finds too little fails here.
    EXPECT_GE(checked, 10);
    EXPECT_GE(edited, 10);
}

}  // namespace
}  // namespace tms7::lsp
