// Listing lines, continuation lines, the formatted source field and paging.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "listing/formatted_field.h"
#include "listing/listing.h"
#include "support/line_fixture.h"

using tms7::testing::LineFixture;

namespace {

// A pass-2 context with an open list file "T.LST" and a listed line.
struct ListingFixture : LineFixture {
    // The index counts from 0, so the default 1 means pass 2 and index 0 gives the pass 1 case.
    // The list file lives in memory and both listing switches start on, so a test turns off just
    // the one it is about.
    explicit ListingFixture(int pass_index = 1) : LineFixture(pass_index) {
        int error = 0;
        as.source.list_file.output = mem.create_output("T.LST", error);
        as.listing.listing_enabled = true;
        as.listing.list_this_line = true;
    }

    // A source line as the driver leaves it before list_line.
    void line(const std::string& text, int number, std::uint32_t location, std::vector<int> bytes = {}) {
        // Puts the listing state in a known form and clears `formatted_length`, `hide_location`
        // and the old byte count. A test that wants a hidden location, a formatted field or a
        // different count must therefore set it after this call.
        set_line(text);
        as.pass().line_number = number;
        as.location.line_location = location;
        as.driver.hide_location = false;
        as.listing.formatted_length = 0;
        as.location.line_byte_count = static_cast<std::int16_t>(bytes.size());
        // `line_bytes` is filled from index 1, so the first byte of the statement is
        // `line_bytes[1]`. The copy stops at `LINE_BYTES_LIMIT`, while the count above takes the
        // full size of the vector.
        for (std::size_t i = 0; i < bytes.size() && i < tms7::LINE_BYTES_LIMIT; ++i) {
            as.listing.line_bytes[i + 1] = static_cast<std::uint8_t>(bytes[i]);
        }
    }

