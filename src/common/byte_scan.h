// Searches of short byte ranges (a source line, a token), eight bytes at a
// time in one 64-bit word and without a library call: the lines the
// assembler handles are a few dozen bytes, where memchr's call and set-up
// cost more than the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace tms7::byte_scan {

inline constexpr std::uint64_t ONES = 0x0101010101010101ull;
inline constexpr std::uint64_t HIGHS = 0x8080808080808080ull;

// The high bit of every byte of `word` equal to `b`, and possibly of bytes
// after (more significant than) the first such byte: the lowest set bit
// always marks the first one.
constexpr std::uint64_t matches(std::uint64_t word, std::uint8_t b) {
    std::uint64_t x = word ^ (ONES * b);
    return (x - ONES) & ~x & HIGHS;
}

inline std::uint64_t load(const void* p) {
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return word;
}

// The index of the first byte `b` in [p, p + n), or n when there is none.
// A range of eight bytes or more ends with a word that overlaps the one
// before it, so no byte is looked at one by one.
inline std::size_t find(const void* p, std::size_t n, std::uint8_t b) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] == b) return i;
        }
        return n;
    }
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        if (std::uint64_t m = matches(load(bytes + i), b)) {
            return i + static_cast<std::size_t>(__builtin_ctzll(m)) / 8;
        }
    }
    if (i < n) {
        // The last eight bytes; those before i were looked at already (and
        // held no b, so they make no false marks).
        if (std::uint64_t m = matches(load(bytes + n - 8), b)) {
            return n - 8 + static_cast<std::size_t>(__builtin_ctzll(m)) / 8;
        }
    }
    return n;
}

// Whether [p, p + n) holds the byte `a` or the byte `b`.
inline bool contains_either(const void* p, std::size_t n, std::uint8_t a, std::uint8_t b) {
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (bytes[i] == a || bytes[i] == b) return true;
        }
        return false;
    }
    std::uint64_t found = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t word = load(bytes + i);
        found |= matches(word, a) | matches(word, b);
    }
    std::uint64_t last = load(bytes + n - 8);  // overlaps the words before
    found |= matches(last, a) | matches(last, b);
    return found != 0;
}

// Copies [from, from + n) to `to` and tells whether it held the byte `a` or
// the byte `b`: one pass, words of eight (the last overlapping the one
// before), with no call for the short copy.
inline bool copy_and_find_either(void* to, const void* from, std::size_t n, std::uint8_t a, std::uint8_t b) {
    auto* target = static_cast<std::uint8_t*>(to);
    const auto* bytes = static_cast<const std::uint8_t*>(from);
    if (n < 8) {
        bool found = false;
        for (std::size_t i = 0; i < n; ++i) {
            target[i] = bytes[i];
            found = found || bytes[i] == a || bytes[i] == b;
        }
        return found;
    }
    std::uint64_t found = 0;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::uint64_t word = load(bytes + i);
        std::memcpy(target + i, &word, sizeof word);
        found |= matches(word, a) | matches(word, b);
    }
    std::uint64_t last = load(bytes + n - 8);
    std::memcpy(target + n - 8, &last, sizeof last);
    found |= matches(last, a) | matches(last, b);
    return found != 0;
}

}  // namespace tms7::byte_scan
