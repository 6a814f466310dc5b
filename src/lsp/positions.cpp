#include "lsp/positions.h"

#include <algorithm>

namespace tms7::lsp {
namespace {

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte
// that starts no valid sequence, which then counts as one character.
std::uint32_t sequence_length(unsigned char lead) {
    if (lead < 0xC2) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    if (lead < 0xF5) return 4;
    return 1;
}

// The sequence at `at`: its length in bytes, shortened to the bytes that
// really continue it, so a truncated sequence still advances.
std::uint32_t sequence_at(std::string_view line, std::uint32_t at) {
    auto length = sequence_length(static_cast<unsigned char>(line[at]));
    std::uint32_t n = 1;
    while (n < length && at + n < line.size() && (static_cast<unsigned char>(line[at + n]) & 0xC0) == 0x80) ++n;
    return n;
}

std::uint32_t units_of(std::uint32_t bytes) { return bytes == 4 ? 2 : 1; }

}  // namespace

std::uint32_t character_of_byte(std::string_view line, std::uint32_t byte, PositionEncoding encoding) {
    auto end = std::min<std::uint32_t>(byte, static_cast<std::uint32_t>(line.size()));
    if (encoding == PositionEncoding::utf8) return end;
    std::uint32_t at = 0, units = 0;
    while (at < end) {
        auto n = sequence_at(line, at);
        if (at + n > end) break;
        at += n;
        units += units_of(n);
    }
    return units;
}

std::uint32_t byte_of_character(std::string_view line, std::uint32_t character, PositionEncoding encoding) {
    auto size = static_cast<std::uint32_t>(line.size());
    if (encoding == PositionEncoding::utf8) {
        auto at = std::min(character, size);
        while (at > 0 && at < size && (static_cast<unsigned char>(line[at]) & 0xC0) == 0x80) --at;
        return at;
    }
    std::uint32_t at = 0, units = 0;
    while (at < size) {
        auto n = sequence_at(line, at);
        if (units + units_of(n) > character) break;
        units += units_of(n);
        at += n;
    }
    return at;
}

}  // namespace tms7::lsp
