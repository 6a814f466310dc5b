// The column layout of an assembly source line: label in column 1, then the
// operation, the operands and the comment at fixed columns. The assembler's
// formatted listing, the disassembler's source writer and the language
// server's formatter all lay lines out this way.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tms7 {

// 0-based columns (tabs expanded) where the fields start.
struct SourceColumns {
    std::size_t operation = 10;
    std::size_t operands = 18;
    std::size_t comment = 36;
};

// The formatted listing's fields: label 10, operation 8, operands 18 characters.
inline constexpr SourceColumns standard_source_columns{};

// The width of `text` starting at column `column`, a tab moving to the next
// multiple of 8.
std::size_t expanded_width(std::string_view text, std::size_t column = 0);

// One line without its line end: each field at its column, pushed right by
// one blank after a longer field; fields with nothing after them are left
// out and no blank ends the line. With `tabs`, the gap before a field is
// made of tabs (to multiples of 8) as far as they reach, then blanks.
std::string lay_out_source_line(std::string_view label, std::string_view operation, std::string_view operands,
                                std::string_view comment, const SourceColumns& columns = standard_source_columns,
                                bool tabs = false);

}  // namespace tms7
