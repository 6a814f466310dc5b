// Real constants: a double quote followed by a decimal number, converted with
// a small truncating floating-point arithmetic whose exact steps fix the low
// bits of the result.
#include "scanner/real_constant.h"

#include <string>

#include "assembler.h"
#include "listing/diagnostics.h"
#include "scanner/scanner.h"

namespace tms7 {

namespace {

constexpr std::uint32_t TOP_BIT = 0x80000000u;

bool top_bit(std::uint32_t m) { return (m & TOP_BIT) != 0; }
// Normalised means that the top two bits differ. Zero fails this, and so does -0.5 (0xC0000000),
// which is held as 0x80000000 with the exponent one lower.
bool is_normalized(std::uint32_t m) { return top_bit(m) != ((m & 0x40000000u) != 0); }

// Arithmetic right shift of a two's-complement mantissa by 0..31 places.
std::uint32_t shift_right_arithmetic(std::uint32_t m, int d) {
    if (d <= 0) return m;
    std::uint32_t shifted = m >> d;
    // Fills the vacated places with the sign; d must stay below 32, as a wider shift of a 32-bit
    // value is undefined.
    if (top_bit(m)) shifted |= ~(0xFFFFFFFFu >> d);
    return shifted;
}

std::int16_t exponent_of(int e) { return static_cast<std::int16_t>(e); }

}  // namespace

ScanReal real_zero() { return ScanReal{0, REAL_EXPONENT_FLOOR}; }

ScanReal real_halve(ScanReal x) {
    // Only the exponent changes, so halving costs no mantissa bit until the floor is reached.
    if (x.exponent > REAL_EXPONENT_FLOOR) {
        x.exponent = exponent_of(x.exponent - 1);
        return x;
    }
    return real_zero();
}

ScanReal real_shift_in(ScanReal x, std::uint32_t bit) {
    x.mantissa = (x.mantissa >> 1) | (bit != 0 ? TOP_BIT : 0u);
    x.exponent = exponent_of(x.exponent + 1);
    return x;
}

ScanReal real_normalize(ScanReal x) {
    while (!is_normalized(x.mantissa)) {
        // A zero mantissa never becomes normalised; the floor ends the loop and gives zero its
        // fixed exponent.
        if (x.exponent <= REAL_EXPONENT_FLOOR) return real_zero();
        x.exponent = exponent_of(x.exponent - 1);
        x.mantissa <<= 1;
    }
    return x;
}

ScanReal real_negate(ScanReal x) {
    // +1 does not fit the fraction, so 0x80000000 becomes 0x40000000 with the exponent one higher:
    // 0.5 times 2.
    if (x.mantissa == TOP_BIT) return real_shift_in(x, 0);
    x.mantissa = 0u - x.mantissa;
    return real_normalize(x);
}

ScanReal real_from_int(std::int16_t n) {
    bool negative = n < 0;
    int magnitude = negative ? -static_cast<int>(n) : n;
    ScanReal x = real_zero();
    if (magnitude != 0) {
        x.exponent = 0;
        // The bits enter at the top, lowest first, and each shift raises the exponent. 10 ends as
        // 0x50000000 with exponent 4, that is 0.625 times 16, already normalised because the
        // highest bit goes in last.
        while (magnitude != 0) {
            if ((magnitude & 1) != 0) x.mantissa |= TOP_BIT;
            magnitude /= 2;
            x = real_shift_in(x, 0);
        }
    }
    return negative ? real_negate(x) : x;
}

ScanReal real_add(ScanReal a, ScanReal b) {
    int d = a.exponent - b.exponent;
    // So far apart, the smaller operand is dropped; this also keeps the shift below within 0..31.
    if (d > 31) return a;
    if (d < -31) return b;
    if (d < 0) {
        ScanReal t = a;
        a = b;
        b = t;
        d = -d;
    }
    b.mantissa = shift_right_arithmetic(b.mantissa, d);
    ScanReal r{a.mantissa + b.mantissa, a.exponent};
    bool sign = top_bit(a.mantissa);
    // Operands of one sign whose sum has the other have overflowed: 0x40000000 + 0x40000000 gives
    // 0x80000000, which is shifted back to 0x40000000 with the exponent one higher.
    if (sign == top_bit(b.mantissa) && top_bit(r.mantissa) != sign) {
        return real_shift_in(r, sign ? 1u : 0u);  // the carry becomes the top bit
    }
    return real_normalize(r);
}

ScanReal real_sub(ScanReal a, ScanReal b) { return real_add(a, real_negate(b)); }

ScanReal real_mul(ScanReal a, ScanReal b) {
    bool negative = false;
    if (top_bit(a.mantissa)) { a = real_negate(a); negative = !negative; }
    if (top_bit(b.mantissa)) { b = real_negate(b); negative = !negative; }
    b.exponent = exponent_of(b.exponent + a.exponent);
    ScanReal r = real_zero();
    // Shift and add: the bits of a are tested from the top down while b is halved to match their
    // weight. The exponent of a is already in b, so only its mantissa counts here.
    for (int step = 0; step < 32; ++step) {
        if (top_bit(a.mantissa)) r = real_add(r, b);
        a.mantissa <<= 1;
        b = real_halve(b);
    }
    return negative ? real_negate(r) : r;
}

ScanReal real_div(ScanReal a, ScanReal b) {
    bool negative = false;
    if (top_bit(a.mantissa)) { a = real_negate(a); negative = !negative; }
    if (top_bit(b.mantissa)) { b = real_negate(b); negative = !negative; }
    ScanReal r{0, exponent_of(a.exponent - b.exponent)};
    // With equal exponents and a then halved, a normalised dividend is below the divisor, so the
    // first quotient bit stays 0 and r cannot turn negative.
    a.exponent = b.exponent;
    a = real_halve(a);
    std::uint32_t mask = TOP_BIT;
    for (int step = 0; step < 32; ++step) {
        // Restoring division: a difference that is not negative sets the quotient bit, else b is
        // added back before the next, halved try.
        a = real_sub(a, b);
        if (!top_bit(a.mantissa)) {
            r.mantissa |= mask;
        } else {
            a = real_add(a, b);
        }
        mask >>= 1;
        b = real_halve(b);
    }
    r = real_normalize(r);
    // Doubling makes up for the halved dividend: 1/1 gives 0.5 in the loop and 1 here.
    r = real_add(r, r);
    return negative ? real_negate(r) : r;
}

namespace {

// The conversion's reading state over the text after the double quote.
struct RealReader {
    std::string_view text;
    int position = 0;  // index of the look-ahead in text
    int error = -1;