    // Returns a reference to the file's text, not a copy, so text listed later shows through a
    // reference taken earlier.
    const std::string& listing() { return mem.files["T.LST"]; }
};

// Fixes the column layout the other tests build on: five places for the number, two blanks, four
// hex digits of location, one blank, eight places for code and two blanks. The source begins at
// column 22 counted from 0, and here its own leading blank puts ADD at 23.
TEST(ListingLine, TwoBytesShowLineNumberLocationCodeAndSource) {
    ListingFixture f;
    f.line(" ADD R3,A", 12, 0x1000, {0x18, 0x03});
    tms7::list_line(f.as);
    EXPECT_EQ(f.listing(), "   12  1000 1803       ADD R3,A\n");
}

TEST(ListingLine, LineNumbersOfEveryLengthFillOrWidenTheirField) {
    // Five places, the leading zeros blank; a longer number widens the field.
    const std::pair<int, const char*> cases[] = {
        {0, "    0"}, {7, "    7"}, {10, "   10"}, {99, "   99"}, {100, "  100"}, {1005, " 1005"},
        {10000, "10000"}, {99999, "99999"}, {100000, "100000"}, {123456, "123456"}, {999999, "999999"},
        {1000000, "1000000"}, {9999999, "9999999"}, {10000000, "10000000"}, {2147483647, "2147483647"},
        {-5, "   -5"}, {-123456, "-123456"},
    };
    // The sign counts as part of the width: -5 gets three blanks in front, while -123456 takes
    // seven places and pushes the rest of the line right by two.
    for (const auto& [number, shown] : cases) {
        ListingFixture f;
        f.line(" NOP", number, 0x0100, {0x00});
        tms7::list_line(f.as);
        // The tail is the same for all the numbers, so a field that is too wide or too narrow
        // shows as a shift of the location.
        EXPECT_EQ(f.listing(), std::string(shown) + "  0100 00         NOP\n") << number;
    }
}

TEST(ListingLine, LocationIsHiddenForUnassembledAndHiddenLines) {
    for (bool assembling : {true, false}) {
        ListingFixture f;
        // `line` has to come first because it clears `hide_location`. In both rounds the 17 places
        // between number and source stay blank: 2 + 4 + 1 + 8 + 2, so the comment still begins at
        // column 22.
        f.line("* comment", 3, 0x1234);
        // Hidden while assembling, or not hidden but assembly switched off.
        f.as.driver.hide_location = assembling;
        f.as.driver.assembling = assembling;
        tms7::list_line(f.as);
        EXPECT_EQ(f.listing(), "    3                 * comment\n");
    }
}

TEST(ListingLine, NineBytesGiveContinuationLinesUnlessCodeListingIsOff) {
    // Nine bytes split as 4 + 4 + 1, so the lines carry the locations 2000, 2004 and 2008. A
    // continuation line leaves the number field blank and has no source text.
    const std::vector<int> text = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I'};
    ListingFixture on;
    on.line(" TEXT 'ABCDEFGHI'", 4, 0x2000, text);
    tms7::list_line(on.as);
    EXPECT_EQ(on.listing(),
              "    4  2000 41424344   TEXT 'ABCDEFGHI'\n"
              "       2004 45464748\n"
              "       2008 49\n");

    ListingFixture off;
    // With `lstcod` at 0 the first four bytes stay on the main line and just the continuation
    // lines go. The bytes from the fifth on are then not shown at all.
    off.as.pass().lstcod = 0;
    off.line(" TEXT 'ABCDEFGHI'", 4, 0x2000, text);
    tms7::list_line(off.as);
    EXPECT_EQ(off.listing(), "    4  2000 41424344   TEXT 'ABCDEFGHI'\n");
}

TEST(ListingLine, ExactlyFourAndEightBytesEndWithoutAnEmptyContinuation) {
    ListingFixture four;
    // Four bytes fill the code field exactly. A continuation test that was off by one would add a
    // line at 0004 with no bytes on it.
    four.line(" DATA 1,2", 1, 0, {0, 1, 0, 2});
    tms7::list_line(four.as);
    EXPECT_EQ(four.listing(), "    1  0000 00010002   DATA 1,2\n");

    ListingFixture eight;
    // The second group starts at FFFE + 4 = 10002 hex, of which the listing shows the low four
    // digits, 0002.
    eight.line(" LONG 1,2", 1, 0xFFFE, {0, 0, 0, 1, 0, 0, 0, 2});
    tms7::list_line(eight.as);
    // The continuation location wraps within 16 bits.
    EXPECT_EQ(eight.listing(), "    1  FFFE 00000001   LONG 1,2\n       0002 00000002\n");
}

TEST(ListingLine, MoreThanTheStoredBytesListsOnlyTheStoredOnes) {
    ListingFixture f;
    std::vector<int> bytes(tms7::LINE_BYTES_LIMIT, 0xAA);
    f.line(" TEXT 'long'", 1, 0, bytes);
    // The count is raised to 200 after `line` has set it to 160, the number of bytes stored. A
    // statement may thus report more bytes than the array holds, and the lister must stop at the
    // array's limit instead of reading on to 200.
    f.as.location.line_byte_count = 200;
    tms7::list_line(f.as);
    const std::string& out = f.listing();
    // One main line and (160 - 4) / 4 continuation lines, the last at 156 = 9CH.
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1 + 39);
    EXPECT_NE(out.find("       009C AAAAAAAA\n"), std::string::npos);
    // A0 hex is 160, the location a fortieth continuation line would have, so finding it would
    // mean that bytes beyond the stored ones were listed.
    EXPECT_EQ(out.find("00A0"), std::string::npos);
}

TEST(ListingLine, WideListingShowsFileLevelAndLineInFile) {
    ListingFixture f;
    // The wide form adds seven places after the line number: a blank, the file level in one place
    // and the line within the file in five. The continuation line moves right by the same seven,
    // from 7 leading blanks to 14, so that locations stay under each other.
    f.as.pass().lstwid = 1;
    f.as.pass().file_level = 1;
    f.as.pass().file_line_number = 7;
    f.line(" TEXT 'ABCDE'", 30, 0x0100, {'A', 'B', 'C', 'D', 'E'});
    tms7::list_line(f.as);
    EXPECT_EQ(f.listing(),
              "   30 1    7  0100 41424344   TEXT 'ABCDE'\n"
              "              0104 45\n");
}

