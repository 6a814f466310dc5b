// The scanner: cuts the current source line into tokens, one per call.
#pragma once

#include <cstdint>

namespace tms7 {

struct Assembler;

// Character classes of the scanner.
bool is_control_char(std::uint8_t c);
bool is_blank_char(std::uint8_t c);
bool is_digit_char(std::uint8_t c);
bool is_number_char(std::uint8_t c);
bool is_name_start_char(std::uint8_t c);
bool is_name_char(std::uint8_t c);
bool is_special_char(std::uint8_t c);
bool is_dotted_word_char(std::uint8_t c);

inline constexpr std::uint8_t ascii_upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - 32 : c; }
inline constexpr std::uint8_t ascii_lower(std::uint8_t c) { return (c >= 'A' && c <= 'Z') ? c + 32 : c; }

// Primes the look-ahead at the start of the line buffer.
void start_line(Assembler& as);
// Appends current_char to the token and advances the look-ahead.
void take_char(Assembler& as);
void next_token(Assembler& as);
// Real constant after a double quote; defined with the real arithmetic.
void scan_real_constant(Assembler& as);

}  // namespace tms7
