// Cross references and the symbol table listing.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "support/line_fixture.h"
#include "symbols/symbols.h"

using tms7::testing::LineFixture;

namespace {

// Both flags are needed for an ordinary label. With `ATTR_DEFINED` alone the table shows type V,
// as for VAR in the entry shapes test.
constexpr std::uint16_t FIXED_DEFINITION = tms7::ATTR_DEFINED | tms7::ATTR_FIXED;

struct XrefFixture : LineFixture {
    XrefFixture() : LineFixture(1) {
        int error = 0;
        as.source.list_file.output = mem.create_output("T.LST", error);
        as.listing.listing_enabled = true;
        // Cross references are recorded just when this switch is on, the pass is the second and
        // lines are being assembled, so the fixture sets up the first two.
        as.listing.xref_enabled = true;
    }

    int enter(const std::string& name) {
        // The name is handed over as a token, with its text from index 1. The length has to be set
        // too, since characters of a longer earlier name may remain behind a shorter one.
        as.token.token_length = static_cast<int>(name.size());
        for (std::size_t k = 0; k < name.size(); ++k) as.token.token_text[k + 1] = static_cast<std::uint8_t>(name[k]);
        return tms7::enter_symbol(as);
    }

    tms7::SymbolEntry& define(const std::string& name, std::uint8_t kind, std::uint16_t attributes,
                              std::uint32_t value, int line, std::vector<std::int32_t> references = {}) {
        // Entering a name that is already known gives its existing slot, so a second call for the
        // same name would change the first entry. Callers keep the returned reference while they
        // define further symbols, which relies on entries staying where they are as the table
        // grows.
        tms7::SymbolEntry& e = tms7::symbol_at(as, enter(name));
        e.kind = kind;
        e.attributes = attributes;
        e.value = value;
        e.line = line;
        e.references = std::move(references);
        return e;
    }

    const std::string& listing() { return mem.files["T.LST"]; }

