// Whole assemblies in memory, looking at the listing they produce.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/assembly_run.h"

using tms7::testing::assemble;

namespace {

// The listing lines from the one numbered `first` up to the summary.
std::string body_from(const std::string& listing, const std::string& first) {
    // The search for the end begins at the start position, so a summary printed earlier in the
    // listing is not taken.
    std::size_t start = listing.find(first);
    // The newline matched here belongs to the empty line before the summary, so the last body line
    // keeps its own.
    std::size_t end = listing.find("\n    Errors:", start);
    // An empty result makes the caller's comparison fail, where substr with npos as its start
    // would throw.
    if (start == std::string::npos || end == std::string::npos) return "";
    return listing.substr(start, end - start);
}

TEST(ListingRun, ControlsHideTheirOwnLinesAndWhatTheySwitchOff) {
    const std::string source =
        " NOP\n"
        " LSTOUT -\n"
        " NOP\n"
        " LSTOUT +\n"
        " LSTEXP -\n"
        " MACRO #M\n"
        " NOP\n"
        " ENDMAC\n"
        " #M\n"
        " PAGE\n"
        " LSTCOD -\n"
        " TEXT 'ABCDEFG'\n"
        " LSTCOD +\n"
        " TEXT 'ABCDEFG'\n"
        " END\n";
    auto run = assemble({{"P.zsx", source}}, "P,P,P");
    EXPECT_EQ(body_from(run.file("P.lst"), "    1  0000"),
              "    1  0000 00         NOP\n"
              "    6  0002            MACRO #M\n"
              "    7                  NOP\n"
              "    8  0002            ENDMAC\n"
              "    9  0002            #M\n"
              "   11  0003            LSTCOD -\n"
              "   12  0003 41424344   TEXT 'ABCDEFG'\n"
              "   13  000A            LSTCOD +\n"
              "   14  000A 41424344   TEXT 'ABCDEFG'\n"
              "       000E 454647\n"
              "   15  0011            END\n");
}

TEST(ListingRun, LstforSwitchesTheFormattedFieldFromItsOwnLineOn) {
    // The statement that makes LSTFOR positive is itself listed formatted, in
    // any case of the word, after a label with or without a colon; one in a
    // macro body works where the body is expanded; a counter that stays at 0
    // or below keeps the lines as they stand.
    const std::string source =
        " NOP ;a\n"
        "L1 lstfor + ;on\n"
        " MOV A,B ;f\n"
        "LBL2\n"
        " MACRO #M\n"
        " LSTFOR -\n"
        "IN LSTFOR +\n"
        " NOP ;in\n"
        " ENDMAC\n"
        " #M\n"
        " LSTFOR -\n"
        " LSTFOR -\n"
        " NOP ;off\n"
        "LONGLABEL12 : LstFor +\n"
        " NOP ;still off\n"
        "X: LSTFOR   +   ;on again\n"
        " NOP ;on\n"
        " = 5\n"
        " END\n";
    auto run = assemble({{"P.zsx", source}}, "P,P,P");
    EXPECT_EQ(body_from(run.file("P.lst"), "    1  0000"),
        "    1  0000 00         NOP ;a\n"
        "    2  0001           L1        lstfor  +                 ;on\n"
        "    3  0001 C0                  MOV     A,B               ;f\n"
        "    4  0002           LBL2\n"
        "    5  0002                     MACRO   #M\n"
        "    6                  LSTFOR -\n"
        "    7                 IN LSTFOR +\n"
        "    8                  NOP ;in\n"
        "    9  0002                     ENDMAC\n"
        "   10  0002                     #M\n"
        "    /  0002            LSTFOR -\n"
        "    /  0002           IN        LSTFOR  +\n"
        "    /  0002 00                  NOP                       ;in\n"
        "   11  0003            LSTFOR -\n"
        "   12  0003            LSTFOR -\n"
        "   13  0003 00         NOP ;off\n"
        "   14  0004           LONGLABEL12 : LstFor +\n"
        "   15  0004 00         NOP ;still off\n"
        "   16  0005           X:        LSTFOR  +                 ;on again\n"
        "   17  0005 00                  NOP                       ;on\n"
        "   18  0006                     =       5\n"
        "   19  0006                     END\n");
}

TEST(ListingRun, PagsizGivesPagesOfThreeHeaderLinesAndTheRest) {
    std::string source = " PAGSIZ 20\n TITL 'T'\n";
    for (int i = 0; i < 60; ++i) source += " NOP\n";
    source += " END\n";
    auto run = assemble({{"P.zsx", source}}, "P,P,P");
    const std::string& listing = run.file("P.lst");
    std::vector<std::size_t> feeds;
    // Each search starts one past the last hit; starting on it would find the same form feed for
    // ever.
    for (std::size_t p = listing.find('\f'); p != std::string::npos; p = listing.find('\f', p + 1)) feeds.push_back(p);
    // The loop below skips the first and last page, so four feeds leave at least two full pages to
    // check.
    ASSERT_GE(feeds.size(), 4u);
    // The pages between the first (with the front page) and the last are full.
    for (std::size_t i = 1; i + 1 < feeds.size(); ++i) {
        std::string page = listing.substr(feeds[i], feeds[i + 1] - feeds[i]);
        // The 20 newlines include the header, which leaves 17 lines for statements.
        EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 20) << i;
        // The header is compared up to the page number: form feed, T, 69 blanks, Page and a number
        // in four columns make 79 characters. Index 1 is page 2, and from page 10 on one blank
        // fewer keeps the width.
        EXPECT_EQ(page.substr(0, 79), "\fT" + std::string(69, ' ') + "Page" + (i + 1 < 10 ? "   " : "  ") +
                                          std::to_string(i + 1));
    }
}

