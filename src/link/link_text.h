// Number formats of the linker's messages and map: addresses in four hex
// digits (more when larger), values signed.
#pragma once

#include <cstdint>
#include <string>

namespace tms7::link_text {

// "F000", "10234": at least four upper-case hex digits.
inline std::string hex(std::uint64_t value, int digits = 4) {
    static constexpr char chars[] = "0123456789ABCDEF";
    while (digits < 16 && (value >> (digits * 4)) != 0) digits += 1;
    std::string s;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) s += chars[(value >> shift) & 0xFu];
    return s;
}

// "1 byte", "20 bytes".
inline std::string bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// "0xF000".
inline std::string address(std::uint64_t value) { return "0x" + hex(value); }

// A range of addresses, first and last inclusive: "0xF000-0xF0FF", or one address.
inline std::string range(std::uint64_t first, std::uint64_t last) {
    return first == last ? address(first) : address(first) + "-" + address(last);
}

// A 32-bit value as a signed number: "0x1F00 (7936)", "-0x0003 (-3)".
inline std::string signed_value(std::int64_t v) {
    std::string sign = v < 0 ? "-" : "";
    std::uint64_t magnitude = v < 0 ? static_cast<std::uint64_t>(-v) : static_cast<std::uint64_t>(v);
    return sign + "0x" + hex(magnitude) + " (" + std::to_string(v) + ")";
}

}  // namespace tms7::link_text
