// Small text helpers of the simulator: hexadecimal fields and names compared
// without regard to case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tms7::sim {

inline bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto x = static_cast<unsigned char>(a[i]);
        auto y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

// `value` as `digits` upper-case hexadecimal digits appended to `out`.
inline void append_hex(std::string& out, std::uint32_t value, int digits) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += HEX[(value >> shift) & 15];
}

inline std::string hex2(std::uint32_t value) {
    std::string out;
    append_hex(out, value, 2);
    return out;
}

// "1 cycle", "0 cycles", "5 cycles": `count` and the word, plural unless 1.
inline std::string count_of(std::uint64_t count, std::string_view word) {
    return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

inline std::string hex4(std::uint32_t value) {
    std::string out;
    append_hex(out, value, 4);
    return out;
}

}  // namespace tms7::sim