TEST(ListingRun, CrossReferencesCarryOverForSurvivingSymbols) {
    const std::string source =
        " NAME FIRST\n"
        "K DEFINE 5\n"
        " DATA K\n"
        " ENDMOD\n"
        " NAME SECOND\n"
        " DATA K+K+K\n"
        "L EQU K\n"
        " END\n";
    // The last field holds the options; X there asks for the cross-reference table.
    auto run = assemble({{"X.zsx", source}}, "X,X,X,X");
    const std::string& listing = run.file("X.lst");
    // K keeps its value 5 after ENDMOD, so the sum is 15, or 000F. The address starts again at
    // 0000 for the second module.
    EXPECT_NE(listing.find("    6  0000 000F       DATA K+K+K\n"), std::string::npos);  // K still found
    // The rows are searched for behind the second module's summary box, so a row from the first
    // module's table cannot satisfy the checks.
    std::size_t second = listing.find("# SECOND #");
    ASSERT_NE(second, std::string::npos);
    EXPECT_NE(listing.find("  K         0005  A#        2        3     6     7\n", second), std::string::npos);
    EXPECT_NE(listing.find("  L         0005  A         7   \n", second), std::string::npos);
    // The totals span both modules: two DATA words of two bytes each.
    EXPECT_NE(listing.find("\n    Errors:  None    \n    Bytes:   4       \n    Modules: 2\n"), std::string::npos);
    EXPECT_EQ(run.exit_code, 0);
}

TEST(ListingRun, OptionEListsOnlyErrorsFrontPageAndSummaries) {
    auto run = assemble({{"Q.zsx", " NOP\n BAD\n END\n"}}, "Q,Q,Q,E");
    const std::string& listing = run.file("Q.lst");
    // The message and the end-of-pass notice come from pass 1, so they stand ahead of the front
    // page.
    EXPECT_EQ(listing.substr(0, 52), "Error in 2: Invalid instruction\n BAD\n ^\n\n    End of ");
    EXPECT_NE(listing.find("#       Options  =   e "), std::string::npos);
    // The correct NOP must not be listed.
    EXPECT_EQ(listing.find("    1  0000"), std::string::npos);
    EXPECT_NE(listing.find("    Errors:  1               #####\n"), std::string::npos);
}

TEST(ListingRun, ConsoleListingHasNoFrontPageAndShowsTheSummaryOnce) {
    auto run = assemble({{"Q.zsx", " NOP\n END\n"}}, "Q,CON,Q");
    // This text would match the front page's top border running into its next row. The module box
    // cannot match, because its rows begin with the summary text.
    EXPECT_EQ(run.console.find("####\n#"), std::string::npos);
    const std::string summary = "    Errors:  None";
    std::size_t first = run.console.find(summary);
    ASSERT_NE(first, std::string::npos);
    // The summary normally goes to both the listing and the console, so with the listing on the
    // console a second copy could appear.
    EXPECT_EQ(run.console.find(summary, first + 1), std::string::npos);
    EXPECT_NE(run.console.find("    1  0000 00         NOP\n"), std::string::npos);
}

}  // namespace