    std::uint8_t current() const {
        return position < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[position])
                                                        : END_OF_LINE;
    }
    bool at_digit() const { return is_digit_char(current()); }
    void take() { position += 1; }
    void fail(int code) {
        // The first error wins; reading goes on after it, so that the whole constant is consumed.
        if (error < 0) error = code;
    }
};

struct RealParts {
    ScanReal m = real_zero();
    // Tells a value that underflowed from a written zero, since both end with an exponent below
    // the single range.
    bool nonzero = false;
    bool negative = false;
    int fraction_digits = 0;
    int decimal_exponent = 0;
    bool exponent_too_big = false;
};

void accumulate_digit(RealReader& r, RealParts& p) {
    int digit = r.current() - '0';
    if (digit != 0) p.nonzero = true;
    // Digits after the point are gathered the same way: 12.5 becomes 125 with fraction_digits 1.
    p.m = real_mul(p.m, real_from_int(10));
    p.m = real_add(p.m, real_from_int(static_cast<std::int16_t>(digit)));
    r.take();
}

void read_fraction_digits(RealReader& r, RealParts& p) {
    while (r.at_digit()) {
        accumulate_digit(r, p);
        p.fraction_digits += 1;
    }
}

// The mantissa digits: "digits [. [digits]]" or ". digits".
void read_mantissa(RealReader& r, RealParts& p) {
    if (r.current() == '.') {
        r.take();
        // A leading point needs a digit after it, whereas "1." is accepted below.
        if (!r.at_digit()) r.fail(ERR_SYNTAX);
        read_fraction_digits(r, p);
        return;
    }
    if (!r.at_digit()) r.fail(ERR_SYNTAX);
    while (r.at_digit()) accumulate_digit(r, p);
    if (r.current() == '.') {
        r.take();
        read_fraction_digits(r, p);
    }
}

// "E", an optional sign and digits. The exponent stops growing once it passes
// 100 (already out of range), so any number of digits stays within 16 bits.
void read_exponent(RealReader& r, RealParts& p) {
    if (ascii_upper(r.current()) == 'E') {
        r.take();
        bool negative = false;
        if (r.current() == '+') {
            r.take();
        } else if (r.current() == '-') {
            r.take();
            negative = true;
        }
        if (!r.at_digit()) r.fail(ERR_SYNTAX);
        while (r.at_digit()) {
            if (!p.exponent_too_big) {
                p.decimal_exponent = p.decimal_exponent * 10 + (r.current() - '0');
            }
            // Digits past the cap are still taken, so they do not become a token of their own.
            r.take();
            if (p.decimal_exponent > 100) {
                p.exponent_too_big = true;
                r.fail(ERR_VALUE_RANGE);
            }
        }
        if (negative) p.decimal_exponent = -p.decimal_exponent;
    }
    // Puts the point back, with or without an "E": 12.5E3 is 125 times 10 to the 3 - 1 = 2.
    p.decimal_exponent -= p.fraction_digits;
}

void apply_power_of_ten(RealParts& p) {
    int n = p.decimal_exponent < 0 ? -p.decimal_exponent : p.decimal_exponent;
    ScanReal x = real_from_int(10);
    ScanReal power = real_from_int(1);
    // Square and multiply: for n = 5, power takes 10 and then 10^4 while x runs through 10, 10^2,
    // 10^4. Each product truncates, so another order of steps could change the low bits.
    while (n != 0) {
        if ((n & 1) != 0) power = real_mul(power, x);
        x = real_mul(x, x);
        n /= 2;
    }
    // Dividing by 10^n avoids negative powers of ten, which have no exact binary form.
    p.m = p.decimal_exponent < 0 ? real_div(p.m, power) : real_mul(p.m, power);
}

// IEEE single precision from a non-negative normalised value in range.
std::uint32_t pack_single(const ScanReal& m, bool negative) {
    std::uint32_t v = m.mantissa << 2;  // drops the sign bit and the leading 1
    v >>= 9;
    // The fraction lies in 0.5..1 but IEEE wants 1..2, so the bias is 126, and 126 * 128 = 0x3F00.
    // For 10 (0x50000000, exponent 4) the fraction bits give 0x00200000 and the exponent 0x4100,
    // together 0x41200000. Lower mantissa bits are cut, not rounded.
    std::uint32_t biased = static_cast<std::uint32_t>(m.exponent * 128 + 0x3F00) & 0xFFFFu;
    v += biased << 16;
    if (negative) v |= TOP_BIT;
    return v;
}

}  // namespace

