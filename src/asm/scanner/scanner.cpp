#include "scanner/scanner.h"

#include <array>
#include <cstring>

#include "assembler.h"
#include "keywords/keywords.h"
#include "listing/diagnostics.h"
#include "scanner/token.h"

namespace tms7 {

namespace {

constexpr bool control_char(std::uint8_t c) { return c < 32 || c == 127; }
constexpr bool digit_char(std::uint8_t c) { return c >= '0' && c <= '9'; }
constexpr bool name_start_char(std::uint8_t c) {
    std::uint8_t u = ascii_upper(c);
    return (u >= 'A' && u <= 'Z') || c == '_';
}
constexpr bool number_char(std::uint8_t c) {
    std::uint8_t u = ascii_upper(c);
    return digit_char(c) || (u >= 'A' && u <= 'F') || u == 'H' || u == 'O' || u == 'Q';
}
constexpr bool special_char(std::uint8_t c) {
    switch (ascii_upper(c)) {
    case '$': case '%': case '&': case '(': case ')': case '*': case '+': case ',':
    case '-': case '/': case ':': case '<': case '=': case '>': case '?': case '@':
    case 'A': case 'B': case 'P': case 'R': case 'S': case '^':
        return true;
    default:
        return false;
    }
}

// The character classes as bits of one table entry per byte value.
enum : std::uint8_t { CC_CONTROL = 1, CC_BLANK = 2, CC_DIGIT = 4, CC_NUMBER = 8, CC_NAME_START = 16,
                      CC_NAME = 32, CC_SPECIAL = 64, CC_DOTTED = 128 };

constexpr std::array<std::uint8_t, 256> build_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<std::uint8_t>(i);
        std::uint8_t u = ascii_upper(c);
        std::uint8_t bits = 0;
        if (control_char(c)) bits |= CC_CONTROL;
        if (control_char(c) || c == ' ') bits |= CC_BLANK;
        if (digit_char(c)) bits |= CC_DIGIT;
        if (number_char(c)) bits |= CC_NUMBER;
        if (name_start_char(c)) bits |= CC_NAME_START;
        if (name_start_char(c) || digit_char(c)) bits |= CC_NAME;
        if (special_char(c)) bits |= CC_SPECIAL;
        if (u >= 'A' && u <= 'Z') bits |= CC_DOTTED;
        classes[static_cast<std::size_t>(i)] = bits;
    }
    return classes;
}
constexpr std::array<std::uint8_t, 256> char_classes = build_classes();

inline bool in_class(std::uint8_t c, std::uint8_t bits) { return (char_classes[c] & bits) != 0; }

}  // namespace

bool is_control_char(std::uint8_t c) { return in_class(c, CC_CONTROL); }
bool is_blank_char(std::uint8_t c) { return in_class(c, CC_BLANK); }
bool is_digit_char(std::uint8_t c) { return in_class(c, CC_DIGIT); }
bool is_number_char(std::uint8_t c) { return in_class(c, CC_NUMBER); }
bool is_name_start_char(std::uint8_t c) { return in_class(c, CC_NAME_START); }
bool is_name_char(std::uint8_t c) { return in_class(c, CC_NAME); }
bool is_special_char(std::uint8_t c) { return in_class(c, CC_SPECIAL); }
bool is_dotted_word_char(std::uint8_t c) { return in_class(c, CC_DOTTED); }

void start_line(Assembler& as) {
    as.token.line_position = 1;
    as.token.current_char = as.source.source_line[1];
}

namespace {

// take_char's work, inlined into the scanner's loops.
[[gnu::always_inline]] inline void take(Assembler& as) {
    TokenState& t = as.token;
    t.line_position += 1;
    t.token_length += 1;
    if (t.token_length < TEXT_BUFFER_SIZE) t.token_text[t.token_length] = t.current_char;
    if (t.current_char != END_OF_LINE) {
        // The buffer always ends with the marker, which is END_OF_LINE: a
        // character before it was taken, so p is at most the marker's place.
        t.current_char = as.source.source_line[static_cast<std::size_t>(t.line_position)];
    }
}

}  // namespace

void take_char(Assembler& as) { take(as); }

