// Small text helpers shared by the listing files: fields of a fixed width,
// right-aligned numbers and repeated characters, appended to a string or
// stored into a buffer.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "keywords/keywords.h"

namespace tms7::listing_text {

// `text` right-aligned in `width` columns; a longer text is written whole.
inline void append_right(std::string& out, std::string_view text, int width) {
    if (width > 0 && text.size() < static_cast<std::size_t>(width)) {
        out.append(static_cast<std::size_t>(width) - text.size(), ' ');
    }
    out += text;
}

// A decimal number right-aligned in `width` columns.
inline void append_number(std::string& out, std::int64_t v, int width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    append_right(out, std::string_view(digits, static_cast<std::size_t>(end - digits)), width);
}

// `text` cut or blank-padded to exactly `width` columns.
inline void append_field(std::string& out, std::string_view text, std::size_t width) {
    if (text.size() >= width) {
        out += text.substr(0, width);
    } else {
        out += text;
        out.append(width - text.size(), ' ');
    }
}

inline void append_repeat(std::string& out, char c, int count) {
    if (count > 0) out.append(static_cast<std::size_t>(count), c);
}

// Writers into a buffer that has room for what they store: each returns the
// position after its field.

inline char* put_blanks(char* out, std::size_t n) {
    std::memset(out, ' ', n);
    return out + n;
}

inline char* put_text(char* out, std::string_view text) {
    std::memcpy(out, text.data(), text.size());
    return out + text.size();
}

// A decimal number right-aligned in `width` columns; a longer number whole.
inline char* put_number(char* out, std::int64_t v, std::size_t width) {
    char digits[24];
    char* end = std::to_chars(digits, digits + sizeof digits, v).ptr;
    auto n = static_cast<std::size_t>(end - digits);
    if (n < width) out = put_blanks(out, width - n);
    return put_text(out, std::string_view(digits, n));
}

// The low byte of b as two hex digits.
inline char* put_hex_byte(char* out, std::uint32_t b) {
    out[0] = hex_digits[(b & 0xFF) >> 4];
    out[1] = hex_digits[b & 0x0F];
    return out + 2;
}

}  // namespace tms7::listing_text
