/*
 * Feeds single source lines to the scanner and checks the tokens that come out. The fixture's
 * set_line leaves the first token already scanned in f.as.token, so the table cases look at it
 * straight away; later tokens are fetched with next_token. Each table row runs with a fixture of
 * its own, which keeps the console output of one row out of the next. The tests after the tables
 * follow the scanner further along a line.
 */
#include <gtest/gtest.h>

#include "listing/diagnostics.h"
#include "support/line_fixture.h"

using tms7::testing::LineFixture;

namespace {

// One source line and what its first token must be. The value is compared only for TK_NUMBER; in
// rows of other classes the 0 is filler.
struct TokenCase {
    const char* text;
    std::uint8_t token_class;
    std::uint32_t value;
    const char* token_text;  // nullptr: not checked
    const char* error;       // message expected on the console, nullptr: none
};

class FirstToken : public ::testing::TestWithParam<TokenCase> {};

TEST_P(FirstToken, ClassValueAndError) {
    const TokenCase& c = GetParam();
    LineFixture f;
    f.set_line(c.text);
    EXPECT_EQ(f.as.token.token_class, c.token_class) << c.text;
    if (c.token_class == tms7::TK_NUMBER) {
        EXPECT_EQ(f.as.token.token_value, c.value) << c.text;
    }
    if (c.token_text) {
        EXPECT_EQ(f.token_text(), c.token_text) << c.text;
    }
    if (c.error) {
        EXPECT_NE(f.mem.console_output.find(c.error), std::string::npos) << c.text;
    } else {
        EXPECT_EQ(f.mem.console_output, "") << c.text;
    }
}

using namespace tms7;

// A trailing letter sets the base, and H wins over a B before it: 0BH is 11, not a binary number.
// 17O is 1*8+7 = 15. Values wrap at 32 bits without a message, so 4294967296 gives 0. A wrong
// digit still yields a TK_NUMBER, with value 0 and the message.
INSTANTIATE_TEST_SUITE_P(Numbers, FirstToken, ::testing::Values(
    TokenCase{"0FFH", TK_NUMBER, 255, "0FFH", nullptr},
    TokenCase{"0FFh", TK_NUMBER, 255, nullptr, nullptr},
    TokenCase{"^FF", TK_NUMBER, 255, "^FF", nullptr},
    TokenCase{"?1010", TK_NUMBER, 10, nullptr, nullptr},
    TokenCase{"1010B", TK_NUMBER, 10, nullptr, nullptr},
    TokenCase{"17O", TK_NUMBER, 15, nullptr, nullptr},
    TokenCase{"17Q", TK_NUMBER, 15, nullptr, nullptr},
    TokenCase{"10D", TK_NUMBER, 10, nullptr, nullptr},
    TokenCase{"0BH", TK_NUMBER, 11, nullptr, nullptr},
    TokenCase{"4294967296", TK_NUMBER, 0, nullptr, nullptr},
    TokenCase{"4294967295", TK_NUMBER, 0xFFFFFFFFu, nullptr, nullptr},
    TokenCase{"12AB", TK_NUMBER, 0, "12AB", "Invalid digit"},
    TokenCase{"^ ,", TK_NUMBER, 0, "^ ", "Invalid digit"},
    TokenCase{"^G1", TK_NUMBER, 0, nullptr, "Invalid digit"},
    TokenCase{"19O", TK_NUMBER, 0, nullptr, "Invalid digit"}));

// Numbers from 0 to 255 after R, r or P scan as TK_NUMBER. A leading zero (R05), a number above
// 255 or further letters make the text an ordinary name. After a dot there is no name to fall back
// on, so .R05 is a syntax error and comes out as TK_EOL.
INSTANTIATE_TEST_SUITE_P(Registers, FirstToken, ::testing::Values(
    TokenCase{"R0", TK_NUMBER, 0, nullptr, nullptr},
    TokenCase{"P9", TK_NUMBER, 9, nullptr, nullptr},
    TokenCase{"R10", TK_NUMBER, 10, nullptr, nullptr},
    TokenCase{"r255", TK_NUMBER, 255, nullptr, nullptr},
    TokenCase{".P4", TK_NUMBER, 4, ".P4", nullptr},
    TokenCase{".r12", TK_NUMBER, 12, nullptr, nullptr},
    TokenCase{"R05", TK_NAME, 0, "R05", nullptr},
    TokenCase{"R256", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"R1A", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"RX", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"PUSH", TK_NAME, 0, "PUSH", nullptr},
    TokenCase{"R2D2", TK_NAME, 0, nullptr, nullptr},
    TokenCase{".R05", TK_EOL, 0, nullptr, "Syntax error"},
    TokenCase{".P", TK_EOL, 0, nullptr, "Syntax error"}));

// A, B and ST are registers only as the whole name, and case does not matter: one more letter,
// digit or underscore makes a TK_NAME. A lone # keeps the class TK_HASH_NAME although it is
// reported.
INSTANTIATE_TEST_SUITE_P(NamesAndRegisterNames, FirstToken, ::testing::Values(
    TokenCase{"A", TK_REG_A, 0, nullptr, nullptr},
    TokenCase{"a,", TK_REG_A, 0, "a", nullptr},
    TokenCase{"B", TK_REG_B, 0, nullptr, nullptr},
    TokenCase{"A1", TK_NAME, 0, "A1", nullptr},
    TokenCase{"AB", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"A_", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"ST", TK_REG_ST, 0, nullptr, nullptr},
    TokenCase{"sT", TK_REG_ST, 0, nullptr, nullptr},
    TokenCase{"S", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"ST1", TK_NAME, 0, nullptr, nullptr},
    TokenCase{"Loop_2 x", TK_NAME, 0, "Loop_2", nullptr},
    TokenCase{"_x", TK_NAME, 0, "_x", nullptr},
    TokenCase{"#1", TK_HASH_NAME, 0, "#1", nullptr},
    TokenCase{"#MAC", TK_HASH_NAME, 0, "#MAC", nullptr},
    TokenCase{"# ", TK_HASH_NAME, 0, "#", "Invalid label"}));

// The token text keeps the quotes as typed. Bytes above 0x7F are accepted inside a string, but a
// DEL or a missing closing quote gives TK_EOL and a message.
INSTANTIATE_TEST_SUITE_P(Strings, FirstToken, ::testing::Values(
    TokenCase{"'IT''S'", TK_STRING, 0, "'IT''S'", nullptr},
    TokenCase{"''", TK_STRING, 0, nullptr, nullptr},
    TokenCase{"'AB", TK_EOL, 0, nullptr, "Invalid character"},
    TokenCase{"'A\x7f'", TK_EOL, 0, nullptr, "Invalid character"},
    TokenCase{"'\xe4\xf6'", TK_STRING, 0, nullptr, nullptr}));

// < and > take a following character with them, so <= is one token and not TK_LT followed by
// TK_EQUALS. Dotted words need the exact word and the closing dot. A character that starts no
// token is reported and comes out as TK_PLUS, while DEL counts as a blank.
INSTANTIATE_TEST_SUITE_P(Operators, FirstToken, ::testing::Values(
    TokenCase{"<>", TK_NE, 0, nullptr, nullptr},
    TokenCase{"<<", TK_ULT, 0, nullptr, nullptr},
    TokenCase{"<=", TK_LE, 0, nullptr, nullptr},
    TokenCase{"<", TK_LT, 0, nullptr, nullptr},
    TokenCase{">>", TK_UGT, 0, nullptr, nullptr},
    TokenCase{">=", TK_GE, 0, nullptr, nullptr},
    TokenCase{">", TK_GT, 0, nullptr, nullptr},
    TokenCase{"=", TK_EQUALS, 0, nullptr, nullptr},
    TokenCase{"&", TK_AND, 0, nullptr, nullptr},
    TokenCase{".and.", TK_AND, 0, nullptr, nullptr},
    TokenCase{".SHR.", TK_SHR, 0, nullptr, nullptr},
    TokenCase{".DATE.", TK_DATE, 0, nullptr, nullptr},
    TokenCase{".AND", TK_EOL, 0, nullptr, "Syntax error"},
    TokenCase{".ANDXY.", TK_EOL, 0, nullptr, "Syntax error"},
    TokenCase{".5", TK_EOL, 0, nullptr, "Syntax error"},
    TokenCase{"$", TK_DOLLAR, 0, nullptr, nullptr},
    TokenCase{"@", TK_AT, 0, nullptr, nullptr},
    TokenCase{"%", TK_PERCENT, 0, nullptr, nullptr},
    TokenCase{"*", TK_MUL, 0, nullptr, nullptr},
    TokenCase{";", TK_PLUS, 0, ";", "Invalid character"},
    TokenCase{"!", TK_PLUS, 0, nullptr, "Invalid character"},
    TokenCase{"\xe9", TK_PLUS, 0, nullptr, "Invalid character"},
    TokenCase{"\x7f", TK_BLANK, 0, nullptr, nullptr},
    TokenCase{"  LDA", TK_BLANK, 0, "  ", nullptr},
    TokenCase{"", TK_EOL, 0, nullptr, nullptr}));

TEST(Scanner, EndOfLineRepeatsForever) {
    LineFixture f;
    f.set_line("");
    // 300 calls carry the position well past the 254 characters a source line may hold.
    for (int i = 0; i < 300; ++i) {
        tms7::next_token(f.as);
        ASSERT_EQ(f.as.token.token_class, tms7::TK_EOL);
    }
    // The position keeps counting (caret columns use it) without reading past the line.
    EXPECT_GT(f.as.token.line_position, 300);
}

TEST(Scanner, StringValueReducesDoubledQuotes) {
    LineFixture f;
    f.set_line("'IT''S'");
    // The seven characters typed lose the outer quotes and one of the doubled pair, which leaves
    // four. They start at index 1 of string_value.
    ASSERT_EQ(f.as.token.string_length, 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f.as.token.string_value[1]), 4), "IT'S");
    f.set_line("''''");
    ASSERT_EQ(f.as.token.string_length, 1);
    EXPECT_EQ(f.as.token.string_value[1], '\'');
}

