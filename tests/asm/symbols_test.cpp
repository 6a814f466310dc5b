/*
 * Puts names straight into the current token, without the scanner, and checks where the symbol
 * table places them. enter_symbol either finds the name or adds it, and returns a slot number that
 * symbol_at turns into the entry. The tests cover the hash and its probe path, names that are
 * nearly alike, the reset between modules and the two limits that end in a FatalError.
 */
#include <gtest/gtest.h>

#include <set>

#include "support/line_fixture.h"
#include "symbols/symbols.h"

using tms7::testing::LineFixture;

namespace {

// Returns the slot of the name, new or already present. Token text starts at index 1, so character
// k of the name goes to k + 1.
int enter(LineFixture& f, const std::string& name) {
    EXPECT_LE(name.size(), 256u);
    f.as.token.token_length = static_cast<int>(name.size());
    for (std::size_t k = 0; k < name.size(); ++k) f.as.token.token_text[k + 1] = static_cast<std::uint8_t>(name[k]);
    return tms7::enter_symbol(f.as);
}

TEST(Symbols, HashUsesFirstMiddleAndLast) {
    const std::uint8_t a[] = {'A'};
    // One character is first, middle and last at once: (15 + 100 + 30) * 65 - 4640 = 4785, and
    // modulo 4096 that is 689.
    EXPECT_EQ(tms7::symbol_hash(a, 1), 689);
    const std::uint8_t loop[] = {'L', 'O', 'O', 'P'};
    EXPECT_EQ(tms7::symbol_hash(loop, 4), (15 * 'L' + 100 * 'O' + 30 * 'P' - 4640) % 4096);
    EXPECT_GE(tms7::symbol_hash(nullptr, 0), 0);  // an empty name reads nothing
}

TEST(Symbols, NamesAreCaseSensitiveAndFoundAgain) {
    LineFixture f;
    int loop = enter(f, "Loop");
    int upper = enter(f, "LOOP");
    int macro = enter(f, "#M");
    int plain = enter(f, "M");
    EXPECT_NE(loop, upper);
    EXPECT_NE(macro, plain);
    EXPECT_EQ(enter(f, "Loop"), loop);
    EXPECT_EQ(enter(f, "#M"), macro);
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, upper)), "LOOP");
}

TEST(Symbols, CollisionsProbeTriangularOffsets) {
    LineFixture f;
    // Same first, middle and last characters: the same hash.
    std::vector<std::string> names = {"AXA", "AYXZA", "AXXXA", "AQXQA"};
    // A, X and A give 2989, so the four names take slots 2989, 2990, 2992 and 2995: the step grows
    // by one after each collision.
    int h = tms7::symbol_hash(reinterpret_cast<const std::uint8_t*>("AXA"), 3);
    std::vector<int> slots;
    for (auto& n : names) slots.push_back(enter(f, n));
    EXPECT_EQ(slots, (std::vector<int>{h, (h + 1) % 4096, (h + 3) % 4096, (h + 6) % 4096}));
    // Looking the names up in reverse shows that a later one is found past the occupied slots
    // before it.
    for (int i = 3; i >= 0; --i) EXPECT_EQ(enter(f, names[i]), slots[i]);
}

TEST(Symbols, NamesAroundEightCharactersDifferInEveryCharacterAndLength) {
    // The side index tells names of up to eight characters by their first
    // eight characters and length alone; longer ones by the whole name.
    LineFixture f;
    // AB and AB with a NUL behind it differ only in length, ABCDEFGH and ABCDEFGHI only after the
    // eighth character.
    std::vector<std::string> names = {"ABCDEFGH", "ABCDEFGX", "ABCDEFG", "ABCDEFGHI", "ABCDEFGHJ",
                                      "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNOQ", "AB", std::string("AB\0", 3), "A"};
    std::set<int> slots;
    std::vector<int> entered;
    for (const auto& n : names) {
        entered.push_back(enter(f, n));
        slots.insert(entered.back());
    }
    EXPECT_EQ(slots.size(), names.size());
    for (std::size_t i = names.size(); i-- > 0;) {
        EXPECT_EQ(enter(f, names[i]), entered[i]) << names[i];
        EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, entered[i])), names[i]);
    }
}