namespace {

// The classes as take_while sees them: the end marker in none, so that the
// marker after the line's last character ends every run.
constexpr std::array<std::uint8_t, 256> build_run_classes() {
    std::array<std::uint8_t, 256> classes = char_classes;
    classes[END_OF_LINE] = 0;
    return classes;
}
constexpr std::array<std::uint8_t, 256> run_classes = build_run_classes();

// Copies the run of `bits` characters that starts at line[p] to token_text
// from p + offset on and returns the place after the run, where the end
// marker at the latest ends it. Sixteen characters go in one piece where they
// fit (those after the run land after the token, where nothing is kept), so
// that a word read of the token's head finds them in one store.
[[gnu::always_inline]] inline int copy_run(TokenState& t, const std::uint8_t* line, int p, int offset,
                                           std::uint8_t bits) {
    std::uint8_t c = line[static_cast<std::size_t>(p)];
    if (p + 16 <= TEXT_BUFFER_SIZE && p + offset + 16 <= TEXT_BUFFER_SIZE) {
        std::memcpy(&t.token_text[static_cast<std::size_t>(p + offset)], line + p, 16);
        const int stop = p + 16;
        do {
            p += 1;
            c = line[static_cast<std::size_t>(p)];
        } while ((run_classes[c] & bits) != 0 && p < stop);
    }
    while ((run_classes[c] & bits) != 0) {
        t.token_text[static_cast<std::size_t>(p + offset)] = c;
        p += 1;
        c = line[static_cast<std::size_t>(p)];
    }
    return p;
}

// Takes characters while they are of `bits` (never the end marker): the same
// steps as take, with the token's fields kept in locals, since stores into
// the byte buffers could otherwise alias them.
void take_while(Assembler& as, std::uint8_t bits) {
    TokenState& t = as.token;
    const SourceState& s = as.source;
    std::uint8_t c = t.current_char;
    if ((run_classes[c] & bits) == 0) return;
    int p = t.line_position;
    int length = t.token_length;
    const int last = s.line_length + 1;
    const std::uint8_t* line = s.source_line.data();
    if (length + last - p < TEXT_BUFFER_SIZE - 1) {
        // The whole rest of the line fits into the token: no check per character.
        const int offset = length + 1 - p;  // the character at p goes to token_text[p + offset]
        p = copy_run(t, line, p, offset, bits);
        c = line[static_cast<std::size_t>(p)];
        length += p - t.line_position;
    } else {
        do {
            p += 1;
            length += 1;
            if (length < TEXT_BUFFER_SIZE) t.token_text[static_cast<std::size_t>(length)] = c;
            c = line[static_cast<std::size_t>(p)];
        } while ((run_classes[c] & bits) != 0);
    }
    t.line_position = p;
    t.token_length = length;
    t.current_char = c;
}

// take, then take_while(as, bits), where the current character is of `bits`:
// one loop over locals.
[[gnu::always_inline]] inline void take_run(Assembler& as, std::uint8_t bits) {
    TokenState& t = as.token;
    const SourceState& s = as.source;
    const int last = s.line_length + 1;
    int p = t.line_position;
    const int length = t.token_length;
    if (length + last - p >= TEXT_BUFFER_SIZE - 2) {  // never for a line of the usual length
        take(as);
        take_while(as, bits);
        return;
    }
    const std::uint8_t* line = s.source_line.data();
    const int offset = length + 1 - p;  // the character at p goes to token_text[p + offset]
    p = copy_run(t, line, p, offset, bits);
    t.token_length = p + offset - 1;
    t.line_position = p;
    t.current_char = line[static_cast<std::size_t>(p)];
}

// take_while(as, CC_BLANK) for a run of blanks: the spaces eight at a time
// (the fields of a line are mostly set apart by several), other blanks one by
// one. Bytes of the token buffer after the token may be overwritten.
void take_blanks(Assembler& as) {
    TokenState& t = as.token;
    const SourceState& s = as.source;
    const int last = s.line_length + 1;
    const int length = t.token_length;
    if (length + last - t.line_position >= TEXT_BUFFER_SIZE - 8 || (run_classes[t.current_char] & CC_BLANK) == 0) {
        take_while(as, CC_BLANK);
        return;
    }
    const std::uint8_t* line = s.source_line.data();
    int p = t.line_position;
    const int offset = length + 1 - p;  // the character at p goes to token_text[p + offset]
    t.token_text[static_cast<std::size_t>(p + offset)] = t.current_char;
    p += 1;
    constexpr std::uint64_t spaces = 0x2020202020202020ull;
    while (p + 7 <= last) {
        std::uint64_t word;
        std::memcpy(&word, line + p, sizeof word);
        std::memcpy(&t.token_text[static_cast<std::size_t>(p + offset)], &word, sizeof word);
        std::uint64_t other = word ^ spaces;
        if (other != 0) {
            p += __builtin_ctzll(other) / 8;  // the first byte that is no space (little-endian)
            break;
        }
        p += 8;
    }
    std::uint8_t c = p <= last ? line[static_cast<std::size_t>(p)] : END_OF_LINE;
    while ((run_classes[c] & CC_BLANK) != 0) {
        t.token_text[static_cast<std::size_t>(p + offset)] = c;
        p += 1;
        c = line[static_cast<std::size_t>(p)];
    }
    t.token_length = p + offset - 1;
    t.line_position = p;
    t.current_char = c;
}

}  // namespace