TEST(Scanner, LexicalErrorsOnlyInPassOne) {
    // Built with 1 instead of the default, the fixture prints nothing for a line that the Numbers
    // table expects to be reported. The value is still 0.
    LineFixture f(1);
    f.set_line("12AB");
    EXPECT_EQ(f.as.token.token_value, 0u);
    EXPECT_EQ(f.mem.console_output, "");
}

// Runs of blanks of every length up to past two words of eight, with other
// blank characters (a control character, DEL) at every place, followed by a
// name or by the line's end: one blank token of the whole run, then the rest.
TEST(Scanner, BlankRunsOfEveryLength) {
    LineFixture f;
    for (int length = 1; length <= 20; ++length) {
        for (int other = -1; other < length; ++other) {
            for (const char* other_char : {"\x01", "\x7f"}) {
                for (const char* after : {"XY", ""}) {
                    std::string run(static_cast<std::size_t>(length), ' ');
                    if (other >= 0) run[static_cast<std::size_t>(other)] = other_char[0];
                    // set_line scans the A, so the next_token call below meets the run at its
                    // first character.
                    f.set_line("A" + run + after);
                    tms7::next_token(f.as);
                    std::string where = "run of " + std::to_string(length) + ", other at " + std::to_string(other);
                    ASSERT_EQ(f.as.token.token_class, tms7::TK_BLANK) << where;
                    EXPECT_EQ(f.token_text(), run) << where;
                    // Columns count from 1: A is column 1 and a run of 3 fills columns 2 to 4, so
                    // the scanner then stands at 5.
                    EXPECT_EQ(f.as.token.line_position, length + 2) << where;
                    tms7::next_token(f.as);
                    EXPECT_EQ(f.as.token.token_class, *after ? tms7::TK_NAME : tms7::TK_EOL) << where;
                    if (*after) {
                        EXPECT_EQ(f.token_text(), "XY") << where;
                    }
                }
            }
        }
    }
}

TEST(Scanner, TokenSequence) {
    LineFixture f;
    f.set_line("  LDA @T(B),R5");
    std::vector<std::uint8_t> classes{f.as.token.token_class};
    while (f.as.token.token_class != tms7::TK_EOL) {
        tms7::next_token(f.as);
        classes.push_back(f.as.token.token_class);
    }
    using namespace tms7;
    // Runs of blanks are tokens too. B is a register because it stands alone between the
    // parentheses, and R5 arrives as a TK_NUMBER.
    EXPECT_EQ(classes, (std::vector<std::uint8_t>{TK_BLANK, TK_NAME, TK_BLANK, TK_AT, TK_NAME, TK_LPAREN,
                                                  TK_REG_B, TK_RPAREN, TK_COMMA, TK_NUMBER, TK_EOL}));
}

}  // namespace