    // The listing line that starts with two blanks and `name`.
    std::string entry_line(const std::string& name) {
        const std::string& out = listing();
        // Finds the first line that begins with the name, so a name that is the start of another
        // matches whichever is listed first. PUB and PUBA work because the shorter one sorts first
        // within the same section.
        std::size_t at = out.find("\n  " + name);
        if (at == std::string::npos) return "";
        std::size_t end = out.find('\n', at + 1);
        return out.substr(at + 1, end - at - 1);
    }
};

std::string section_heading(const std::string& title) {
    // The underline has as many characters as the title. The result is four lines long, counting
    // the blank ones before and after, which is the figure used when lines on the page are
    // counted.
    return "\n" + std::string(24, ' ') + title + "\n" + std::string(24, ' ') + std::string(title.size(), '=') + "\n\n";
}

const std::string table_heading =
    "                  Symbol and Cross Reference Table\n"
    "                  ================================\n"
    "\n"
    "  Symbol    Value Type  Defline   Refline\n";

TEST(Xref, ReferenceLinesAreKeptOncePerLineInPass2) {
    XrefFixture f;
    int slot = f.enter("COUNT");
    // The line number 5 comes three times in a row, as when a statement names the symbol more than
    // once, and is kept once. The numbers stay in the order they were recorded.
    for (int line : {5, 5, 5, 9, 12}) {
        f.as.pass().line_number = line;
        tms7::record_reference(f.as, slot);
    }
    EXPECT_EQ(tms7::symbol_at(f.as, slot).references, (std::vector<std::int32_t>{5, 9, 12}));
}

TEST(Xref, NothingIsRecordedInPass1WithoutXrefOrWhileNotAssembling) {
    for (int variant = 0; variant < 3; ++variant) {
        XrefFixture f;
        int slot = f.enter("COUNT");
        // Each variant takes away one condition from a setup that would otherwise record the
        // reference, so an empty list can be put down to that condition alone.
        if (variant == 0) f.as.driver.pass_index = 0;
        if (variant == 1) f.as.listing.xref_enabled = false;
        if (variant == 2) f.as.driver.assembling = false;
        tms7::record_reference(f.as, slot);
        EXPECT_TRUE(tms7::symbol_at(f.as, slot).references.empty()) << variant;
    }
}

TEST(SymbolTable, WholeTableForOneLabel) {
    XrefFixture f;
    f.define("LOOP", tms7::absolute, FIXED_DEFINITION, 0x1000, 7, {5, 9, 12});
    tms7::list_symbol_table(f.as);
    // An absolute label that is not public belongs to the local section, and the other sections
    // show their headings with nothing below. Three blanks follow the definition line, then each
    // reference is right-aligned in six places from column 32. A blank line closes the entry.
    const std::string expected = table_heading + section_heading("Segment Definitions") +
                                 section_heading("External Symbols") + section_heading("Public Symbols") +
                                 section_heading("Local Symbols") +
                                 "  LOOP      1000  A         7        5     9    12\n\n" +
                                 section_heading("Macro Definitions");
    EXPECT_EQ(f.listing(), expected);
}

TEST(SymbolTable, EmptyModuleStillPrintsTheFiveSections) {
    XrefFixture f;
    tms7::list_symbol_table(f.as);
    EXPECT_EQ(f.listing(), table_heading + section_heading("Segment Definitions") +
                               section_heading("External Symbols") + section_heading("Public Symbols") +
                               section_heading("Local Symbols") + section_heading("Macro Definitions"));
}

TEST(SymbolTable, NamesSortAsUnsignedBytesWithPrefixesFirst) {
    XrefFixture f;
    // The names are entered out of order. The byte E9 hex is 233 when unsigned and belongs last,
    // whereas a comparison of signed characters would read it as -23 and put it first. The
    // underscore, 5F hex, falls between the capitals and the small letters.
    for (const char* name : {"alpha", "B", "ALPHA", "ALPH", "\xE9t\xE9", "_X"}) {
        f.define(name, tms7::absolute, FIXED_DEFINITION, 0, 1);
    }
    // Taken before the table is written, which works because `listing` gives a reference to the
    // growing text and not a copy.
    const std::string& out = f.listing();
    tms7::list_symbol_table(f.as);
    std::vector<std::size_t> at;
    // The blank after ALPH and after B closes the name, so that the search for ALPH cannot stop at
    // ALPHA.
    for (const char* name : {"ALPH ", "ALPHA", "B ", "_X", "alpha", "\xE9t\xE9"}) at.push_back(out.find("\n  " + std::string(name)));
    for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << i;
        }
    }
}

TEST(SymbolTable, NamesSharingTheirFirstEightCharactersSortByTheRest) {
    XrefFixture f;
    // Four of the names agree in all of their first eight characters, so a comparison that ended
    // there could not order them. SAMEHEAE differs in the eighth, E after D, and must come after
    // them however long they are.
    for (const char* name : {"SAMEHEADB", "SAMEHEAE", "SAMEHEADA1", "SAMEHEAD", "SAMEHEADA"}) {
        f.define(name, tms7::absolute, FIXED_DEFINITION, 0, 1);
    }
    tms7::list_symbol_table(f.as);
    const std::string& out = f.listing();
    std::vector<std::size_t> at;
    // Names of up to eight characters are followed by a blank, longer ones by a line break,
    // because their value moves to the next line. The terminator also keeps SAMEHEADA from
    // matching SAMEHEADA1.
    for (const char* entry : {"SAMEHEAD ", "SAMEHEADA\n", "SAMEHEADA1\n", "SAMEHEADB\n", "SAMEHEAE "}) {
        at.push_back(out.find("\n  " + std::string(entry)));
    }
    for (std::size_t i = 0; i < at.size(); ++i) {
        ASSERT_NE(at[i], std::string::npos) << i;
        if (i > 0) {
            EXPECT_LT(at[i - 1], at[i]) << i;
        }
    }
}

