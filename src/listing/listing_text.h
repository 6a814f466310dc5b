// Small text helpers shared by the listing files: fields of a fixed width,
// right-aligned numbers and repeated characters.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace tms7::listing_text