TEST(Symbols, AnEmptiedSlotIsNotFoundByItsOldName) {
    // As the default module name's entry is taken out of the table: a name of
    // the same slot hash then takes the slot, and the old name is new again.
    LineFixture f;
    int old_slot = enter(f, "big");
    // This changes the table without enter_symbol, so the count and the index must be brought into
    // line by hand before the next lookup.
    f.as.symbols.default_module_symbol = std::move(f.as.symbols.symbol_table[old_slot]);
    f.as.symbols.symbol_count -= 1;
    tms7::rebuild_symbol_index(f.as);
    int other = enter(f, "biig");  // first, middle and last characters of "big"
    EXPECT_EQ(other, old_slot);
    // The path of big now starts at a slot held by biig, so the name must be compared and the
    // search must go on to another slot.
    int again = enter(f, "big");
    EXPECT_NE(again, other);
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, again)), "big");
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, other)), "biig");
}

TEST(Symbols, NameAcrossPoolBlockReadsBackWhole) {
    LineFixture f;
    for (char c : std::string("wxyz")) enter(f, std::string(250, c));  // 1000 characters
    // The Y at each end would show a name that was cut or shifted where it passes from one block
    // to the next.
    std::string across = "Y" + std::string(60, 'z') + "Y";
    int slot = enter(f, across);
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, slot)), across);
}

TEST(Symbols, ModuleResetKeepsDefinesAndMacros) {
    LineFixture f;
    int k = enter(f, "K");
    int label = enter(f, "LABEL");
    int mac = enter(f, "#MAC");
    auto& ke = tms7::symbol_at(f.as, k);
    ke.attributes = tms7::ATTR_DEFINE | tms7::ATTR_DEFINED | tms7::ATTR_FIXED | tms7::ATTR_PUBLIC;
    ke.value = 10;
    tms7::symbol_at(f.as, label).attributes = tms7::ATTR_DEFINED | tms7::ATTR_FIXED;
    tms7::symbol_at(f.as, mac).attributes = tms7::ATTR_MACRO | tms7::ATTR_DEFINED;
    tms7::reset_symbols_for_module(f.as);
    // Names are entered again after the reset because the old slot numbers and references need not
    // hold any more.
    int k2 = enter(f, "K");
    EXPECT_EQ(tms7::symbol_at(f.as, k2).value, 10u);
    EXPECT_FALSE(tms7::symbol_at(f.as, k2).attributes & tms7::ATTR_PUBLIC);
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, k2)), "K");
    int m2 = enter(f, "#MAC");
    EXPECT_TRUE(tms7::symbol_at(f.as, m2).attributes & tms7::ATTR_MACRO);
    EXPECT_EQ(tms7::symbol_name(f.as, tms7::symbol_at(f.as, m2)), "#MAC");
    int l2 = enter(f, "LABEL");
    EXPECT_EQ(tms7::symbol_at(f.as, l2).attributes, 0);
    // The survivors' names were packed: the pool holds them and the new name only.
    EXPECT_EQ(f.as.symbols.name_pool_fill, f.as.symbols.name_pool_base + 5);
}

TEST(Symbols, SurvivorsStayReachableWhenTheirProbePathEmpties) {
    LineFixture f;
    int first = enter(f, "AXA");
    int second = enter(f, "AYXZA");  // placed after AXA on the same probe path
    (void)first;
    // Only AYXZA is kept. With AXA gone, a search that stops at the empty first slot would miss an
    // entry left in the second, so the survivor has to be placed anew.
    tms7::symbol_at(f.as, second).attributes = tms7::ATTR_DEFINE | tms7::ATTR_DEFINED;
    tms7::reset_symbols_for_module(f.as);
    int again = enter(f, "AYXZA");
    EXPECT_TRUE(tms7::symbol_at(f.as, again).attributes & tms7::ATTR_DEFINE);
}

// 5000 different names cannot fit into 4096 slots, so the exception must come before the loop
// ends.
TEST(Symbols, FullTableIsAFatalError) {
    LineFixture f;
    EXPECT_THROW(
        {
            for (int i = 0; i < 5000; ++i) enter(f, "S" + std::to_string(i));
        },
        tms7::FatalError);
}

// 200 names of 201 to 203 characters need 40490 characters but few slots, so the pool runs out and
// not the table.
TEST(Symbols, FullNamePoolIsAFatalError) {
    LineFixture f;
    EXPECT_THROW(
        {
            for (int i = 0; i < 200; ++i) enter(f, std::string(200, 'a') + std::to_string(i));
        },
        tms7::FatalError);
}

}  // namespace