TEST(SymbolTable, EntryShapesAndTypeFields) {
    struct Case { const char* name; std::uint8_t kind; std::uint16_t attributes; std::uint32_t value; const char* line; };
    // The type begins with the kind, then the low attribute byte as two digits unless the symbol
    // is absolute, then a letter. For segments that letter follows from the bits above: 0 gives R,
    // 1000 hex S, 2000 hex C and 3000 hex a question mark. A public symbol adds E, one with
    // `ATTR_DEFINE` adds #.
    const Case cases[] = {
        {"EXT", tms7::external, FIXED_DEFINITION | 0x00, 0, "  EXT       0000  X00       3   "},
        {"PUB", tms7::relocatable, FIXED_DEFINITION | tms7::ATTR_PUBLIC | 0x01, 0x12345,
         "  PUB       2345  R01E      3   "},
        {"PUBA", tms7::absolute, FIXED_DEFINITION | tms7::ATTR_PUBLIC, 0x10, "  PUBA      0010  AE        3   "},
        {"CONST", tms7::absolute, FIXED_DEFINITION | tms7::ATTR_DEFINE, 0xFF, "  CONST     00FF  A#        3   "},
        {"RS", tms7::segment, FIXED_DEFINITION | 0x0002, 0x20, "  RS        0020  S02R      3   "},
        {"STK", tms7::segment, FIXED_DEFINITION | 0x1003, 0, "  STK       0000  S03S      3   "},
        {"COM", tms7::segment, FIXED_DEFINITION | 0x2004, 0, "  COM       0000  S04C      3   "},
        {"ODD", tms7::segment, FIXED_DEFINITION | 0x3005, 0, "  ODD       0000  S05?      3   "},
        {"VAR", tms7::absolute, tms7::ATTR_DEFINED, 0xABCD, "  VAR       ABCD  V         3   "},
        {"#MAC", tms7::absolute, tms7::ATTR_DEFINED | tms7::ATTR_MACRO, 0x00010002, "  #MAC" "                      " "3   "},
    };
    XrefFixture f;
    // All the cases go into one table, so the shapes are also checked with other entries around
    // them. Values are shown in their low 16 bits, so 12345 hex appears as 2345, and a macro
    // leaves both value and type blank.
    for (const Case& c : cases) f.define(c.name, c.kind, c.attributes, c.value, 3);
    f.define("UNDEF", tms7::absolute, 0, 0, 0, {4});
    f.define("UNUSED", tms7::absolute, 0, 0, 0);
    tms7::list_symbol_table(f.as);
    for (const Case& c : cases) EXPECT_EQ(f.entry_line(c.name), c.line) << c.name;
    // A symbol used but not defined has no value to show and no definition line. Those places stay
    // blank so that its reference still ends at column 37, like the first reference of any other
    // entry.
    EXPECT_EQ(f.entry_line("UNDEF"), "  UNDEF     ????  U                  4");
    EXPECT_EQ(f.entry_line("UNUSED"), "");  // neither defined nor used
}

TEST(SymbolTable, SymbolsGoToTheirSections) {
    XrefFixture f;
    f.define("SEG", tms7::segment, FIXED_DEFINITION, 0, 1);
    f.define("EXT", tms7::external, FIXED_DEFINITION, 0, 1);
    f.define("PUB", tms7::relocatable, FIXED_DEFINITION | tms7::ATTR_PUBLIC, 0, 1);
    f.define("LOC", tms7::absolute, FIXED_DEFINITION, 0, 1);
    f.define("#MAC", tms7::absolute, tms7::ATTR_DEFINED | tms7::ATTR_MACRO, 0, 1);
    f.define("UNDEF", tms7::absolute, 0, 0, 0, {2});
    tms7::list_symbol_table(f.as);
    const std::string& out = f.listing();
    const char* order[] = {"Segment Definitions", "  SEG", "External Symbols", "  EXT", "Public Symbols", "  PUB",
                           "Local Symbols",       "  LOC", "  UNDEF",          "Macro Definitions", "  #MAC"};
    std::size_t previous = 0;
    for (const char* text : order) {
        // Each search begins where the previous text was found, so the loop fails when a heading
        // or a symbol comes earlier than its place in the list. This also ties each symbol to the
        // heading before it.
        std::size_t at = out.find(text, previous);
        ASSERT_NE(at, std::string::npos) << text;
        previous = at;
    }
    // The forward search would not notice a symbol listed twice, so this rules out a second entry
    // for LOC in the last section.
    EXPECT_EQ(out.find("  LOC", out.find("Macro Definitions")), std::string::npos);
}

