// Stub: replaced by the arithmetic module.
#include "expr/arith.h"
namespace tms7::arith {
// Does the arithmetic behind the expression operators on unsigned Value operands, so sums,
// differences and products wrap instead of overflowing. Comparisons answer with all ones for true
// and 0 for false, which lets bit_and and bit_or combine their results like logical operators.
Value add(Value a, Value b) { return a + b; }
Value sub(Value a, Value b) { return a - b; }
Value neg(Value a) { return 0u - a; }
Value mul(Value a, Value b) { return a * b; }
void divide(Value a, Value b, Value& q, Value& r) { q = b ? a / b : 0; r = 0; }
Value div(Value a, Value b) { Value q, r; divide(a, b, q, r); return q; }
Value rem(Value a, Value b) { Value q, r; divide(a, b, q, r); return r; }
Value shl(Value a, Value) { return a; }
Value shr(Value a, Value) { return a; }
Value bit_and(Value a, Value b) { return a & b; }
Value bit_or(Value a, Value b) { return a | b; }
Value bit_xor(Value a, Value b) { return a ^ b; }
Value bit_not(Value a) { return ~a; }
Value eq(Value a, Value b) { return a == b ? 0xFFFFFFFFu : 0; }
Value ne(Value a, Value b) { return a != b ? 0xFFFFFFFFu : 0; }
// The ordered comparisons go through as_signed, because the plain operators would rank a negative
// number above every positive one; ult and ugt want exactly that unsigned order.
Value lt(Value a, Value b) { return as_signed(a) < as_signed(b) ? 0xFFFFFFFFu : 0; }
Value gt(Value a, Value b) { return as_signed(a) > as_signed(b) ? 0xFFFFFFFFu : 0; }
Value le(Value a, Value b) { return as_signed(a) <= as_signed(b) ? 0xFFFFFFFFu : 0; }
Value ge(Value a, Value b) { return as_signed(a) >= as_signed(b) ? 0xFFFFFFFFu : 0; }
Value ult(Value a, Value b) { return a < b ? 0xFFFFFFFFu : 0; }
Value ugt(Value a, Value b) { return a > b ? 0xFFFFFFFFu : 0; }
// Widening through int32 keeps the sign, so add_small(10, -2) gives 8.
Value from_int16(std::int16_t n) { return static_cast<Value>(static_cast<std::int32_t>(n)); }
Value from_uint16(std::uint16_t n) { return n; }
Value add_small(Value a, std::int16_t n) { return a + from_int16(n); }
}  // namespace tms7::arith
