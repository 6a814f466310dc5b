// Test helper: the bytes an absolute module of an object file places, read
// straight from its records (header, location, absolute data, text, end).
// Anything that needs a linker (relocatable or external fields) makes it fail.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace tms7::testing {

// Fills `placed` (address -> byte); false with a reason for a record it does
// not take.
inline bool absolute_object_bytes(std::string_view object, std::map<std::uint32_t, std::uint8_t>& placed,
                                  std::string& reason) {
    std::size_t at = 0;
    std::uint32_t location = 0;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(object[i]); };
    auto need = [&](std::size_t n) { return at + n <= object.size(); };
    auto place = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) placed[location++] = byte(at + i);
        at += n;
    };
    while (need(1)) {
        std::uint8_t tag = byte(at++);
        if (tag == 0xFF) return true;
        if (tag <= 0x01) {
            if (!need(7)) break;
            at += 6;
            at += 1 + byte(at);
        } else if (tag == 0x3A) {
            if (!need(6)) break;
            location = static_cast<std::uint32_t>(byte(at + 2)) << 24 | byte(at + 3) << 16 | byte(at + 4) << 8 |
                       byte(at + 5);
            at += 6;
        } else if (tag >= 0x36 && tag <= 0x38) {
            std::size_t n = tag == 0x36 ? 1 : (tag == 0x37 ? 2 : 4);
            if (!need(n)) break;
            place(n);
        } else if (tag == 0x39) {
            if (!need(1)) break;
            std::size_t n = byte(at++);
            if (!need(n)) break;
            place(n);
        } else if (tag == 0x3F) {
            at += 2;
        } else if (tag == 0x3D) {
            at += 8;
        } else {
            reason = "record " + std::to_string(tag) + " at offset " + std::to_string(at - 1);
            return false;
        }
    }
    reason = "object file ends early";
    return false;
}

}  // namespace tms7::testing
