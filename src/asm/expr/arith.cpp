// 32-bit value arithmetic. The machine's unsigned operations give the wrapping
// results directly; signed interpretations go through as_signed only where
// the comparison needs them, so no operation can overflow.
#include "expr/arith.h"

namespace tms7::arith {

namespace {

constexpr Value truth(bool b) { return b ? TRUE_VALUE : FALSE_VALUE; }
constexpr bool is_negative(Value v) { return (v & 0x80000000u) != 0; }
// Magnitude of a two's-complement value; 0x80000000 keeps its pattern (2^31).
constexpr Value magnitude(Value v) { return is_negative(v) ? 0u - v : v; }

// The shift count: low 16 bits of b as signed, remainder modulo 32 with the
// sign of the dividend. Counts of 0 or less mean no shift.
int shift_count(Value b) {
    int count = static_cast<std::int16_t>(static_cast<std::uint16_t>(b & 0xFFFFu));
    return count % 32;
}

}  // namespace

Value add(Value a, Value b) { return a + b; }
Value sub(Value a, Value b) { return a - b; }
Value neg(Value a) { return 0u - a; }
Value mul(Value a, Value b) { return a * b; }

void divide(Value a, Value b, Value& quotient, Value& remainder) {
    bool negate = is_negative(a) != is_negative(b);
    Value ma = magnitude(a);
    Value mb = magnitude(b);
    if (mb == 0) {
        // No trial subtraction ever fails: every quotient bit is 1.
        quotient = 0xFFFFFFFFu;
        remainder = ma;
    } else {
        quotient = ma / mb;
        remainder = ma % mb;
    }
    if (negate) {
        quotient = 0u - quotient;
        remainder = 0u - remainder;
    }
}

Value div(Value a, Value b) {
    Value q = 0, r = 0;
    divide(a, b, q, r);
    return q;
}

Value rem(Value a, Value b) {
    Value q = 0, r = 0;
    divide(a, b, q, r);
    return r;
}

Value shl(Value a, Value b) {
    int count = shift_count(b);
    return count >= 1 ? a << count : a;
}

Value shr(Value a, Value b) {
    int count = shift_count(b);
    return count >= 1 ? a >> count : a;
}

Value bit_and(Value a, Value b) { return a & b; }
Value bit_or(Value a, Value b) { return a | b; }
Value bit_xor(Value a, Value b) { return a ^ b; }
Value bit_not(Value a) { return ~a; }

Value eq(Value a, Value b) { return truth(a == b); }
Value ne(Value a, Value b) { return truth(a != b); }
Value lt(Value a, Value b) { return truth(as_signed(a) < as_signed(b)); }
Value gt(Value a, Value b) { return truth(as_signed(a) > as_signed(b)); }
Value le(Value a, Value b) { return truth(as_signed(a) <= as_signed(b)); }
Value ge(Value a, Value b) { return truth(as_signed(a) >= as_signed(b)); }
Value ult(Value a, Value b) { return truth(a < b); }
Value ugt(Value a, Value b) { return truth(a > b); }

Value from_int16(std::int16_t n) { return static_cast<Value>(static_cast<std::int32_t>(n)); }
Value from_uint16(std::uint16_t n) { return n; }
Value add_small(Value a, std::int16_t n) { return a + from_int16(n); }

Value times10(Value a) { return a * 10u; }
Value times8(Value a) { return a << 3; }
Value times16(Value a) { return a << 4; }

bool word_test_bit(Word w, int n) { return n >= 0 && n <= 15 && ((w >> n) & 1u) != 0; }

Word word_set_bit(Word w, int n) {
    if (n < 0 || n > 15) return w;
    return static_cast<Word>(w | (1u << n));
}

Word word_clear_bit(Word w, int n) {
    if (n < 0 || n > 15) return w;
    return static_cast<Word>(w & ~(1u << n));
}

Word word_and(Word a, Word b) { return static_cast<Word>(a & b); }
Word word_or(Word a, Word b) { return static_cast<Word>(a | b); }

Word word_shift(Word w, int count) {
    if (count >= 16 || count <= -16) return 0;
    std::uint32_t v = w;
    return static_cast<Word>(count >= 0 ? (v << count) & 0xFFFFu : v >> -count);
}

}  // namespace tms7::arith