TEST(SymbolTable, FifteenReferencesWrapAfterEverySeventh) {
    XrefFixture f;
    std::vector<std::int32_t> lines;
    // Fifteen references fill two lines of seven and leave one for a third. Y has exactly seven,
    // the case where a break written after the seventh would leave an empty line.
    for (int i = 1; i <= 15; ++i) lines.push_back(i * 10);
    f.define("X", tms7::absolute, FIXED_DEFINITION, 1, 2, lines);
    std::vector<std::int32_t> seven(lines.begin(), lines.begin() + 7);
    f.define("Y", tms7::absolute, FIXED_DEFINITION, 1, 2, seven);
    tms7::list_symbol_table(f.as);
    const std::string x_entry =
        "  X         0001  A         2       10    20    30    40    50    60    70\n" +
        std::string(32, ' ') + "    80    90   100   110   120   130   140\n" + std::string(32, ' ') + "   150\n\n";
    EXPECT_NE(f.listing().find(x_entry + "  Y         0001  A         2       10    20    30    40    50    60    70\n\n"),
              std::string::npos);
}

// The lines `first`, `first` + `step`, ... (`count` of them).
std::vector<std::int32_t> reference_run(std::int32_t first, std::int32_t step, int count) {
    std::vector<std::int32_t> lines;
    for (int i = 0; i < count; ++i) lines.push_back(first + i * step);
    return lines;
}

// The entry of symbol X as the table shows it, built field by field.
std::string expected_entry(const std::vector<std::int32_t>& references) {
    std::string entry = "  X         0001  A         2   ";
    for (std::size_t i = 0; i < references.size(); ++i) {
        // The break comes before the eighth, fifteenth and later first fields of a line, never
        // after the last reference. The 32 blanks bring the next field under the first one.
        if (i > 0 && i % 7 == 0) entry += "\n" + std::string(32, ' ');
        std::string field = std::to_string(references[i]);
        // A number of more than six digits takes the places it needs. The test on the size matters
        // because the subtraction is unsigned: for 1000001 it would be 6 - 7, which wraps to a
        // huge count of blanks.
        entry += std::string(field.size() < 6 ? 6 - field.size() : 0, ' ') + field;
    }
    return entry + "\n\n";
}

// A symbol's references are listed in several tables (each module's), the
// list growing or, where a caller replaces it, changing in between: each
// table shows the list as it is then.
TEST(SymbolTable, EachTableShowsTheReferencesAsTheyAreThen) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::int32_t>> tables;
    };
    // The lists end both inside a line and at its end: 15 is two lines and one more, 14 and 28 are
    // whole lines. The last case keeps 28 references but changes their values, so text kept from
    // an earlier table and matched by its count alone would be wrong. The case past six digits
    // reaches 1000001 at its eighteenth reference.
    const std::vector<Case> cases = {
        {"grows by whole lines and parts", {reference_run(10, 10, 15), reference_run(10, 10, 36), reference_run(10, 10, 36),
                                           reference_run(10, 10, 37), reference_run(10, 10, 100)}},
        {"grows from one line to many", {reference_run(5, 1, 3), reference_run(5, 1, 7), reference_run(5, 1, 14),
                                         reference_run(5, 1, 22)}},
        {"grows past six digits", {reference_run(999950, 3, 20), reference_run(999950, 3, 50)}},
        {"shrinks", {reference_run(10, 10, 50), reference_run(10, 10, 20), reference_run(10, 10, 6)}},
        {"replaced by as many", {reference_run(10, 10, 28), reference_run(11, 10, 28), reference_run(12, 10, 35)}},
    };
    for (const Case& c : cases) {
        XrefFixture f;
        tms7::SymbolEntry& e = f.define("X", tms7::absolute, FIXED_DEFINITION, 1, 2);
        for (std::size_t t = 0; t < c.tables.size(); ++t) {
            // The same entry is given a new list between tables, within one fixture, so whatever
            // the lister remembers about a symbol is carried from one table to the next.
            e.references = c.tables[t];
            // The file keeps the earlier tables, so the search is limited to the text added from
            // here on. Otherwise a shrinking list could match an older table.
            std::size_t from = f.listing().size();
            tms7::list_symbol_table(f.as);
            std::string table = f.listing().substr(from);
            // The heading in front and the newline behind, which opens the next section, enclose
            // the entry. Extra reference lines before or after it would break the match.
            EXPECT_NE(table.find(section_heading("Local Symbols") + expected_entry(c.tables[t]) + "\n"),
                      std::string::npos)
                << c.what << ", table " << t << ":\n"
                << table;
        }
    }
}

