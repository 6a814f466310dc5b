// The token record: the class, text and value of the token just scanned and
// the one-character look-ahead into the current source line.
#pragma once

#include <array>
#include <cstdint>

namespace tms7 {

enum TokenClass : std::uint8_t {
    TK_NAME = 0, TK_NUMBER = 1, TK_STRING = 2, TK_DOLLAR = 3,
    TK_OPERAND = 4, TK_UNARY = 5, TK_BINARY = 6,  // expression categories only
    TK_COMMA = 7, TK_RPAREN = 8, TK_LPAREN = 9, TK_BLANK = 10, TK_EOL = 11,
    TK_COLON = 12, TK_AT = 13, TK_PERCENT = 14, TK_REG_A = 15, TK_REG_B = 16,
    TK_REG_ST = 17, TK_HASH_NAME = 18,
    TK_MUL = 19, TK_DIV = 20, TK_MOD = 21, TK_SHR = 22, TK_SHL = 23,
    TK_PLUS = 24, TK_MINUS = 25, TK_AND = 26, TK_OR = 27, TK_XOR = 28,
    TK_EQUALS = 29, TK_EQ = 30, TK_UGT = 31, TK_ULT = 32, TK_GE = 33,
    TK_NE = 34, TK_LE = 35, TK_GT = 36, TK_LT = 37,
    TK_SFB = 38, TK_SFE = 39, TK_LOW = 40, TK_LWRD = 41, TK_HWRD = 42,
    TK_HIGH = 43, TK_UPLUS = 44, TK_DATE = 45, TK_UMINUS = 46, TK_NOT = 47,
};
static_assert(TK_NOT == 47);

// The end-of-line marker that follows the last character of every line buffer.
inline constexpr std::uint8_t END_OF_LINE = 4;

// Line and token buffers are 1-based: index 0 is unused.
inline constexpr int TEXT_BUFFER_SIZE = 258;
using TextBuffer = std::array<std::uint8_t, TEXT_BUFFER_SIZE>;

struct TokenState {
    std::uint8_t token_class = TK_EOL;
    TextBuffer token_text{};      // [1..token_length]
    int token_length = 0;
    std::uint32_t token_value = 0;
    TextBuffer string_value{};    // [1..string_length]
    int string_length = 0;
    std::uint8_t current_char = END_OF_LINE;
    int line_position = 1;        // keeps counting past the end marker
};

}  // namespace tms7
