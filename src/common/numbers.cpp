/*
 * Turns typed text into bounded unsigned numbers and address ranges. parse_number picks the base
 * from the prefix or suffix, and parse_digits does the checking for each notation, so a stray
 * character and a value over the limit both come back as no value. parse_address_range applies the
 * same reading to both sides of the first dash.
 */
#include "common/numbers.h"

namespace tms7 {

namespace {

int digit_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    // Larger than the digits of either base in use, so parse_digits rejects the character.
    return 99;
}

std::optional<std::uint32_t> parse_digits(std::string_view digits, unsigned base,
                                          std::uint32_t max) {
    if (digits.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : digits) {
        int d = digit_value(c);
        if (d >= static_cast<int>(base)) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
        // Tested after every digit, so value fits 32 bits before the next multiplication and the
        // 64-bit arithmetic cannot wrap, however long the text.
        if (value > max) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::optional<std::uint32_t> parse_number(std::string_view text, std::uint32_t max) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parse_digits(text.substr(2), 16, max);
    if (text.size() > 1 && text[0] == '$') return parse_digits(text.substr(1), 16, max);
    if (text.size() > 1 && (text.back() == 'h' || text.back() == 'H')) {
        // The assembler's own notation: a hex number starts with a decimal digit.
        if (digit_value(text[0]) > 9) return std::nullopt;
        return parse_digits(text.substr(0, text.size() - 1), 16, max);
    }
    return parse_digits(text, 10, max);
}

std::optional<AddressRange> parse_address_range(std::string_view text) {
    auto dash = text.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    auto first = parse_number(text.substr(0, dash), 0xFFFF);
    auto last = parse_number(text.substr(dash + 1), 0xFFFF);
    if (!first || !last || *first > *last) return std::nullopt;
    return AddressRange{static_cast<std::uint16_t>(*first), static_cast<std::uint16_t>(*last)};
}

}  // namespace tms7