// The lines of each page of a listing, less the page headers (form feed,
// title line, subtitle line and a blank line).
std::vector<std::vector<std::string>> page_lines(const std::string& listing) {
    // The first page holds what comes before any form feed, and it is there even when the text
    // begins with a header. Page 0 is thus the one that was already partly used.
    std::vector<std::vector<std::string>> pages(1);
    std::size_t at = 0;
    while (at < listing.size()) {
        if (listing[at] == '\f') {
            // Three newlines are skipped, for the title, the subtitle and the blank line. The
            // first search starts on the form feed, which belongs to the title line.
            for (int k = 0; k < 3; ++k) at = listing.find('\n', at) + 1;
            pages.emplace_back();
            continue;
        }
        std::size_t end = listing.find('\n', at);
        end = end == std::string::npos ? listing.size() : end + 1;
        pages.back().push_back(listing.substr(at, end - at));
        at = end;
    }
    return pages;
}

bool is_reference_line(const std::string& line) {
    // A first reference takes columns 32 to 37, so its last digit is at 37. Section titles begin
    // at column 24 and entry lines at column 2, so neither passes the test for 32 blanks.
    return line.size() > 33 && line.compare(0, 32, std::string(32, ' ')) == 0 && line[37] != ' ';
}

// Long reference lists on short pages: a page header falls between two lines
// of a list wherever the page is full, the lines themselves being those of
// the listing without pages.
TEST(SymbolTable, PageBreaksFallBetweenTheLinesOfLongReferenceLists) {
    const std::vector<std::vector<std::int32_t>> lists = {
        reference_run(10, 10, 14), reference_run(10, 10, 15), reference_run(3, 2, 49), reference_run(3, 2, 53),
        reference_run(100, 7, 150), reference_run(999970, 2, 40)};
    int pages_within_lists = 0;
    for (int page_length : {10, 11, 13, 44}) {
        for (int start : {3, 5, 9}) {
            for (const auto& references : lists) {
                std::string what = "page length " + std::to_string(page_length) + ", line " + std::to_string(start) +
                                   ", " + std::to_string(references.size()) + " references from " +
                                   std::to_string(references[0]);
                // Two tables: the second shows the list with as many again.
                std::vector<std::int32_t> longer = references;
                // Adding 2000000 makes the second half seven digits wide, so the longer list mixes
                // both widths and its lines differ in length.
                for (std::int32_t line : references) longer.push_back(line + 2000000);
                // The two runs differ in `lstpag` alone. The result is a copy of the text, as the
                // deduced return type drops the reference, and it has to be one because the
                // fixture ends with the call.
                auto list_tables = [&](bool paged) {
                    XrefFixture f;
                    if (paged) f.as.pass().lstpag = 1;
                    f.as.listing.page_length = static_cast<std::int16_t>(page_length);
                    f.as.listing.page_line = static_cast<std::int16_t>(start);
                    tms7::SymbolEntry& e = f.define("X", tms7::absolute, FIXED_DEFINITION, 1, 2, references);
                    // Y has the same references as X at first, so a page can end in the list of
                    // one symbol and the next list follows close behind.
                    f.define("Y", tms7::absolute, FIXED_DEFINITION, 1, 2, references);
                    tms7::list_symbol_table(f.as);
                    e.references = longer;
                    tms7::list_symbol_table(f.as);
                    return f.listing();
                };
                std::string plain = list_tables(false);
                std::vector<std::vector<std::string>> pages = page_lines(list_tables(true));
                std::string unpaged;
                for (const auto& page : pages) {
                    // With the headers taken out, the paged listing must equal the plain one
                    // character for character. This shows that a header falls between lines and
                    // that none is lost or repeated at a break.
                    for (const std::string& line : page) unpaged += line;
                }
                EXPECT_EQ(unpaged, plain) << what;
                EXPECT_NE(plain.find(expected_entry(longer)), std::string::npos) << what;
                // A page that begins and ends inside reference lists holds
                // only their lines, one step on the page each: it is full.
                for (std::size_t p = 1; p + 1 < pages.size(); ++p) {
                    const auto& page = pages[p];
                    // Pages 0 and the last are left out of this loop, since one starts part way
                    // down and the other need not be full. Pages touching a heading or an entry
                    // line at either end are passed over, because such blocks are counted as
                    // several lines at once.
                    if (page.empty() || !is_reference_line(page.front()) || !is_reference_line(page.back())) continue;
                    // Three lines of the page belong to the header, so a page length of 10 leaves
                    // 7 reference lines.
                    EXPECT_EQ(page.size(), static_cast<std::size_t>(page_length - 3)) << what << ", page " << p;
                    pages_within_lists += 1;
                }
            }
        }
    }
    // The check above is skipped for many pages, so without this count the test could pass without
    // having looked at a single full page.
    EXPECT_GT(pages_within_lists, 100);
}

