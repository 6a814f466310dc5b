/*
 * Converts decimal text behind a double quote into the 32 bits of a single-precision float and
 * checks the result at three levels. convert_real_constant is called directly for bits, error code
 * and characters consumed; the ScanReal arithmetic is checked on its own; and RealLine puts a line
 * into an Assembler and scans it, so that token fields and console messages can be read. Extra
 * bits are cut off, not rounded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assembler.h"
#include "keywords/keywords.h"
#include "platform/memory_platform.h"
#include "scanner/real_constant.h"
#include "scanner/scanner.h"

namespace {

struct RealCase {
    const char* text;   // after the double quote
    std::uint32_t bits;
    int error;          // -1, 4 or 5
};

constexpr int NONE = -1;
constexpr int RANGE = 4;
constexpr int SYNTAX = 5;

TEST(RealConstant, ConvertsBitExactWithTruncation) {
    // The table fixes the corner cases. 0.1 gives 0x3DCCCCCC where rounding to nearest would give
    // 0x3DCCCCCD. Minus zero loses its sign and gives 0. 1.17549435E-38 is the smallest normal
    // value, so 1E-38 is out of range and does not become a denormal. A zero mantissa accepts an
    // exponent such as E-50. Range errors give bits 0, but an exponent without digits keeps the
    // value read so far: "1E" is a syntax error with the bits of 1.0.
    const RealCase cases[] = {
        {"1.0", 0x3F800000u, NONE},       {"0.5", 0x3F000000u, NONE},
        {"-2", 0xC0000000u, NONE},        {"1.5", 0x3FC00000u, NONE},
        {"10", 0x41200000u, NONE},        {".5", 0x3F000000u, NONE},
        {"1.", 0x3F800000u, NONE},        {"+1.5", 0x3FC00000u, NONE},
        {"-1.5", 0xBFC00000u, NONE},
        {"0.1", 0x3DCCCCCCu, NONE},       {"0.3", 0x3E999999u, NONE},
        {"1E38", 0x7E967699u, NONE},      {"123456789", 0x4CEB79A2u, NONE},
        {"2.5E-3", 0x3B23D70Au, NONE},    {"2.5e-3", 0x3B23D70Au, NONE},
        {"15E-1", 0x3FC00000u, NONE},     {"1E+1", 0x41200000u, NONE},
        {"1.17549435E-38", 0x00800000u, NONE},
        {"-0.0", 0, NONE},                {"000", 0, NONE},
        {"0E-50", 0, NONE},
        {"4E38", 0, RANGE},               {"1E39", 0, RANGE},
        {"1E-38", 0, RANGE},              {"1E101", 0, RANGE},
        {"1E-101", 0, RANGE},             {"1E99999", 0, RANGE},
        {"1E99999999999999999999999999999999", 0, RANGE},
        {"E5", 0, SYNTAX},                {".", 0, SYNTAX},
        {"", 0, SYNTAX},                  {"-", 0, SYNTAX},
        {"1E", 0x3F800000u, SYNTAX},      {"1E-", 0x3F800000u, SYNTAX},
    };
    for (const RealCase& c : cases) {
        tms7::RealConversion r = tms7::convert_real_constant(std::string("\"") + c.text);
        EXPECT_EQ(r.bits, c.bits) << c.text;
        EXPECT_EQ(r.error, c.error) << c.text;
        // The added quote counts as consumed, and so does the whole text after an error: "1E-"
        // consumes 4.
        EXPECT_EQ(r.consumed, static_cast<int>(std::strlen(c.text)) + 1) << c.text;
    }
}

TEST(RealConstant, StopsWhereTheSyntaxEnds) {
    // Counts include the quote. A second point ends the number, so "2.. stops after 3, and so does
    // a letter other than E: "12AB also stops after 3.
    const struct { const char* text; int consumed; } cases[] = {
        {"\"1.5,A", 4}, {"\"1.5E3X", 6}, {"\"2..", 3}, {"\"1.5 ", 4}, {"\"12AB", 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tms7::convert_real_constant(c.text).consumed, c.consumed) << c.text;
    }
}

TEST(RealConstant, ArithmeticStepsKeepTheirDefinedResults) {
    using namespace tms7;
    // The mantissa reads as a signed fraction of 2^31, scaled by 2^exponent: 0x40000000 is 0.5,
    // times 2^1 is 1. For ten, 0x50000000 is 0.625, times 2^4 is 10.
    ScanReal one = real_from_int(1);
    EXPECT_EQ(one.mantissa, 0x40000000u);
    EXPECT_EQ(one.exponent, 1);
    ScanReal ten = real_from_int(10);
    EXPECT_EQ(ten.mantissa, 0x50000000u);
    EXPECT_EQ(ten.exponent, 4);
    // A negative power of two uses the fraction -1.0, which has no positive counterpart in 32
    // bits; hence the special case in the negation below.
    ScanReal minus_one = real_from_int(-1);
    EXPECT_EQ(minus_one.mantissa, 0x80000000u);
    EXPECT_EQ(minus_one.exponent, 0);
    ScanReal back = real_negate(minus_one);  // 0x80000000 becomes +0.5 one place up
    EXPECT_EQ(back.mantissa, 0x40000000u);
    EXPECT_EQ(back.exponent, 1);
    // Zero carries the exponent -1000, far below that of the other values here.
    ScanReal zero = real_sub(ten, ten);
    EXPECT_EQ(zero.mantissa, 0u);
    EXPECT_EQ(zero.exponent, -1000);
    ScanReal hundred = real_mul(ten, real_from_int(-10));
    EXPECT_EQ(real_negate(hundred).mantissa, real_from_int(100).mantissa);
    ScanReal q = real_div(real_from_int(100), ten);
    EXPECT_EQ(q.mantissa, ten.mantissa);
    EXPECT_EQ(q.exponent, ten.exponent);
    // Each operand is -1.0 times 2^15. The sum of the fractions, -2.0, does not fit, so the result
    // moves up one place to -1.0 times 2^16.
    ScanReal sum = real_add(real_from_int(-32768), real_from_int(-32768));
    EXPECT_EQ(sum.mantissa, 0x80000000u);
    EXPECT_EQ(sum.exponent, 16);
}

// The scanner's path: a line with a real constant, scanned in a given pass.
struct RealLine {
    // Members are built in declaration order: the platform comes from mem and the assembler from
    // the platform, so these three must stay in this order.
    tms7::MemoryPlatform mem;
    tms7::Platform p = mem.platform("");
    tms7::Assembler as{p};

    RealLine(const char* text, int pass_index) {
        tms7::initialise_tables(as);
        // Set before the first token is scanned, because scanning can already report an error and
        // only pass index 0 prints it.
        as.driver.pass_index = static_cast<std::uint8_t>(pass_index);
        int n = static_cast<int>(std::strlen(text));
        // Source columns count from 1, so character i goes to i + 1 and the end mark to n + 1.
        for (int i = 0; i < n; ++i) as.source.source_line[i + 1] = static_cast<std::uint8_t>(text[i]);
        as.source.line_length = n;
        as.source.source_line[n + 1] = tms7::END_OF_LINE;
        tms7::start_line(as);
        // The first token is scanned here, so a test whose line starts with the constant can read
        // the result at once.
        tms7::next_token(as);
    }
};

TEST(RealConstant, ScannerGivesANumberTokenAndContinuesAfterIt) {
    RealLine line("\"1.5,A", 0);
    EXPECT_EQ(line.as.token.token_class, tms7::TK_NUMBER);
    EXPECT_EQ(line.as.token.token_value, 0x3FC00000u);
    EXPECT_EQ(line.as.token.token_length, 4);
    tms7::next_token(line.as);
    EXPECT_EQ(line.as.token.token_class, tms7::TK_COMMA);
    tms7::next_token(line.as);
    EXPECT_EQ(line.as.token.token_class, tms7::TK_REG_A);
    EXPECT_EQ(line.mem.console_output, "");
}

TEST(RealConstant, ScannerReportsTheFirstErrorInPassOneUnderTheToken) {
    RealLine line(" \"E5", 0);  // the blank, then the constant
    tms7::next_token(line.as);
    EXPECT_EQ(line.as.token.token_class, tms7::TK_NUMBER);
    EXPECT_EQ(line.mem.console_output, "Error in 0: Syntax error\n \"E5\n ^\n");

    // The second pass returns the same token class but stays silent, so the error is not shown
    // twice.
    RealLine pass2(" \"E5", 1);
    tms7::next_token(pass2.as);
    EXPECT_EQ(pass2.as.token.token_class, tms7::TK_NUMBER);
    EXPECT_EQ(pass2.mem.console_output, "");
}

TEST(RealConstant, ScannerReportsRangeErrorsWithValueZero) {
    RealLine line("\"4E38", 0);
    EXPECT_EQ(line.as.token.token_value, 0u);
    EXPECT_EQ(line.mem.console_output, "Error in 0: Value out of range\n\"4E38\n^\n");
}

}  // namespace

namespace {

TEST(RealConstant, LongDigitRunsStayInRange) {
    // Long digit runs shift the decimal exponent far beyond what the written one says: 240 nines
    // with E1009 lie near 1E1249, and the second case is 1E-1250. The third has no exponent at
    // all, yet 250 digits alone exceed the range.
    const std::string cases[] = {
        "\"" + std::string(240, '9') + "E1009",
        "\"0." + std::string(240, '0') + "1E-1009",
        "\"" + std::string(250, '1'),
    };
    for (const std::string& text : cases) {
        tms7::RealConversion r = tms7::convert_real_constant(text);
        EXPECT_EQ(r.bits, 0u);
        EXPECT_EQ(r.error, 4);
        EXPECT_EQ(r.consumed, static_cast<int>(text.size()));
    }
}

}  // namespace
