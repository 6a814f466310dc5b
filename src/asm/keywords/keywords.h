// The keyword table (operator words, mnemonics, directives), the statement
// classes, the expression tables and the start-up initialisation.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "isa/forms.h"

namespace tms7 {

struct Assembler;

enum KeywordClass : std::uint8_t {
    KC_PUBLIC = 0, KC_EXTERN = 1, KC_NAME = 2, KC_END = 3, KC_ENDMOD = 4, KC_MODULE = 5,
    KC_LSTCOD = 6, KC_TITL = 7, KC_PTITL = 8, KC_PAGE = 9, KC_LSTCND = 10, KC_LSTXRF = 11,
    KC_LSTFOR = 12, KC_LOCSYM = 13, KC_STITL = 14, KC_PSTITL = 15, KC_LSTEXP = 16,
    KC_LSTOUT = 17, KC_PAGSIZ = 18, KC_LSTWID = 19, KC_LSTPAG = 20, KC_LSTMAC = 21,
    KC_ENDIF = 22, KC_ELSE = 23, KC_IF = 24, KC_MACRO = 25, KC_ENDMAC = 26, KC_SET = 27,
    KC_EQU = 28, KC_ORG = 29, KC_BSS = 30, KC_EVEN = 31, KC_ASEG = 32, KC_RSEG = 33,
    KC_STACK = 34, KC_COMMON = 35, KC_DEFINE = 36, KC_BES = 37, KC_TEXT = 38,
    KC_NO_OPERAND = 39, KC_BYTE = 40, KC_DATA = 41, KC_LONG = 42, KC_JUMP = 43,
    KC_DUAL = 44, KC_MOV = 45, KC_PERIPHERAL = 46, KC_SINGLE = 47, KC_EXTENDED = 48,
    KC_TRAP = 49,
};
static_assert(KC_TRAP == 49);

struct Keyword {
    char keyword_name[7];  // upper case, blank padded to 6
    std::uint16_t keyword_opcode;
    std::uint16_t keyword_format;
    std::uint8_t keyword_class;
};

inline constexpr int KEYWORD_COUNT = 134;
inline constexpr int keyword_last = KEYWORD_COUNT - 1;
inline constexpr int equ_keyword_index = 57;

extern const std::array<Keyword, KEYWORD_COUNT> keyword_table;

// The addressing forms of a keyword of class `keyword_class` and operand
// format `keyword_format`: those of its instruction, none for other keywords.
std::span<const InstructionForm> forms_of(std::uint8_t keyword_class, std::uint16_t keyword_format);

// Looks the current token up (case ignored, at most 6 characters); sets
// `index` only when found.
bool find_keyword(const Assembler& as, int& index);

// Precedence per token class (smaller binds tighter).
extern const std::array<std::uint16_t, 48> operator_precedence;
// Which token category (4..11) may follow which inside an expression: rows
// the previous category 4..11, columns the next (inline: the expression
// parser asks twice per token).
inline constexpr bool expression_follow_table[8][8] = {
    //           4      5      6      7      8      9      10     11
    /* 4  */ {false, false, true,  false, true,  false, false, true},
    /* 5  */ {true,  false, false, false, false, true,  false, false},
    /* 6  */ {true,  true,  false, false, false, true,  false, false},
    /* 7  */ {false, false, false, false, false, false, false, false},
    /* 8  */ {false, false, true,  false, true,  false, false, true},
    /* 9  */ {true,  true,  false, false, false, true,  false, false},
    /* 10 */ {false, false, false, false, false, false, false, false},
    /* 11 */ {true,  true,  false, false, false, true,  false, false},
};
inline bool expression_follow(int previous, int next) {
    if (previous < 4 || previous > 11 || next < 4 || next > 11) return false;
    return expression_follow_table[previous - 4][next - 4];
}

inline constexpr char hex_digits[] = "0123456789ABCDEF";

// Range limits (upper, lower) by range selector 0..6.
struct RangeLimits { std::int32_t upper, lower; };
extern const std::array<RangeLimits, 7> byte_value_limits;
extern const std::array<RangeLimits, 7> word_value_limits;

void initialise_tables(Assembler& as);

}  // namespace tms7
