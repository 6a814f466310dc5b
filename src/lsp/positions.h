// Columns as the assembler counts them (bytes, 1-based) and as the Language
// Server Protocol does (0-based, in the position encoding agreed with the
// client: UTF-16 code units unless the client offers UTF-8).
#pragma once

#include <cstdint>
#include <string_view>

namespace tms7::lsp {

enum class PositionEncoding : std::uint8_t { utf16, utf8 };

// The protocol's character offset of the byte offset `byte` of `line`. A
// byte offset inside a multi-byte sequence counts as its start; one beyond
// the line as the line's end.
std::uint32_t character_of_byte(std::string_view line, std::uint32_t byte, PositionEncoding encoding);

// The byte offset in `line` of the protocol's character offset `character`:
// the line's length when it lies beyond the end, the start of the sequence
// when it falls inside one (an offset between a surrogate pair's halves).
std::uint32_t byte_of_character(std::string_view line, std::uint32_t character, PositionEncoding encoding);

}  // namespace tms7::lsp
