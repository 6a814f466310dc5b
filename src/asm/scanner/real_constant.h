// Conversion of decimal real constants to IEEE single-precision bit patterns
// with a private truncating floating-point arithmetic (32-bit mantissa).
#pragma once

#include <cstdint>
#include <string_view>

namespace tms7 {

struct Assembler;

// A two's-complement fraction (mantissa / 2^31, -1 <= fraction < 1) times
// 2^exponent. Zero is mantissa 0 with exponent -1000, also the underflow floor.
struct ScanReal {
    std::uint32_t mantissa = 0;
    std::int16_t exponent = -1000;
};

inline constexpr std::int16_t REAL_EXPONENT_FLOOR = -1000;

ScanReal real_zero();
ScanReal real_halve(ScanReal x);
ScanReal real_shift_in(ScanReal x, std::uint32_t bit);
ScanReal real_normalize(ScanReal x);
ScanReal real_from_int(std::int16_t n);
ScanReal real_add(ScanReal a, ScanReal b);
ScanReal real_sub(ScanReal a, ScanReal b);
ScanReal real_mul(ScanReal a, ScanReal b);
ScanReal real_div(ScanReal a, ScanReal b);
ScanReal real_negate(ScanReal x);

struct RealConversion {
    std::uint32_t bits = 0;   // the token value
    int consumed = 0;         // characters taken, the double quote included
    int error = -1;           // first error code (4 or 5), -1 when none
};

// Converts the constant at the start of `text` (which begins with the double
// quote); reads only as far as the syntax goes. The end of `text` counts as
// the end of the line.
RealConversion convert_real_constant(std::string_view text);

// The scanner's step for a double quote: converts the constant, takes its
// characters and makes the token a TK_NUMBER; errors are reported for pass 1.
void scan_real_constant(Assembler& as);

}  // namespace tms7
