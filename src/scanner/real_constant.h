// Conversion of decimal real constants to IEEE single-precision bit patterns
// with a private truncating floating-point arithmetic (32-bit mantissa).
#pragma once

#include <cstdint>
#include <string_view>

namespace tms7 {

struct ScanReal {
    std::uint32_t mantissa = 0;  // two's-complement fraction, value mantissa / 2^31
    std::int16_t exponent = -1000;
};

ScanReal real_zero();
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
// quote); reads only as far as the syntax goes.
RealConversion convert_real_constant(std::string_view text);

}  // namespace tms7
