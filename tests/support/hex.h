// Byte strings for tests: written as a list of values, and shown as
// upper-case hexadecimal pairs separated by blanks in test messages.
#pragma once

#include <initializer_list>
#include <string>

namespace tms7::testing {

// The bytes of `values` (each taken modulo 256) as a string.
inline std::string bytes(std::initializer_list<int> values) {
    std::string s;
    for (int b : values) s += static_cast<char>(b);
    return s;
}

// The bytes as hexadecimal pairs, for test messages.
inline std::string hex(const std::string& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

}  // namespace tms7::testing
