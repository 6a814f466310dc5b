/*
 * Turns the lexer's roles into the protocol's semantic tokens, then packs those into a flat array
 * of relative numbers. Lexed lines and split lines of the same text are walked side by side by
 * index, because the words to look up are cut from the text. Classifying works in byte offsets;
 * encoding alone converts them to the client's characters. The two legend lists give meaning to
 * the numbers sent, so their order is bound to the enum values and modifier bits.
 */
#include "lsp/semantic_tokens.h"

#include "isa/peripheral_names.h"
#include "keywords/keywords.h"
#include "lsp/lexical.h"

namespace tms7::lsp {

namespace {

// Tries the 256 values of an 8-bit register number and compares the spelling exactly. An empty
// string from the table is passed over, so an empty word can't match.
bool is_peripheral_name(std::string_view name) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int n = 0; n < 256; ++n) {
        std::string_view p = peripheral_register_name(static_cast<std::uint8_t>(n));
        if (!p.empty() && p == name) return true;
    }
    return false;
}

bool fixed_value_label(const LexLine& line) {
    return is_keyword_class(line, KC_EQU) || is_keyword_class(line, KC_DEFINE);
}

}  // namespace

// The encoder sends the enum value as an index into this list, so the order must match
// SemanticType: "keyword" is 0, "operator" is 10.
const std::vector<std::string>& semantic_token_types() {
    static const std::vector<std::string> types = {"keyword", "macro",  "function", "label",   "variable", "parameter",
                                                   "enumMember", "number", "string", "comment", "operator"};
    return types;
}

// Entry n belongs to bit n of the modifiers: MOD_DEFAULT_LIBRARY is 1 << 2, so its name stands at
// index 2.
const std::vector<std::string>& semantic_token_modifiers() {
    static const std::vector<std::string> modifiers = {"declaration", "readonly", "defaultLibrary"};
    return modifiers;
}

std::vector<SemanticToken> semantic_tokens(std::string_view text, const std::set<std::string>& known_macros) {
    return semantic_tokens(text, lex_source(text), known_macros);
}

// Takes two passes, so that a macro called above its definition is still known. `lines` must come
// from this same `text`, since its indexes and columns are used on the split lines.
std::vector<SemanticToken> semantic_tokens(std::string_view text, const std::vector<LexLine>& lines,
                                           const std::set<std::string>& known_macros) {
    std::vector<std::string_view> texts = split_source_lines(text);
    std::set<std::string> macros = known_macros;
    // Names of the macros the text defines.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (const LexToken& t : lines[i].tokens) {
            if (t.role == TokenRole::macro_definition) macros.emplace(texts[i].substr(t.column, t.length));
        }
    }
    std::vector<SemanticToken> result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LexLine& line = lines[i];
        auto n = static_cast<std::uint32_t>(i);
        for (const LexToken& t : line.tokens) {
            // Starts as a plain variable without modifiers; a name that is no peripheral register
            // keeps this as it is.
            SemanticToken s{n, t.column, t.length, SemanticType::variable, 0};
            std::string_view word = texts[i].substr(t.column, t.length);
            switch (t.role) {
            case TokenRole::label:
                s.type = SemanticType::label;
                // A label on an EQU line gets 1 | 2 = 3, an ordinary label 1.
                s.modifiers = MOD_DECLARATION | (fixed_value_label(line) ? MOD_READONLY : 0u);
                break;
            case TokenRole::mnemonic: s.type = SemanticType::keyword; break;
            case TokenRole::directive: s.type = SemanticType::macro; break;
            case TokenRole::macro_call:
                // This `continue` belongs to the token loop, not the switch, so the push_back
                // below is skipped.
                if (!macros.contains(std::string(word))) continue;
                s.type = SemanticType::function;
                break;
            case TokenRole::macro_definition:
                s.type = SemanticType::function;
                s.modifiers = MOD_DECLARATION;
                break;
            case TokenRole::name:
                if (is_peripheral_name(word)) {
                    s.type = SemanticType::enum_member;
                    s.modifiers = MOD_DEFAULT_LIBRARY;
                }
                break;
            case TokenRole::number: case TokenRole::real: s.type = SemanticType::number; break;
            case TokenRole::register_number: case TokenRole::port_number: case TokenRole::register_name:
                s.type = SemanticType::enum_member;
                s.modifiers = MOD_DEFAULT_LIBRARY;
                break;
            case TokenRole::string: case TokenRole::include_name: s.type = SemanticType::string; break;
            case TokenRole::location:
                s.modifiers = MOD_DEFAULT_LIBRARY | MOD_READONLY;
                break;
            case TokenRole::operator_: case TokenRole::marker: case TokenRole::macro_argument_bracket:
                s.type = SemanticType::operator_;
                break;
            case TokenRole::macro_parameter: s.type = SemanticType::parameter; break;
            case TokenRole::include_marker: s.type = SemanticType::keyword; break;
            case TokenRole::comment: s.type = SemanticType::comment; break;
            case TokenRole::colon: case TokenRole::punctuation: case TokenRole::unknown_operation:
            case TokenRole::invalid:
                continue;
            }
            result.push_back(s);
        }
    }
    return result;
}

std::vector<std::uint32_t> encode_semantic_tokens(
    const std::vector<SemanticToken>& tokens,
    const std::function<std::uint32_t(std::uint32_t line, std::uint32_t byte)>& character_of) {
    std::vector<std::uint32_t> data;
    data.reserve(tokens.size() * 5);
    std::uint32_t previous_line = 0;
    std::uint32_t previous_start = 0;
    for (const SemanticToken& t : tokens) {
        std::uint32_t start = character_of(t.line, t.column);
        // The end is converted by itself, as a length in bytes may differ from one in characters.
        std::uint32_t end = character_of(t.line, t.column + t.length);
        // Skipped before the previous position is updated, so the next difference still counts
        // from the last token sent.
        if (end <= start) continue;
        std::uint32_t delta_line = t.line - previous_line;
        data.push_back(delta_line);
        data.push_back(delta_line == 0 ? start - previous_start : start);
        data.push_back(end - start);
        data.push_back(static_cast<std::uint32_t>(t.type));
        data.push_back(t.modifiers);
        previous_line = t.line;
        previous_start = start;
    }
    return data;
}

std::vector<std::uint32_t> encode_semantic_tokens(const std::vector<SemanticToken>& tokens, std::string_view text,
                                                  PositionEncoding encoding) {
    std::vector<std::string_view> lines = split_source_lines(text);
    return encode_semantic_tokens(tokens, [&](std::uint32_t line, std::uint32_t byte) {
        // A line past the end gives 0 for both start and end, so the encoder drops the token.
        return line < lines.size() ? character_of_byte(lines[line], byte, encoding) : 0;
    });
}

}  // namespace tms7::lsp