RealConversion convert_real_constant(std::string_view text) {
    RealReader r{text};
    RealParts p;
    r.take();  // the double quote
    if (r.current() == '+') {
        r.take();
    } else if (r.current() == '-') {
        r.take();
        p.negative = true;
    }
    read_mantissa(r, p);
    read_exponent(r, p);
    apply_power_of_ten(p);

    RealConversion result;
    result.consumed = r.position;
    // Exponents -125..128 give the biased values 1..254 of normal singles. Zero lands here with
    // its floor exponent and yields bits 0 without an error, even after a minus sign; values out
    // of range also leave bits 0.
    if (p.m.exponent < -125) {
        if (p.nonzero) r.fail(ERR_VALUE_RANGE);
    } else if (p.m.exponent > 128) {
        r.fail(ERR_VALUE_RANGE);
    } else if (!p.exponent_too_big) {
        result.bits = pack_single(p.m, p.negative);
    }
    result.error = r.error;
    return result;
}

void scan_real_constant(Assembler& as) {
    // The constant is read from the look-ahead on; the line ends at its marker.
    std::string text(1, static_cast<char>(as.token.current_char));
    for (int i = as.token.line_position + 1; i <= as.source.line_length && i < TEXT_BUFFER_SIZE; ++i) {
        text += static_cast<char>(as.source.source_line[i]);
    }
    RealConversion c = convert_real_constant(text);
    // The conversion worked on a copy; only these calls move the scanner on and fill the token
    // text.
    for (int i = 0; i < c.consumed; ++i) take_char(as);
    as.token.token_class = TK_NUMBER;
    as.token.token_value = c.bits;
    if (c.error >= 0) report_error(as, 0, static_cast<std::uint8_t>(c.error));
}

}  // namespace tms7