TEST(ListingLine, MacroExpansionLineShowsSlashAndNoFilePosition) {
    // The slash stands in the last place of the number field, where 9 would have been. In the wide
    // form the seven extra places are kept but left blank, so 0010 is in the same column as on
    // ordinary lines of that width.
    for (int wide : {0, 1}) {
        ListingFixture f;
        f.as.pass().lstwid = static_cast<std::int16_t>(wide);
        f.as.driver.expanding_macro = true;
        f.line(" NOP", 9, 0x0010, {0x00});
        tms7::list_line(f.as);
        EXPECT_EQ(f.listing(), wide ? "    /         0010 00         NOP\n" : "    /  0010 00         NOP\n");
    }
}

TEST(ListingLine, ListedOnlyInPass2WhenEnabledAndSelected) {
    struct Case { int pass; bool enabled; bool selected; bool listed; };
    // The first case has all three conditions met, and each of the others breaks a single one.
    // This shows that no condition can stand in for another.
    const Case cases[] = {
        {1, true, true, true}, {0, true, true, false}, {1, false, true, false}, {1, true, false, false},
    };
    for (const Case& c : cases) {
        ListingFixture f(c.pass);
        f.as.listing.listing_enabled = c.enabled;
        f.as.listing.list_this_line = c.selected;
        f.line(" NOP", 1, 0, {0});
        tms7::list_line(f.as);
        EXPECT_EQ(!f.listing().empty(), c.listed) << c.pass << c.enabled << c.selected;
    }
}

// Builds the formatted field the way the driver does for a statement with a
// label, an operand and a comment.
void format_statement(ListingFixture& f, const std::string& text) {
    // The calls must follow the order of the source, since each copy takes the current token or
    // the text from it onward and `next_token` moves past it. The first copy relies on `set_line`
    // having made the label the current token.
    tms7::Assembler& as = f.as;
    f.set_line(text);
    tms7::format_copy_token(as);  // label
    tms7::next_token(as);
    // Blanks between label and colon are dropped before the colon is looked for, so "LOOP  :"
    // comes out as "LOOP:". Without this step the colon would not be recognised and would be
    // copied as the mnemonic.
    if (as.token.token_class == tms7::TK_BLANK) tms7::next_token(as);
    if (as.token.token_class == tms7::TK_COLON) {
        tms7::format_copy_token(as);
        tms7::next_token(as);
    }
    if (as.token.token_class == tms7::TK_BLANK) tms7::next_token(as);
    tms7::format_tab(as, 1);
    tms7::format_copy_token(as);  // mnemonic
    tms7::next_token(as);
    tms7::format_tab(as, 2);
    if (as.token.token_class == tms7::TK_BLANK) tms7::next_token(as);
    // `line_position` is already past the current token, so taking off the token's length gives
    // the place where the operand begins. It has to be saved before the loop below, which walks to
    // the blank or line end that closes the operand.
    as.driver.operand_start = as.token.line_position - as.token.token_length;
    while (as.token.token_class != tms7::TK_BLANK && as.token.token_class != tms7::TK_EOL) tms7::next_token(as);
    tms7::format_copy_operand(as);
    tms7::format_tab(as, 3);
    tms7::format_copy_rest(as);
}

std::string formatted_text(const tms7::Assembler& as) {
    std::string text;
    // The formatted line counts from 1 and may hold end markers within its length. Stopping at the
    // first one gives the text that a reader of the listing would see.
    for (int i = 1; i <= as.listing.formatted_length && as.listing.formatted_line[i] != tms7::END_OF_LINE; ++i) {
        text += static_cast<char>(as.listing.formatted_line[i]);
    }
    return text;
}