TEST(SymbolTable, NameOfNineCharactersMovesTheValueToTheNextLine) {
    XrefFixture f;
    // Eight characters fill the name field and leave the two blanks in front of the value at
    // column 12. The ninth would run into that gap, so the value goes to a line of its own,
    // indented by 12, and the entry becomes one line longer.
    f.define("EIGHTCHR", tms7::absolute, FIXED_DEFINITION, 0x42, 1);
    f.define("NINECHARS", tms7::absolute, FIXED_DEFINITION, 0x43, 1);
    tms7::list_symbol_table(f.as);
    EXPECT_EQ(f.entry_line("EIGHTCHR"), "  EIGHTCHR  0042  A         1   ");
    EXPECT_NE(f.listing().find("\n  NINECHARS\n            0043  A         1   \n\n"), std::string::npos);
}

TEST(SymbolTable, SlotsAreUnchangedAfterListing) {
    XrefFixture f;
    std::vector<int> slots;
    // The names are entered in an order that is not the sorted one, so a listing that sorted the
    // table itself would move them.
    for (const char* name : {"Z", "M", "A", "#Q"}) {
        slots.push_back(f.enter(name));
        tms7::symbol_at(f.as, slots.back()).attributes = FIXED_DEFINITION;
    }
    std::vector<const tms7::SymbolEntry*> before;
    // Remembers which entry each slot points to, for the whole table and not just the four names.
    // Slot numbers are held elsewhere as plain integers, so they must mean the same symbol after
    // the listing.
    for (const auto& slot : f.as.symbols.symbol_table) before.push_back(slot.get());
    f.as.driver.module_ended = true;
    tms7::list_symbol_table(f.as);
    for (std::size_t i = 0; i < before.size(); ++i) ASSERT_EQ(f.as.symbols.symbol_table[i].get(), before[i]) << i;
    // Looking the name up again shows that the search for names still leads to the old slot, which
    // comparing the pointers alone would not prove.
    EXPECT_EQ(f.enter("A"), slots[2]);
}

TEST(SymbolTable, HeadingAndSectionsAreCountedOnThePage) {
    XrefFixture f;
    f.as.pass().lstpag = 1;
    f.as.listing.page_length = 100;
    // The page starts just below a header and 100 lines are more than the table needs, so no
    // further header is written. The lines counted, 26, can then be compared directly with the
    // newlines in the file, and `page_line` ends at 29.
    f.as.listing.page_line = 3;
    f.define("LOOP", tms7::absolute, FIXED_DEFINITION, 0, 1);
    tms7::list_symbol_table(f.as);
    // 4 heading lines, 5 sections of 4 lines and one entry of 2 lines.
    EXPECT_EQ(f.as.listing.page_line, 3 + 4 + 5 * 4 + 2);
    EXPECT_EQ(std::count(f.listing().begin(), f.listing().end(), '\n'), 4 + 5 * 4 + 2);
}

}  // namespace
