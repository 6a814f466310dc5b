// 32-bit value arithmetic with the assembler's own rules: every result wraps
// modulo 2^32, division truncates with the remainder taking the quotient's sign,
// division by zero gives quotient -1 (A >= 0) or 1 (A < 0), shift counts are
// the low 16 bits of B modulo 32 (with the dividend's sign), right shifts are
// logical, and comparisons give -1 for true and 0 for false.
#pragma once

#include <cstdint>

namespace tms7::arith {

using Value = std::uint32_t;
using Word = std::uint16_t;

inline constexpr Value TRUE_VALUE = 0xFFFFFFFFu;
inline constexpr Value FALSE_VALUE = 0;

inline constexpr std::int32_t as_signed(Value v) { return static_cast<std::int32_t>(v); }

Value add(Value a, Value b);
Value sub(Value a, Value b);
Value neg(Value a);
Value mul(Value a, Value b);
Value div(Value a, Value b);
Value rem(Value a, Value b);
void divide(Value a, Value b, Value& quotient, Value& remainder);
Value shl(Value a, Value b);
Value shr(Value a, Value b);
Value bit_and(Value a, Value b);
Value bit_or(Value a, Value b);
Value bit_xor(Value a, Value b);
Value bit_not(Value a);

Value eq(Value a, Value b);
Value ne(Value a, Value b);
Value lt(Value a, Value b);   // signed
Value gt(Value a, Value b);   // signed
Value le(Value a, Value b);   // signed
Value ge(Value a, Value b);   // signed
Value ult(Value a, Value b);  // unsigned
Value ugt(Value a, Value b);  // unsigned

Value from_int16(std::int16_t n);
Value from_uint16(std::uint16_t n);
Value add_small(Value a, std::int16_t n);

// Literal accumulation steps.
Value times10(Value a);
Value times8(Value a);
Value times16(Value a);

// 16-bit words (attributes, counters); bit numbers 0..15, others give false
// or leave the word unchanged.
bool word_test_bit(Word w, int n);
Word word_set_bit(Word w, int n);
Word word_clear_bit(Word w, int n);
Word word_and(Word a, Word b);
Word word_or(Word a, Word b);
// count >= 0 shifts left by count, a negative count shifts right logically.
Word word_shift(Word w, int count);

}  // namespace tms7::arith