TEST(FormattedSource, FieldsStartAtTheTabColumns) {
    struct Case { const char* source; const char* formatted; };
    // Counted from 0, the tabs are at columns 10, 18 and 36. A field that has already passed its
    // tab gets one blank instead: VERYLONGLABEL takes 13 places, so MOV begins at 14, and the
    // operand is back on its tab at 18.
    const Case cases[] = {
        {"LOOP:DEC R5", "LOOP:     DEC     R5"},
        {"LOOP  : DEC   R5    count down", "LOOP:     DEC     R5                count down"},
        {"VERYLONGLABEL MOV %>12,B  c", "VERYLONGLABEL MOV %>12,B            c"},
        {"L ADD R3,A   ", "L         ADD     R3,A              "},  // tab 3 is reached before the end
    };
    for (const Case& c : cases) {
        ListingFixture f;
        format_statement(f, c.source);
        EXPECT_EQ(formatted_text(f.as), c.formatted) << c.source;
    }
}

TEST(FormattedSource, ListedInsteadOfTheSourceWithLstfor) {
    ListingFixture f;
    f.as.pass().lstfor = 1;
    format_statement(f, "LOOP:DEC R5");
    // These fields are set by hand because `line` would clear `formatted_length` and with it the
    // field just built. The label has no leading blank, so it begins right at column 22.
    f.as.pass().line_number = 2;
    f.as.location.line_location = 0x0020;
    f.as.location.line_byte_count = 2;
    f.as.listing.line_bytes[1] = 0xBA;
    f.as.listing.line_bytes[2] = 0x05;
    f.as.driver.hide_location = false;
    tms7::list_line(f.as);
    EXPECT_EQ(f.listing(), "    2  0020 BA05      LOOP:     DEC     R5\n");
}

TEST(FormattedSource, HiddenLocationListsTheRawSource) {
    ListingFixture f;
    f.as.pass().lstfor = 1;
    // `line` comes before the other two steps as it resets both the formatted length and the
    // hidden flag. A formatted field does exist when the line is listed, yet the hidden location
    // makes the raw text win, with its runs of blanks kept.
    f.line("*   comment   line", 1, 0);
    f.as.driver.hide_location = true;
    tms7::format_copy_rest(f.as);
    tms7::list_line(f.as);
    EXPECT_EQ(f.listing(), "    1                 *   comment   line\n");
}

TEST(FormattedSource, EndedLineAppendsTheEndMarkerAtEachTab) {
    ListingFixture f;
    // The statement ends after the mnemonic, so tabs 2 and 3 are reached with nothing left to
    // copy. The text read back ends at NOP without trailing blanks, unlike a source line whose
    // blanks run on past the operand.
    format_statement(f, "LABEL NOP");
    EXPECT_EQ(formatted_text(f.as), "LABEL     NOP");
}

TEST(FormattedSource, OverlongTextKeepsOverwritingTheLastPosition) {
    ListingFixture f;
    f.set_line("ABCDEFGHIJ");
    // Five places are left for ten characters: A to D go to 251 to 254 and E to 255, then F to J
    // replace one another at 255. That leaves D at 254 and J at 255, with the length held at 255.
    f.as.listing.formatted_length = 250;
    tms7::format_copy_token(f.as);
    EXPECT_EQ(f.as.listing.formatted_length, 255);
    EXPECT_EQ(f.as.listing.formatted_line[254], 'D');
    EXPECT_EQ(f.as.listing.formatted_line[255], 'J');
    // The tab follows the same rule on a full line: its blank overwrites the J and the length does
    // not grow.
    tms7::format_tab(f.as, 3);
    EXPECT_EQ(f.as.listing.formatted_line[255], ' ');
    EXPECT_EQ(f.as.listing.formatted_length, 255);
}

TEST(FormattedSource, NothingIsBuiltInPass1) {
    ListingFixture f(0);
    format_statement(f, "LOOP:DEC R5  comment");
    EXPECT_EQ(f.as.listing.formatted_length, 0);
}

