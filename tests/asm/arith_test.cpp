/*
 * Pins down the 32-bit arithmetic of tms7::arith, including the results at its edges: wrapping,
 * division by zero and shift counts out of range. The two-operand functions share one signature,
 * so they run from a single table through function pointers; divide, the unary functions, the
 * conversions and the 16-bit word helpers are checked directly.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "expr/arith.h"

namespace {

using tms7::arith::Value;
using BinaryOp = Value (*)(Value, Value);

constexpr Value INT_MIN_V = 0x80000000u;
// Also the value the comparisons give for true, so a row such as 5 eq 5 expects all bits set
// rather than 1.
constexpr Value MINUS_ONE = 0xFFFFFFFFu;
constexpr Value v(std::int32_t n) { return static_cast<Value>(n); }

struct BinaryCase {
    const char* what;
    BinaryOp op;
    Value a, b, expected;
};

// Quotients truncate toward zero, and a nonzero remainder is negative exactly when the quotient
// is: 7 rem -2 has magnitude 1 and quotient -3, so it gives -1 where C++ gives 1. Dividing by zero
// gives -1, or 1 for a negative dividend, and the remainder is the dividend itself.
TEST(Arith, BinaryOperationsFollowTheValueRules) {
    using namespace tms7::arith;
    // A shift count is cut to 16 bits, read as signed and reduced by its remainder modulo 32; a
    // negative remainder shifts nothing. So 65537 becomes 1, 33 becomes 1, 0x7FFF becomes 31, and
    // -33 becomes -1, which leaves the operand as it was.
    const BinaryCase cases[] = {
        {"max + 1 wraps", add, 0x7FFFFFFFu, 1, INT_MIN_V},
        {"0 - 1 wraps", sub, 0, 1, MINUS_ONE},
        {"65536 * 65536", mul, 65536, 65536, 0},
        {"-3 * 7", mul, v(-3), 7, v(-21)},
        {"-3 * -7", mul, v(-3), v(-7), 21},
        {"7 / 2", div, 7, 2, 3},
        {"-7 / 2", div, v(-7), 2, v(-3)},
        {"7 / -2", div, 7, v(-2), v(-3)},
        {"-7 / -2", div, v(-7), v(-2), 3},
        {"7 rem 2", rem, 7, 2, 1},
        {"-7 rem 2", rem, v(-7), 2, v(-1)},
        {"7 rem -2 takes the quotient's sign", rem, 7, v(-2), v(-1)},
        {"-7 rem -2 takes the quotient's sign", rem, v(-7), v(-2), 1},
        {"min / -1", div, INT_MIN_V, MINUS_ONE, INT_MIN_V},
        {"min rem -1", rem, INT_MIN_V, MINUS_ONE, 0},
        {"min / 1", div, INT_MIN_V, 1, INT_MIN_V},
        {"min / 2", div, INT_MIN_V, 2, v(-0x40000000)},
        {"5 / 0", div, 5, 0, MINUS_ONE},
        {"5 rem 0", rem, 5, 0, 5},
        {"-5 / 0", div, v(-5), 0, 1},
        {"-5 rem 0", rem, v(-5), 0, v(-5)},
        {"0 / 0", div, 0, 0, MINUS_ONE},
        {"0 rem 0", rem, 0, 0, 0},
        {"min / 0", div, INT_MIN_V, 0, 1},
        {"min rem 0", rem, INT_MIN_V, 0, INT_MIN_V},
        {"-1 shr 1 is logical", shr, MINUS_ONE, 1, 0x7FFFFFFFu},
        {"1 shl 31", shl, 1, 31, INT_MIN_V},
        {"1 shl 32 leaves A", shl, 1, 32, 1},
        {"1 shl -1 leaves A", shl, 1, MINUS_ONE, 1},
        {"1 shl 65537 uses the low 16 bits", shl, 1, 65537, 2},
        {"1 shl 33", shl, 1, 33, 2},
        {"1 shl -33 leaves A", shl, 1, v(-33), 1},
        {"count 0x8000 is -32768, remainder 0", shl, 1, 0x8000u, 1},
        {"count 0x7FFF is 31", shl, 1, 0x7FFFu, INT_MIN_V},
        {"shr 31", shr, INT_MIN_V, 31, 1},
        {"shr 0", shr, INT_MIN_V, 0, INT_MIN_V},
        {"and", bit_and, 0xF0F0u, 0xFF00u, 0xF000u},
        {"or", bit_or, 0xF0F0u, 0x0F00u, 0xFFF0u},
        {"xor", bit_xor, 0xFFFFu, 0x0F0Fu, 0xF0F0u},
        {"eq", eq, 5, 5, MINUS_ONE},
        {"ne false", ne, 5, 5, 0},
        {"signed gt", gt, 1, MINUS_ONE, MINUS_ONE},
        {"unsigned gt", ugt, MINUS_ONE, 1, MINUS_ONE},
        {"unsigned gt false", ugt, 1, MINUS_ONE, 0},
        {"signed lt", lt, MINUS_ONE, 1, MINUS_ONE},
        {"unsigned lt", ult, 1, MINUS_ONE, MINUS_ONE},
        {"le equal", le, 3, 3, MINUS_ONE},
        {"le greater", le, 4, 3, 0},
        {"ge min", ge, INT_MIN_V, 0x7FFFFFFFu, 0},
        {"ge equal", ge, INT_MIN_V, INT_MIN_V, MINUS_ONE},
    };
    for (const BinaryCase& c : cases) {
        EXPECT_EQ(c.op(c.a, c.b), c.expected) << c.what;
    }
}

TEST(Arith, DivideDeliversQuotientAndRemainderTogether) {
    Value q = 0, r = 0;
    tms7::arith::divide(v(-100), 7, q, r);
    EXPECT_EQ(q, v(-14));
    EXPECT_EQ(r, v(-2));
    // The quotient is negative, so the remainder is -2 although the dividend is positive.
    tms7::arith::divide(100, v(-7), q, r);
    EXPECT_EQ(q, v(-14));
    EXPECT_EQ(r, v(-2));
}

TEST(Arith, UnaryAndConversions) {
    using namespace tms7::arith;
    EXPECT_EQ(neg(INT_MIN_V), INT_MIN_V);
    EXPECT_EQ(neg(1), MINUS_ONE);
    EXPECT_EQ(bit_not(0), MINUS_ONE);
    // The same 16 bits widen differently: from_int16 extends the sign, from_uint16 fills with
    // zeros.
    EXPECT_EQ(from_int16(-1), MINUS_ONE);
    EXPECT_EQ(from_uint16(0xFFFF), 0xFFFFu);
    EXPECT_EQ(add_small(10, -11), MINUS_ONE);
    // The smallest operand whose tenfold passes 32 bits: 4294967300 - 4294967296 = 4.
    EXPECT_EQ(times10(429496730u), 4u);  // wraps
    EXPECT_EQ(times8(0x20000001u), 8u);
    EXPECT_EQ(times16(0x10000001u), 16u);
}

TEST(Arith, WordOperations) {
    using namespace tms7::arith;
    EXPECT_TRUE(word_test_bit(0x8000, 15));
    EXPECT_FALSE(word_test_bit(0x8000, 14));
    EXPECT_FALSE(word_test_bit(0xFFFF, 16));
    EXPECT_EQ(word_set_bit(0, 15), 0x8000);
    EXPECT_EQ(word_clear_bit(0xFFFF, 0), 0xFFFE);
    EXPECT_EQ(word_and(0xFF0F, 0x0FF0), 0x0F00);
    EXPECT_EQ(word_or(0xF000, 0x000F), 0xF00F);
    EXPECT_EQ(word_shift(0x8001, 1), 0x0002);
    EXPECT_EQ(word_shift(0x8001, -1), 0x4000);
    EXPECT_EQ(word_shift(0x8001, 0), 0x8001);
    // Unlike shl on a Value, a word shifted by its full width becomes 0 instead of staying
    // unchanged.
    EXPECT_EQ(word_shift(0xFFFF, 16), 0);
    EXPECT_EQ(word_shift(0xFFFF, -16), 0);
}

}  // namespace
