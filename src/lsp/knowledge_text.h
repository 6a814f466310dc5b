// Small text helpers of the knowledge functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tms7::lsp {

inline char upper_char(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string upper_text(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = upper_char(c);
    return out;
}

inline bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper_char(a[i]) != upper_char(b[i])) return false;
    }
    return true;
}

inline bool name_start(char c) { return (upper_char(c) >= 'A' && upper_char(c) <= 'Z') || c == '_'; }
inline bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }
// The assembler's blanks: space and the control characters.
inline bool blank_char(char c) {
    auto u = static_cast<unsigned char>(c);
    return u <= ' ' || u == 127;
}

// A number as the assembler writes hexadecimal: two or four digits (eight
// past 0FFFFH), a leading 0 before a letter, and the suffix H.
std::string hex_number(std::uint32_t value, int digits);

}  // namespace tms7::lsp