// Pages of `length` lines with paging on, as after PAGSIZ.
ListingFixture& paged(ListingFixture& f, int length) {
    f.as.pass().lstpag = 1;
    f.as.listing.page_length = static_cast<std::int16_t>(length);
    // Starting with the page full makes `list_new_page` write a header, which it does not do when
    // `page_line` is 3, just after a header.
    f.as.listing.page_line = static_cast<std::int16_t>(length);
    return f;
}

std::vector<std::string> split_pages(const std::string& text) {
    std::vector<std::string> pages;
    std::size_t start = 0;
    while (start < text.size()) {
        // The search starts one past `start` because a page begins with its own form feed, which
        // would otherwise be found again. Text in front of the first form feed would make a page
        // of its own.
        std::size_t next = text.find('\f', start + 1);
        pages.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
        if (next == std::string::npos) break;
        start = next;
    }
    return pages;
}

TEST(Paging, HeaderShowsTitleSubtitleAndPageNumber) {
    ListingFixture f;
    paged(f, 20);
    const std::string title = "MY TITLE", subtitle = "SUB";
    // Title and subtitle are stored from index 1. The places not filled here come out as blanks.
    for (std::size_t i = 0; i < title.size(); ++i) f.as.listing.title[i + 1] = static_cast<std::uint8_t>(title[i]);
    for (std::size_t i = 0; i < subtitle.size(); ++i) f.as.listing.subtitle[i + 1] = static_cast<std::uint8_t>(subtitle[i]);
    tms7::list_new_page(f.as);
    // The title line is padded to column 70, 8 + 62, where "Page" begins, with the number
    // right-aligned in four places. The subtitle is padded to 80, 3 + 77, and a blank line
    // completes the three header lines that `page_line` then counts.
    EXPECT_EQ(f.listing(), "\f" + title + std::string(62, ' ') + "Page   1\n" + subtitle + std::string(77, ' ') + "\n\n");
    // `page_number` is the number the next header will show, so it is already 2 once page 1 has
    // been started.
    EXPECT_EQ(f.as.listing.page_number, 2);
    EXPECT_EQ(f.as.listing.page_line, 3);
    tms7::list_new_page(f.as);  // nothing listed since the header
    EXPECT_EQ(f.as.listing.page_number, 2);
}

TEST(Paging, EveryPageHoldsThreeHeaderLinesAndTheRest) {
    ListingFixture f;
    paged(f, 20);
    tms7::list_new_page(f.as);
    for (int n = 1; n <= 40; ++n) {
        f.line(" NOP", n, 0, {0});
        tms7::list_line(f.as);
    }
    std::vector<std::string> pages = split_pages(f.listing());
    ASSERT_EQ(pages.size(), 3u);
    for (std::size_t p = 0; p < pages.size(); ++p) {
        const std::string& page = pages[p];
        // "Page" is at 71 here, one more than its column, because the form feed is part of the
        // page text.
        EXPECT_EQ(page.find("Page   " + std::to_string(p + 1) + "\n"), 71u);
        std::size_t lines = static_cast<std::size_t>(std::count(page.begin(), page.end(), '\n'));
        EXPECT_EQ(lines, p < 2 ? 20u : 3u + 6u);
    }
    EXPECT_NE(pages[1].find("\n\n   18  0000"), std::string::npos);  // first line after the header
}

TEST(Paging, BlockOfSeveralLinesIsCountedOnTheNewPage) {
    ListingFixture f;
    paged(f, 10);
    f.as.listing.page_line = 8;
    // 8 + 3 = 11 goes past the page length of 10, so a header is written and the whole block is
    // counted after it: 3 + 3 = 6. Counting just the one line that spilled over would give 4.
    tms7::list_advance(f.as, 3);
    EXPECT_EQ(f.as.listing.page_line, 6);
    EXPECT_EQ(f.listing().substr(0, 1), "\f");
}

TEST(Paging, ConsoleListingHasNoFormFeed) {
    ListingFixture f;
    paged(f, 20);
    f.as.listing.list_to_console = true;
    tms7::list_new_page(f.as);
    EXPECT_EQ(f.listing().find("\f"), std::string::npos);
    // The header itself is still written to the list file, and without the form feed in front
    // "Page" is found at 70 instead of 71.
    EXPECT_EQ(f.listing().find("Page   1\n"), 70u);
}