namespace {

void report_pass1(Assembler& as, std::uint8_t code) { report_error(as, 0, code); }

void take_while_name_chars(Assembler& as) {
    take_while(as, CC_NAME);
}

// `at_digit`: the current character is a digit, taken with the rest.
void scan_number(Assembler& as, bool at_digit = false) {
    TokenState& t = as.token;
    if (at_digit) {
        take_run(as, CC_NUMBER);
    } else {
        take(as);
        take_while(as, CC_NUMBER);
    }
    int radix = 10;
    int first = 1;
    int last = t.token_length;
    std::uint8_t lead = t.token_text[1];
    if (lead == '^') {
        radix = 16;
        first = 2;
    } else if (lead == '?') {
        radix = 2;
        first = 2;
    } else {
        switch (ascii_upper(t.token_text[t.token_length])) {
        case 'B': radix = 2; last -= 1; break;
        case 'D': radix = 10; last -= 1; break;
        case 'H': radix = 16; last -= 1; break;
        case 'O': case 'Q': radix = 8; last -= 1; break;
        default: break;
        }
    }
    // The value is summed up in a local: in the token's field every digit
    // would wait for the store of the one before.
    std::uint32_t value = 0;
    for (int i = first; i <= last; ++i) {
        int digit = static_cast<int>(ascii_upper(t.token_text[i])) - '0';
        if (digit > 9) digit -= 7;
        if (digit < 0 || digit >= radix) {
            value = 0;
            t.token_value = 0;
            report_pass1(as, ERR_INVALID_DIGIT);
            break;
        }
        value = value * static_cast<std::uint32_t>(radix) + static_cast<std::uint32_t>(digit);
    }
    t.token_value = value;
    t.token_class = TK_NUMBER;
}

// After "P", "R", ".P" or ".R": the token becomes a register number when the
// following name characters are 1 to 3 decimal digits without a leading zero
// (0..9, 10..99, 100..255). Returns whether it did.
bool scan_register_number(Assembler& as) {
    TokenState& t = as.token;
    int count = 0;
    std::uint32_t value = 0;
    bool all_digits = true;
    while (is_name_char(t.current_char)) {
        if (is_digit_char(t.current_char)) {
            if (value < 1000) value = value * 10 + (t.current_char - '0');
        } else {
            all_digits = false;
        }
        count += 1;
        take(as);
    }
    bool valid = all_digits && ((count == 1) || (count == 2 && value >= 10) ||
                                (count == 3 && value >= 100 && value <= 255));
    if (valid) {
        t.token_class = TK_NUMBER;
        t.token_value = value;
    }
    return valid;
}

void scan_special(Assembler& as) {
    TokenState& t = as.token;
    std::uint8_t c = ascii_upper(t.current_char);
    if (c == '?' || c == '^') {
        take(as);  // the prefix; the number step takes what follows
        scan_number(as);
        return;
    }
    take(as);
    switch (c) {
    case '$': t.token_class = TK_DOLLAR; break;
    case '%': t.token_class = TK_PERCENT; break;
    case '&': t.token_class = TK_AND; break;
    case '(': t.token_class = TK_LPAREN; break;
    case ')': t.token_class = TK_RPAREN; break;
    case '*': t.token_class = TK_MUL; break;
    case '+': t.token_class = TK_PLUS; break;
    case ',': t.token_class = TK_COMMA; break;
    case '-': t.token_class = TK_MINUS; break;
    case '/': t.token_class = TK_DIV; break;
    case ':': t.token_class = TK_COLON; break;
    case '=': t.token_class = TK_EQUALS; break;
    case '@': t.token_class = TK_AT; break;
    case '<':
        if (t.current_char == '=') { take(as); t.token_class = TK_LE; }
        else if (t.current_char == '<') { take(as); t.token_class = TK_ULT; }
        else if (t.current_char == '>') { take(as); t.token_class = TK_NE; }
        else t.token_class = TK_LT;
        break;
    case '>':
        if (t.current_char == '=') { take(as); t.token_class = TK_GE; }
        else if (t.current_char == '>') { take(as); t.token_class = TK_UGT; }
        else t.token_class = TK_GT;
        break;
    case 'A':
    case 'B':
        if (is_name_char(t.current_char)) {
            take_while_name_chars(as);
            t.token_class = TK_NAME;
        } else {
            t.token_class = c == 'A' ? TK_REG_A : TK_REG_B;
        }
        break;
    case 'S':
        take_while_name_chars(as);
        t.token_class = (t.token_length == 2 && ascii_upper(t.token_text[2]) == 'T') ? TK_REG_ST : TK_NAME;
        break;
    case 'P':
    case 'R':
        t.token_class = TK_NAME;
        scan_register_number(as);
        break;
    default:
        break;
    }
}

void scan_string(Assembler& as) {
    TokenState& t = as.token;
    for (;;) {
        take(as);  // the opening or doubled quote
        while (t.current_char != '\'') {
            if (is_control_char(t.current_char)) {
                report_pass1(as, ERR_INVALID_CHAR);
                t.token_class = TK_EOL;
                return;
            }
            take(as);
        }
        t.token_class = TK_STRING;
        take(as);  // the closing quote
        if (t.current_char != '\'') break;
    }
    t.string_length = 0;
    int last = t.token_length - 1;
    if (last >= TEXT_BUFFER_SIZE) last = TEXT_BUFFER_SIZE - 1;
    for (int i = 2; i <= last; ++i) {
        if (t.token_text[i] == '\'') i += 1;  // the first quote of a doubled pair
        if (i > last) break;
        if (t.string_length < TEXT_BUFFER_SIZE - 1) t.string_value[++t.string_length] = t.token_text[i];
    }
}

void scan_dotted_word(Assembler& as) {
    TokenState& t = as.token;
    take(as);
    take_while(as, CC_DOTTED);
    if (t.current_char == '.') take(as);
    int index = 0;
    if (!find_keyword(as, index)) {
        report_pass1(as, ERR_SYNTAX);
        t.token_class = TK_EOL;
        return;
    }
    t.token_class = static_cast<std::uint8_t>(keyword_table[index].keyword_opcode);
    if (t.token_class == TK_EOL && !scan_register_number(as)) {
        report_pass1(as, ERR_SYNTAX);
    }
}

void scan_hash_name(Assembler& as) {
    TokenState& t = as.token;
    take(as);
    take_while_name_chars(as);
    t.token_class = TK_HASH_NAME;
    if (t.token_length < 2) report_pass1(as, ERR_INVALID_LABEL);
}

}  // namespace

