// The listing's front page and the summaries after each pass and at the end.
#include <gtest/gtest.h>

#include <string>

#include "listing/listing.h"
#include "support/line_fixture.h"
#include "symbols/symbols.h"

using tms7::testing::LineFixture;

namespace {

// Presets a module name, a byte count and a check value, which together produce the text in
// prog_block. Tests then change single fields before asking for a summary.
struct SummaryFixture : LineFixture {
    explicit SummaryFixture(int pass_index = 1, const std::string& module = "PROG") : LineFixture(pass_index) {
        int error = 0;
        as.source.list_file.output = mem.create_output("T.LST", error);
        as.listing.listing_enabled = true;
        // Must come before enter_symbol, which takes no name argument and enters the current
        // token.
        set_line(module);
        as.driver.module_name_symbol = &tms7::symbol_at(as, tms7::enter_symbol(as));
        // Set in the state of pass 2 even when the fixture runs in pass 1.
        as.driver.pass_states[1].code_byte_count = 1234;
        as.object.object_check = 0xBEEF;
    }
    const std::string& listing() { return mem.files["T.LST"]; }
};

// The summary for the preset values, without the empty lines around it, since their number differs
// between listing and console.
const std::string prog_block =
    "    Errors:  None           ########\n"
    "    Bytes:   1234           # PROG #\n"
    "    CRC:     BEEF           ########";

TEST(Summary, Pass2BoxFramesTheModuleName) {
    SummaryFixture f;
    // The flag selects the module summary with its box; true gives the final totals.
    tms7::list_summary(f.as, false);
    // The listing gets one more empty line at the end than the console does.
    EXPECT_EQ(f.listing(), "\n" + prog_block + "\n\n");
    EXPECT_EQ(f.mem.console_output, "\n" + prog_block + "\n");
    EXPECT_EQ(prog_block.find('#'), 28u);  // column 29
}

TEST(Summary, BoxMovesWithFormattedAndWideListingAndKeepsItsMinimum) {
    // The box starts at column 21 + pad: 8 for PROG gives column 29.
    struct Case { const char* name; int lstfor; int lstwid; int pad; };
    // Formatted listing moves the box by 2 and wide listing by 7, so both give 8 + 2 + 7 = 17. The
    // shorter name A starts one column further right. The name of 30 characters is held at 2,
    // which still leaves one blank after the value field.
    const Case cases[] = {
        {"PROG", 0, 0, 8}, {"PROG", 1, 0, 10}, {"PROG", 0, 1, 15}, {"PROG", 1, 1, 17},
        {"A", 0, 0, 9}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234", 0, 0, 2},
    };
    for (const Case& c : cases) {
        SummaryFixture f(1, c.name);
        f.as.driver.pass_states[1].lstfor = static_cast<std::int16_t>(c.lstfor);
        f.as.driver.pass_states[1].lstwid = static_cast<std::int16_t>(c.lstwid);
        tms7::list_summary(f.as, false);
        const std::string& out = f.listing();
        std::size_t length = std::string(c.name).size();
        // The name plus a blank and a mark on either side: 8 for PROG.
        std::string frame(length + 4, '#');
        std::size_t column = 21 + static_cast<std::size_t>(c.pad);  // 1-based
        std::string lines[3];
        // Skips the empty line that opens the summary.
        std::size_t start = 1;
        for (std::string& line : lines) {
            std::size_t end = out.find('\n', start);
            line = out.substr(start, end - start);
            start = end + 1;
        }
        EXPECT_EQ(lines[0].substr(column - 1), frame) << c.name;
        EXPECT_EQ(lines[1].substr(column - 1), "# " + std::string(c.name) + " #") << c.name;
        EXPECT_EQ(lines[2].substr(column - 1), frame) << c.name;
        // Offset 21 is column 22, the first after the value field. For a box at column 29 this
        // checks the seven blanks of columns 22 to 28.
        EXPECT_EQ(lines[0].substr(21, column - 22), std::string(column - 22, ' ')) << c.name;
    }
}

TEST(Summary, ErrorCountAndLargeByteCountArePrintedInFull) {
    SummaryFixture f;
    f.as.driver.module_error_count = 12;
    f.as.driver.pass_states[1].code_byte_count = 123456789;  // overflows its field of 8
    tms7::list_summary(f.as, false);
    EXPECT_NE(f.listing().find("    Errors:  12             ########\n"), std::string::npos);
    // Nine digits take one column more than the field has, so this row's part of the box moves
    // right by one instead of the number being cut.
    EXPECT_NE(f.listing().find("    Bytes:   123456789       # PROG #\n"), std::string::npos);
}

TEST(Summary, FinalTotalsHaveNoBox) {
    SummaryFixture f;
    f.as.driver.module_error_count = 3;
    f.as.driver.module_count = 3;
    f.as.driver.pass_states[1].code_byte_count = 4096;
    tms7::list_summary(f.as, true);
    // Errors and bytes are padded to eight characters even with no box behind them; the module
    // count is not padded.
    EXPECT_EQ(f.mem.console_output, "\n    Errors:  3       \n    Bytes:   4096    \n    Modules: 3\n");
}

TEST(Summary, Pass1ReportsOnlyWhenItHadErrors) {
    SummaryFixture clean(0);
    tms7::list_summary(clean.as, false);
    EXPECT_EQ(clean.listing(), "");
    EXPECT_EQ(clean.mem.console_output, "");

    SummaryFixture errors(0);
    errors.as.driver.module_error_count = 1;
    tms7::list_summary(errors.as, false);
    // Pass 1 gives this notice alone, with no counts and no box.
    EXPECT_EQ(errors.listing(), "\n    End of pass 1\n\n");
    EXPECT_EQ(errors.mem.console_output, "\n    End of pass 1\n");
}

TEST(Summary, ConsoleListingShowsItOnceAndOptionEStillListsIt) {
    SummaryFixture console;
    console.as.listing.list_to_console = true;
    tms7::list_summary(console.as, false);
    // The listing itself goes to the console here, so the separate console copy is dropped. The
    // fixture still writes the listing to its file, which keeps the two apart.
    EXPECT_EQ(console.mem.console_output, "");
    EXPECT_NE(console.listing().find("# PROG #"), std::string::npos);

    SummaryFixture errors_only;
    // The summary is written even though ordinary listing lines are off.
    errors_only.as.listing.listing_enabled = false;
    tms7::list_summary(errors_only.as, false);
    EXPECT_EQ(errors_only.listing(), "\n" + prog_block + "\n");  // no extra empty line
}

TEST(Summary, CountsItsLinesOnThePage) {
    SummaryFixture f;
    f.as.pass().lstpag = 1;
    // Long enough that the summary fits on the page; a page break would restart the line count.
    f.as.listing.page_length = 20;
    f.as.listing.page_line = 5;
    tms7::list_summary(f.as, false);
    // Three lines of text plus the empty lines, one before and one after.
    EXPECT_EQ(f.as.listing.page_line, 5 + 3 + 2);
}

TEST(FrontPage, BoxOfThirteenLines) {
    SummaryFixture f;
    // The order is second, minute, hour, day, month, year, as the expected 31/Dec/26 12:34:56
    // shows.
    f.as.driver.date_time = {56, 34, 12, 31, 12, 2026};
    // Given in capitals because the front page prints file names in lower case.
    f.as.source.source_files[0][0].name = "DIR\\PROG.ZSX";
    f.as.source.list_file.name = "PROG.LST";
    f.as.source.object_file.name = "OBJ.R12";
    f.as.listing.options_text = "x p=60";
    f.as.listing.page_line = 3;
    tms7::list_front_page(f.as);
    const std::string stars(80, '#');
    const std::string empty = "#" + std::string(78, ' ') + "#\n";
    // Builds a row of 80 characters: 8 before the label, 9 for the label, 4 for the equals sign
    // and its blanks, 58 for the value and the closing mark.
    auto named = [](const std::string& label, const std::string& value) {
        return "#       " + label + "=   " + value + std::string(58 - value.size(), ' ') + "#\n";
    };
    // Eleven rows of box and two empty lines make the thirteen.
    const std::string expected =
        stars + "\n" + empty +
        "#    Vantrexonics 7000 Assembler V1.80/MD2              31/Dec/26  12:34:56    #\n" + empty +
        named("Source   ", "dir\\prog.zsx") + named("List     ", "prog.lst") + named("Object   ", "obj.r12") +
        named("Options  ", "x p=60") + empty + "#" + std::string(46, ' ') + "Copyright (c) tms7asm developers#\n" +
        stars + "\n\n\n";
    EXPECT_EQ(f.listing(), expected);
    EXPECT_EQ(f.as.listing.page_line, 15);
}

TEST(FrontPage, DateFieldsKeepTheirWidthAndUnknownMonthShowsQuestionMarks) {
    SummaryFixture f;
    // Single digits must gain a leading zero, the year keeps its last two digits, and 13 is past
    // the last month.
    f.as.driver.date_time = {5, 4, 3, 2, 13, 2001};
    // Longer than the 58 columns of the value, so the name must be cut there to keep the right
    // border in place.
    f.as.source.source_files[0][0].name = std::string(70, 'A');
    tms7::list_front_page(f.as);
    // The backslashes keep two question marks and a slash from being read as a trigraph, which
    // would turn them into a backslash.
    EXPECT_NE(f.listing().find("    02/?\?\?/01  03:04:05    #\n"), std::string::npos);
    EXPECT_NE(f.listing().find("#       Source   =   " + std::string(58, 'a') + "#\n"), std::string::npos);
}

}  // namespace