TEST(Paging, NoHeaderWithoutPagingOrListing) {
    for (int variant = 0; variant < 3; ++variant) {
        ListingFixture f;
        paged(f, 10);
        if (variant == 0) f.as.pass().lstpag = 0;
        if (variant == 1) f.as.listing.listing_enabled = false;
        if (variant == 2) f.as.listing.list_this_line = false;
        // 25 lines would cross a page of 10 more than once, so a header would certainly appear if
        // any of the three conditions were ignored.
        for (int n = 0; n < 25; ++n) tms7::list_end_line(f.as);
        EXPECT_EQ(f.listing().find('\f'), std::string::npos) << variant;
    }
}

// A block of whole lines written at once is paged and counted exactly as the
// same lines written and counted one by one, from any place on the page, on
// pages of any length, with and without page headers; the lines may be of
// one length (given) or not.
TEST(Paging, BlockOfLinesIsPagedAsLineByLine) {
    std::string block;
    std::vector<std::string> lines;
    for (int i = 0; i < 23; ++i) {
        // Lines have 6 or 10 characters with the newline, and each has its own letter from a to w.
        // A line lost, repeated or cut at the wrong place therefore changes the text.
        lines.push_back(std::string(static_cast<std::size_t>(i % 3 == 0 ? 5 : 9), static_cast<char>('a' + i)) + "\n");
        block += lines.back();
    }
    std::vector<std::string> same_length_lines(23, "xxx\n");
    std::string same_length;
    for (const std::string& line : same_length_lines) same_length += line;
    struct Variant { const char* what; int lstpag; bool enabled; bool this_line; };
    const Variant variants[] = {{"paged", 1, true, true},
                                {"not paged", 0, true, true},
                                {"not listed", 1, false, true},
                                {"line not listed", 1, true, false}};
    for (const Variant& v : variants) {
        // Lengths 0, 1 and 3 leave no room below a three-line header, and 4 leaves room for one
        // line. The starts below include places before the top of the page and far past its end.
        for (int page_length : {0, 1, 3, 4, 5, 10, 11, 44}) {
            for (int start : {-3, 0, 2, 3, 4, 7, 9, 10, 12, 50}) {
                for (bool uniform : {false, true}) {
                    std::string what = std::string(v.what) + ", length " + std::to_string(page_length) + ", line " +
                                       std::to_string(start) + (uniform ? ", lines of one length" : "");
                    auto run = [&](bool at_once) {
                        ListingFixture f;
                        f.as.pass().lstpag = static_cast<std::int16_t>(v.lstpag);
                        f.as.listing.listing_enabled = v.enabled;
                        f.as.listing.list_this_line = v.this_line;
                        f.as.listing.page_length = static_cast<std::int16_t>(page_length);
                        f.as.listing.page_line = static_cast<std::int16_t>(start);
                        const std::vector<std::string>& each = uniform ? same_length_lines : lines;
                        if (at_once) {
                            // The last argument is the length shared by all the lines, newline
                            // included, so "xxx" gives 4. A value of 0 says that they differ and
                            // the line ends have to be found in the text.
                            tms7::list_write_lines(f.as, uniform ? same_length : block, each.size(), uniform ? 4 : 0);
                        } else {
                            for (const std::string& line : each) {
                                tms7::list_write(f.as, line);
                                tms7::list_advance(f.as, 1);
                            }
                        }
                        // The tuple holds a copy of the text, which is needed because the fixture
                        // that owns it ends with this call. Comparing the two counters as well
                        // catches a block that looks right but would page the following lines
                        // differently.
                        return std::make_tuple(f.listing(), f.as.listing.page_line, f.as.listing.page_number);
                    };
                    EXPECT_EQ(run(true), run(false)) << what;
                }
            }
        }
    }
}

}  // namespace