namespace {

// What a token's first character starts, in the order the scanner tries the
// classes: one table look-up and one jump instead of a chain of tests.
enum StartKind : std::uint8_t { START_EOL, START_BLANK, START_NUMBER, START_SPECIAL, START_NAME,
                                START_STRING, START_DOTTED, START_HASH, START_REAL, START_INVALID };

constexpr std::array<std::uint8_t, 256> build_start_kinds() {
    std::array<std::uint8_t, 256> kinds{};
    for (int i = 0; i < 256; ++i) {
        auto c = static_cast<std::uint8_t>(i);
        std::uint8_t bits = char_classes[c];
        StartKind k = START_INVALID;
        if (c == END_OF_LINE) k = START_EOL;
        else if (bits & CC_BLANK) k = START_BLANK;
        else if (bits & CC_DIGIT) k = START_NUMBER;
        else if (bits & CC_SPECIAL) k = START_SPECIAL;
        else if (bits & CC_NAME_START) k = START_NAME;
        else if (c == '\'') k = START_STRING;
        else if (c == '.') k = START_DOTTED;
        else if (c == '#') k = START_HASH;
        else if (c == '"') k = START_REAL;
        kinds[static_cast<std::size_t>(i)] = k;
    }
    return kinds;
}
constexpr std::array<std::uint8_t, 256> start_kinds = build_start_kinds();

}  // namespace

void next_token(Assembler& as) {
    TokenState& t = as.token;
    t.token_length = 0;
    switch (start_kinds[t.current_char]) {
    case START_EOL:
        take(as);
        t.token_class = TK_EOL;
        break;
    case START_BLANK:
        take_blanks(as);
        t.token_class = TK_BLANK;
        break;
    case START_NUMBER:
        scan_number(as, true);
        break;
    case START_SPECIAL:
        scan_special(as);
        break;
    case START_NAME:
        take_run(as, CC_NAME);  // a name start is a name character
        t.token_class = TK_NAME;
        break;
    case START_STRING:
        scan_string(as);
        break;
    case START_DOTTED:
        scan_dotted_word(as);
        break;
    case START_HASH:
        scan_hash_name(as);
        break;
    case START_REAL:
        scan_real_constant(as);
        break;
    default:
        t.token_class = TK_PLUS;
        report_pass1(as, ERR_INVALID_CHAR);
        take(as);
        break;
    }
}

}  // namespace tms7
