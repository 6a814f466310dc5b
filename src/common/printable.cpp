#include "common/printable.h"

namespace tms7 {

namespace {

constexpr std::size_t HEAD_BYTES = 120;
constexpr std::size_t TAIL_BYTES = 80;

// The length of the valid UTF-8 sequence at `i` (shortest form, no
// surrogates, at most U+10FFFF), or 0.
std::size_t utf8_length(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    std::size_t length = lead < 0x80 ? 1 : lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3
                       : lead >= 0xF0 && lead <= 0xF4                    ? 4
                                                                         : 0;
    if (length == 0 || i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
    }
    unsigned char second = byte(i + 1 < text.size() ? i + 1 : i);
    if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
    if (lead == 0xED && second > 0x9F) return 0;  // surrogate
    if (lead == 0xF0 && second < 0x90) return 0;  // overlong
    if (lead == 0xF4 && second > 0x8F) return 0;  // beyond U+10FFFF
    return length;
}

void escape_byte(std::string& out, unsigned char c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    out += "\\x";
    out += DIGITS[c >> 4];
    out += DIGITS[c & 0x0F];
}

// C0 controls, DEL, and C1 controls (U+0080 to U+009F, C2 80 to C2 9F).
bool is_control(std::string_view text, std::size_t i, std::size_t length) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    return c < 0x20 || c == 0x7F || (c == 0xC2 && length == 2 && static_cast<unsigned char>(text[i + 1]) < 0xA0);
}

void append_printable(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = utf8_length(text, i);
        if (length != 0 && !is_control(text, i, length)) {
            out.append(text.substr(i, length));
        } else {
            if (length == 0) length = 1;
            for (std::size_t k = 0; k < length; ++k) escape_byte(out, static_cast<unsigned char>(text[i + k]));
        }
        i += length;
    }
}

bool is_continuation(std::string_view text, std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
}

}  // namespace

std::string printable_name(std::string_view name) {
    std::string out;
    if (name.size() <= PRINTABLE_NAME_LIMIT) {
        append_printable(out, name);
        return out;
    }
    // Cut between characters, so that the cut makes no invalid UTF-8 of its
    // own (a malformed name may still have its bytes escaped near the cut).
    std::size_t head = HEAD_BYTES;
    for (std::size_t k = 0; k < 3 && head > 0 && is_continuation(name, head); ++k) --head;
    std::size_t tail = name.size() - TAIL_BYTES;
    for (std::size_t k = 0; k < 3 && tail < name.size() && is_continuation(name, tail); ++k) ++tail;
    append_printable(out, name.substr(0, head));
    out += "...";
    append_printable(out, name.substr(tail));
    return out;
}

}  // namespace tms7
