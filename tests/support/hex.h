// Bytes as upper-case hexadecimal pairs separated by blanks, for test messages.
#pragma once

#include <string>

namespace tms7::testing {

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
