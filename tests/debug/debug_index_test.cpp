// Look-ups over a linked debug record: an address's innermost line and
// call chain, module and label; a line's addresses and the next line with
// code; names under the module scope rules, with the candidates named when
// a name is ambiguous.
#include <gtest/gtest.h>

#include <optional>

#include "debug/debug_format.h"
#include "debug/debug_index.h"
#include "support/linked_line.h"

namespace tms7 {
namespace {

// These are indexes into the modules of program(), so they must follow the order in which that
// function lists them.
constexpr std::uint32_t MAIN = 0, UTIL = 1;

// Makes a line record whose bounds are both included; "at" is the source line, and a call of 0
// means that the bytes come from no macro.
LinkedLine line(std::uint16_t first, std::uint16_t last, std::uint16_t module, std::uint16_t file, std::uint32_t at,
                std::uint32_t call, DebugKind kind = DebugKind::code) {
    return linked_line(first, last, module, file, at, call, kind);
}

// Each symbol is placed in file 0, column 1, whatever its module. Two symbols with the same name,
// value and line thus look like one definition seen by both modules, which the name tests rely on.
LinkedSymbol symbol(const char* name, DebugSymbolKind kind, DebugScope scope, std::uint32_t module,
                    std::uint32_t segment, std::uint32_t value, std::uint32_t at = 1) {
    return {name, kind, scope, module, segment, value, 0, at, 1};
}

// MAIN and UTIL share CODE (F000) and overlay the COMMON DATA (0040). MAIN
// calls #OUTER on lines 20 and 30 (which calls #INNER) and #EMPTY, which
// makes no code, on line 25, and #TABLE, which makes only data, on line 35;
// it has a reset vector (data) in ASEG.
LinkedDebug program() {
    using K = DebugSymbolKind;
    using S = DebugScope;
    LinkedDebug d;
    d.segments = {{"CODE", DebugSegmentType::rseg, 0xF000, 0x20}, {"DATA", DebugSegmentType::common, 0x0040, 4}};
    d.modules = {{"MAIN", "main.r12", 0x1111, true, true}, {"UTIL", "util.r12", 0x2222, false, true}};
    // MAIN has F000 to F00F and UTIL F010 to F01F, while both have 0040 to 0043. MAIN's part of
    // the overlay comes first, and module_at is expected to choose it.
    d.parts = {{MAIN, 0, 0xF000, 0x10}, {UTIL, 0, 0xF010, 0x10}, {MAIN, 1, 0x0040, 4}, {UTIL, 1, 0x0040, 4}};
    // Files 0 and 3 end in the same component, main.zsx, so that a search by that component alone
    // is ambiguous.
    d.files = {{"MAIN", "src/main.zsx"}, {"MACROS", "inc/macros.zsx"}, {"UTIL", "src/util.zsx"},
               {"MAIN2", "lib/main.zsx"}};
    // A line refers to these calls by position counted from 1: #INNER is call 2 inside call 1, the
    // second #OUTER is call 4 and #TABLE is call 5. Inserting a call in the middle would shift the
    // numbers used in d.lines.
    d.calls = {{0, 0, 20, 9, "#OUTER", 1, 1}, {1, 1, 3, 9, "#INNER", 1, 10}, {0, 0, 25, 9, "#EMPTY", 1, 20},
               {0, 0, 30, 9, "#OUTER", 1, 1}, {0, 0, 35, 9, "#TABLE", 1, 30}};
    // Nothing covers F005 to F007, although the addresses belong to MAIN's part. F002 to F004
    // comes from two records, one inside #INNER and one from #OUTER itself.
    d.lines = {line(0xF000, 0xF001, MAIN, 0, 10, 0), line(0xF002, 0xF003, MAIN, 1, 11, 2),
               line(0xF004, 0xF004, MAIN, 1, 2, 1),  line(0xF008, 0xF009, MAIN, 1, 2, 4),
               line(0xF010, 0xF012, UTIL, 2, 5, 0),  line(0x0040, 0x0043, MAIN, 0, 40, 0),
               line(0x0041, 0x0041, UTIL, 2, 8, 0),  line(0xFFFE, 0xFFFF, MAIN, 0, 50, 0, DebugKind::data),
               line(0xF00A, 0xF00B, MAIN, 1, 31, 5, DebugKind::data)};
    d.symbols = {
        symbol("LOOP", K::label, S::local, MAIN, 0, 0xF000),      symbol("START", K::label, S::public_, MAIN, 0, 0xF000),
        symbol("LOOP", K::label, S::local, UTIL, 0, 0xF010),      symbol("NEXT", K::label, S::local, UTIL, 0, 0xF012),
        symbol("SIZE", K::define, S::local, MAIN, LINKED_ABSOLUTE, 32, 3),
        symbol("SIZE", K::define, S::local, UTIL, LINKED_ABSOLUTE, 32, 3),
        symbol("COUNT", K::equ, S::local, MAIN, LINKED_ABSOLUTE, 5), symbol("COUNT", K::equ, S::local, UTIL, LINKED_ABSOLUTE, 6),
        symbol("#OUTER", K::macro, S::local, MAIN, LINKED_NO_VALUE, 0),
        symbol("VEC", K::label, S::local, MAIN, LINKED_ABSOLUTE, 0xFFFE),
        symbol("RAMBUF", K::label, S::local, MAIN, LINKED_ABSOLUTE, 0x0080),
        symbol("BUF", K::label, S::local, MAIN, 1, 0x0040),
    };
    return d;
}

TEST(DebugIndex, AnAddressGivesItsInnermostLineAndCallChain) {
    DebugIndex index(program());
    const LinkedLine* l = index.line_at(0xF003);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->line, 11u);
    // The chain runs from the inside out: F003 lies in call 2, #INNER, whose parent is call 1,
    // #OUTER, whose parent 0 ends it.
    auto chain = index.call_chain(*l);
    ASSERT_EQ(chain.size(), 2u);
    EXPECT_EQ(chain[0]->macro, "#INNER");
    EXPECT_EQ(chain[0]->line, 3u);
    EXPECT_EQ(chain[1]->macro, "#OUTER");
    EXPECT_EQ(chain[1]->line, 20u);
    EXPECT_TRUE(index.call_chain(*index.line_at(0xF000)).empty());
    EXPECT_EQ(index.line_at(0xF007), nullptr);
    EXPECT_EQ(index.line_at(0x10000), nullptr);
    // The COMMON overlay: UTIL's shorter range wins where both lie.
    EXPECT_EQ(index.line_at(0x0041)->module, UTIL);
    EXPECT_EQ(index.line_at(0x0042)->module, MAIN);
    EXPECT_EQ(index.module_at(0xF011), UTIL);
    // No part covers FFFF. It is MAIN's because of the absolute vector at FFFE and FFFF.
    EXPECT_EQ(index.module_at(0xFFFF), MAIN);
    EXPECT_EQ(index.module_at(0x0041), MAIN);  // the first part of an overlay
    EXPECT_EQ(index.module_at(0x2000), std::nullopt);
}

TEST(DebugIndex, AnAddressIsNamedByTheLabelBelowItInItsModuleAndSegment) {
    DebugIndex index(program());
    // At F000 the public START is expected over the local LOOP. 0010 has no name because COUNT and
    // SIZE are values, not labels. F020 is just past CODE, so NEXT at F012 does not count, and the
    // distance to RAMBUF is F020 - 0080 = EFA0, or 61344.
    const std::pair<std::uint32_t, const char*> cases[] = {
        {0xF000, "START"},   {0xF001, "START+1"}, {0xF00F, "START+15"}, {0xF010, "LOOP"},
        {0xF013, "NEXT+1"},  {0xFFFF, "VEC+1"},   {0x0042, "BUF+2"},    {0x0085, "RAMBUF+5"},
        {0x0010, ""},        {0xF020, "RAMBUF+61344"},  // outside every area: the absolute label below
    };
    for (auto [address, name] : cases) {
        EXPECT_EQ(index.address_name(address), name) << std::hex << address;
    }
    EXPECT_EQ(index.symbol_at(0xF013).offset, 1u);
}

TEST(DebugIndex, ALineGivesItsAddressesMacroCallsIncluded) {
    DebugIndex index(program());
    using Spans = std::vector<AddressSpan>;
    EXPECT_EQ(index.addresses_of_line(0, 10), (Spans{{0xF000, 0xF001}}));
    EXPECT_EQ(index.addresses_of_line(0, 20), (Spans{{0xF002, 0xF004}}));
    EXPECT_EQ(index.addresses_of_line(0, 30), (Spans{{0xF008, 0xF009}}));
    EXPECT_EQ(index.addresses_of_line(0, 25), Spans{});
    EXPECT_EQ(index.addresses_of_line(1, 2), (Spans{{0xF004, 0xF004}, {0xF008, 0xF009}}));
    EXPECT_EQ(index.addresses_of_line(1, 3), (Spans{{0xF002, 0xF003}}));  // #INNER's call inside #OUTER
    EXPECT_EQ(index.next_line_with_code(0, 11), 20u);
    EXPECT_EQ(index.next_line_with_code(0, 21), 30u);  // #EMPTY's line 25 has no code
    EXPECT_EQ(index.next_line_with_code(0, 20), 20u);
    EXPECT_EQ(index.next_line_with_code(0, 51), std::nullopt);
    EXPECT_EQ(index.next_line_with_code(3, 1), std::nullopt);
    // Data lines have addresses but no code: breakpoints and coverage pass them over.
    EXPECT_EQ(index.addresses_of_line(0, 50), (Spans{{0xFFFE, 0xFFFF}}));
    EXPECT_EQ(index.addresses_of_line(0, 35), (Spans{{0xF00A, 0xF00B}}));
    EXPECT_EQ(index.next_line_with_code(0, 31), 40u);  // #TABLE's line 35 makes only data
    EXPECT_EQ(index.next_line_with_code(0, 41), std::nullopt);  // the vector on line 50
    EXPECT_EQ(index.next_line_with_code(1, 12), std::nullopt);  // #TABLE's body line 31
    EXPECT_EQ(index.lines_with_code(0), (std::vector<std::uint32_t>{10, 20, 30, 40}));
    EXPECT_EQ(index.lines_with_code(1), (std::vector<std::uint32_t>{2, 3, 11}));
}

TEST(DebugIndex, FilesAreFoundByPathNameOrLastComponent) {
    DebugIndex index(program());
    // A file may be given by its path, its name or the last component of its path, and UTIL.ZSX
    // shows that the case of the letters does not matter.
    const std::pair<const char*, std::uint32_t> found[] = {
        {"src/main.zsx", 0}, {"MACROS", 1}, {"util.zsx", 2}, {"UTIL.ZSX", 2}, {"macros.zsx", 1}, {"MAIN2", 3}};
    for (auto [name, want] : found) {
        // 99 is no valid index, so a search that reports success without setting the file is
        // caught.
        std::uint32_t file = 99;
        std::string error;
        EXPECT_TRUE(index.find_file(name, file, error)) << name << ": " << error;
        EXPECT_EQ(file, want) << name;
    }
    std::uint32_t file = 0;
    std::string error;
    EXPECT_FALSE(index.find_file("main.zsx", file, error));
    EXPECT_EQ(error, "the file name main.zsx is ambiguous: src/main.zsx, lib/main.zsx");
    EXPECT_FALSE(index.find_file("none.zsx", file, error));
    EXPECT_EQ(error, "no source file none.zsx in the debug information");
}

TEST(DebugIndex, NamesFollowTheModuleScopeRules) {
    DebugIndex index(program());
    struct Case {
        const char* name;
        std::optional<std::uint32_t> context;
        // A name is looked for first in the context module, and a prefix such as UTIL. overrides
        // the context. Otherwise a match elsewhere will do if it is the only one. Both SIZE
        // symbols have the value 32 and the same place, so they count as one, while COUNT is 5 in
        // one module and 6 in the other and stays ambiguous.
        const char* found;  // as MODULE.NAME, or the message
    } cases[] = {
        {"LOOP", MAIN, "MAIN.LOOP"},
        {"LOOP", UTIL, "UTIL.LOOP"},
        {"LOOP", std::nullopt, "the name LOOP is ambiguous: MAIN.LOOP, UTIL.LOOP (write MODULE.NAME)"},
        {"UTIL.LOOP", MAIN, "UTIL.LOOP"},
        {"START", UTIL, "MAIN.START"},
        {"NEXT", std::nullopt, "UTIL.NEXT"},
        {"SIZE", std::nullopt, "MAIN.SIZE"},  // one DEFINE kept by both modules
        {"COUNT", std::nullopt, "the name COUNT is ambiguous: MAIN.COUNT, UTIL.COUNT (write MODULE.NAME)"},
        {"COUNT", UTIL, "UTIL.COUNT"},
        {"#OUTER", UTIL, "MAIN.#OUTER"},
        {"NOPE", MAIN, "NOPE is not defined"},
        {"MAIN.NEXT", std::nullopt, "NEXT is not defined in module MAIN"},
        {"OTHER.LOOP", std::nullopt, "no module OTHER in the debug information"},
    };
    for (const Case& c : cases) {
        std::string error;
        const LinkedSymbol* s = index.find_symbol(c.name, c.context, error);
        // One string serves both outcomes: the qualified name if a symbol was found, otherwise the
        // message.
        EXPECT_EQ(s ? index.qualified_name(*s) : error, c.found) << c.name;
    }
}

TEST(DebugIndex, AddressesAreResolvedFromNamesAndNumbersWithOffsets) {
    DebugIndex index(program());
    struct Case {
        const char* text;
        // No value means that the text must be refused. $10, 0FFFEH and 0xF000 are all
        // hexadecimal, and 12G starts with a digit, so it is reported as a bad number and not as
        // an unknown name.
        std::optional<std::uint32_t> value;
        const char* error;
    } cases[] = {
        {"LOOP+2", 0xF002, ""},
        {"UTIL.NEXT-2", 0xF010, ""},
        {"0xF000+1", 0xF001, ""},
        {"$10", 0x10, ""},
        {"0FFFEH", 0xFFFE, ""},
        {"COUNT", 5, ""},
        {"#OUTER", std::nullopt, "#OUTER is a macro, not a value"},
        {"LOOP+x", std::nullopt, "not a number after +: LOOP+x"},
        {"12G", std::nullopt, "not a number: 12G"},
        {"", std::nullopt, "no address or name: "},
    };
    for (const Case& c : cases) {
        std::string error;
        // MAIN is the context throughout, so LOOP+2 is F000 + 2 and COUNT is 5 and not UTIL's 6.
        // UTIL.NEXT-2 gives F012 - 2 = F010.
        EXPECT_EQ(index.resolve(c.text, MAIN, error), c.value) << c.text;
        if (!c.value) {
            EXPECT_EQ(error, c.error) << c.text;
        }
    }
}

// The index answers the same from a record read back from its text.
TEST(DebugIndex, WorksOnARecordReadFromItsFile) {
    LinkedDebug d;
    std::string error;
    ASSERT_TRUE(parse_linked_debug(linked_debug_text(program()), "p.dbg", d, error)) << error;
    // The record is moved into the index, so d must not be used after this line.
    DebugIndex index(std::move(d));
    EXPECT_EQ(index.address_name(0xF013), "NEXT+1");
    EXPECT_EQ(index.addresses_of_line(0, 20), (std::vector<AddressSpan>{{0xF002, 0xF004}}));
    EXPECT_EQ(index.lines_with_code(0), (std::vector<std::uint32_t>{10, 20, 30, 40}));
}

}  // namespace
}  // namespace tms7
