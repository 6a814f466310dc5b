// Searches of short byte ranges (a source line, a token), sixteen bytes at a
// time in an SSE2 register where the target has one, else eight in a 64-bit
// word, and without a library call: the lines the assembler handles are a
// few dozen bytes, where memchr's call and set-up cost more than the search.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

#if defined(__SSE2__)
inline __m128i load16(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
// A bit for every byte of the 16 at `p` equal to `b`.
inline unsigned matches16(__m128i bytes, __m128i b) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, b)));
}
#endif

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
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i needle = _mm_set1_epi8(static_cast<char>(b));
        std::size_t i = 0;
        for (; i + 16 <= n; i += 16) {
            if (unsigned m = matches16(load16(bytes + i), needle)) return i + static_cast<std::size_t>(__builtin_ctz(m));
        }
        if (i < n) {
            // The last sixteen bytes, overlapping those looked at already.
            if (unsigned m = matches16(load16(bytes + n - 16), needle)) {
                return n - 16 + static_cast<std::size_t>(__builtin_ctz(m));
            }
        }
        return n;
    }
#endif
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
#if defined(__SSE2__)
    if (n >= 16) {
        const __m128i first = _mm_set1_epi8(static_cast<char>(a));
        const __m128i second = _mm_set1_epi8(static_cast<char>(b));
        unsigned seen = 0;
        for (std::size_t i = 0; i + 16 <= n; i += 16) {
            __m128i chunk = load16(bytes + i);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), chunk);
            seen |= matches16(chunk, first) | matches16(chunk, second);
        }
        __m128i last = load16(bytes + n - 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + n - 16), last);
        seen |= matches16(last, first) | matches16(last, second);
        return seen != 0;
    }
#endif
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
