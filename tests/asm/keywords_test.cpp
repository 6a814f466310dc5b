/*
 * Checks the keyword table and the lookup that searches it, then a few values from the expression
 * tables. The lookup tests put a word in the fixture's current token, through set_line or by
 * writing token_text and token_length directly, and call find_keyword, which reports a hit by its
 * return value and the position through index. Expected positions come from the table itself, from
 * a linear search, or from fixed numbers that hold only while the table keeps its present contents
 * and order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/line_fixture.h"

using tms7::testing::LineFixture;

namespace {

// Folds both results into one number; -1 can stand for a miss because table positions start at 0.
int lookup(LineFixture& f, const std::string& name) {
    f.set_line(name);
    int index = -1;
    return tms7::find_keyword(f.as, index) ? index : -1;
}

TEST(Keywords, TableIsSortedAsBytes) {
    for (int i = 1; i < tms7::KEYWORD_COUNT; ++i) {
        // Names fill a fixed field of six bytes padded with blanks, hence the explicit length. The
        // strict comparison also rules out duplicates.
        EXPECT_LT(std::string(tms7::keyword_table[i - 1].keyword_name, 6),
                  std::string(tms7::keyword_table[i].keyword_name, 6));
    }
}

TEST(Keywords, EveryNameIsFoundAtItsOwnIndex) {
    LineFixture f;
    for (int i = 0; i < tms7::KEYWORD_COUNT; ++i) {
        std::string name(tms7::keyword_table[i].keyword_name, 6);
        // For "MOV   " the last non-blank is at 2, so the erase starts at 3; a six-letter name
        // loses nothing.
        name.erase(name.find_last_not_of(' ') + 1);
        // The token text is what matters; set it directly (dotted words are not names).
        f.as.token.token_length = static_cast<int>(name.size());
        // Token text starts at element 1, so byte k goes to k + 1.
        for (std::size_t k = 0; k < name.size(); ++k) f.as.token.token_text[k + 1] = static_cast<std::uint8_t>(name[k]);
        int index = -1;
        ASSERT_TRUE(tms7::find_keyword(f.as, index)) << name;
        EXPECT_EQ(index, i) << name;
    }
}

TEST(Keywords, LookupIgnoresCaseAndLength) {
    LineFixture f;
    EXPECT_EQ(lookup(f, "mov"), 94);
    EXPECT_EQ(lookup(f, "Mov"), 94);
    EXPECT_EQ(lookup(f, "MOVX"), -1);
    EXPECT_EQ(lookup(f, "MO"), -1);
    EXPECT_EQ(lookup(f, "LSTXRF"), 91);
    // LSTXRF fills the whole field, so a seventh character must cause a miss instead of being cut
    // off.
    EXPECT_EQ(lookup(f, "LSTXRFX"), -1);
    EXPECT_EQ(lookup(f, "AND"), 26);
    EXPECT_EQ(lookup(f, "ANDP"), 27);
    EXPECT_EQ(lookup(f, "EQU"), tms7::equ_keyword_index);
    EXPECT_EQ(lookup(f, "XORP"), tms7::keyword_last);
}

// The lookup agrees with a plain search of the table for every keyword with
// one character changed to a byte next to a letter range (a case-folding
// slip would show here), cut short, lengthened, and with stale bytes after
// the token in the buffer.
TEST(Keywords, LookupAgreesWithAPlainSearch) {
    auto reference = [](const std::string& text) {
        // Without this test, resize would cut LSTXRFX to LSTXRF and report a match.
        if (text.size() > 6) return -1;
        std::string key;
        for (char c : text) key += static_cast<char>(tms7::ascii_upper(static_cast<std::uint8_t>(c)));
        key.resize(6, ' ');
        for (int i = 0; i < tms7::KEYWORD_COUNT; ++i) {
            if (key == std::string(tms7::keyword_table[i].keyword_name, 6)) return i;
        }
        return -1;
    };
    LineFixture f;
    int checked = 0;
    for (int i = 0; i < tms7::KEYWORD_COUNT; ++i) {
        std::string name(tms7::keyword_table[i].keyword_name, 6);
        name.erase(name.find_last_not_of(' ') + 1);
        std::vector<std::string> variants{name, name.substr(0, name.size() - 1), name + "X", name + "  "};
        for (std::size_t k = 0; k < name.size(); ++k) {
            // 0x40 and 0x5B border A to Z, 0x60 and 0x7B border a to z. A letter with 0x20 set is
            // its own lower case, so that variant must still be found.
            for (int c : {0x40, 0x5B, 0x60, 0x7B, 0x20, 0x00, 0xC1, 0xE1, 0xFF, name[k] | 0x20, name[k] | 0x80}) {
                std::string v = name;
                v[k] = static_cast<char>(c);
                variants.push_back(v);
            }
        }
        for (const std::string& v : variants) {
            for (std::uint8_t stale : {std::uint8_t{' '}, std::uint8_t{'a'}, std::uint8_t{0xFF}}) {
                // The fill comes before the copy so that it survives behind the token. A lookup
                // reading past token_length would get away with blanks, which look like padding,
                // but would see MOVaaa for MOV with the second fill.
                f.as.token.token_text.fill(stale);
                f.as.token.token_length = static_cast<int>(v.size());
                for (std::size_t k = 0; k < v.size(); ++k) f.as.token.token_text[k + 1] = static_cast<std::uint8_t>(v[k]);
                int index = -1;
                bool found = tms7::find_keyword(f.as, index);
                EXPECT_EQ(found ? index : -1, reference(v)) << "keyword " << name << ", variant of " << v.size() << " bytes";
                checked += 1;
            }
        }
    }
    // Guards against loops that run empty. A three-letter name alone gives (4 + 3 * 11) * 3 = 111
    // checks.
    EXPECT_GT(checked, 1000);
}

TEST(Keywords, AliasesShareTheirCodes) {
    // Pairs of table positions. A keyword inserted into the sorted table shifts those behind it,
    // so these numbers and the ones in the lookup tests must then move too.
    const std::pair<int, int> aliases[] = {{39, 129}, {64, 68}, {65, 78}, {66, 77}, {67, 76}, {69, 73}, {70, 72}, {74, 75}};
    for (auto [a, b] : aliases) {
        EXPECT_EQ(tms7::keyword_table[a].keyword_opcode, tms7::keyword_table[b].keyword_opcode);
        EXPECT_EQ(tms7::keyword_table[a].keyword_class, tms7::keyword_table[b].keyword_class);
    }
}

TEST(Keywords, ExpressionTables) {
    using namespace tms7;
    // A smaller number binds tighter, so a product ranks ahead of a sum.
    EXPECT_LT(operator_precedence[TK_MUL], operator_precedence[TK_PLUS]);
    EXPECT_LT(operator_precedence[TK_PLUS], operator_precedence[TK_AND]);
    EXPECT_LT(operator_precedence[TK_AND], operator_precedence[TK_OR]);
    EXPECT_LT(operator_precedence[TK_OR], operator_precedence[TK_EQUALS]);
    EXPECT_EQ(operator_precedence[TK_LPAREN], 32767);
    EXPECT_EQ(operator_precedence[TK_NOT], 1);
    EXPECT_TRUE(expression_follow(11, 4));
    EXPECT_TRUE(expression_follow(4, 11));
    EXPECT_FALSE(expression_follow(6, 11));
    EXPECT_FALSE(expression_follow(5, 5));
    EXPECT_FALSE(expression_follow(7, 4));
}

}  // namespace
