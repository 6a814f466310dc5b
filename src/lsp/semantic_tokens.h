// Semantic tokens: what each token of a source is, in the protocol's legend
// and its relative encoding.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/lexical.h"
#include "lsp/positions.h"

namespace tms7::lsp {

// The legend's token types, in its order. Each is a standard type of the
// protocol:
//   keyword      mnemonics (the instruction table)
//   macro        directives (the keyword table's other words, and "=")
//   function     macro names: calls, and the name on a MACRO line (declaration)
//   label        the label in column 1 (declaration)
//   variable     names among the operands, and $ (defaultLibrary)
//   parameter    backslash directives of macro body lines (\0 .. \9, \@ ...)
//   enumMember   registers and ports: Rn, Pn, A, B, ST, and the chip's
//                peripheral register names (defaultLibrary)
//   number       integers and real constants
//   string       strings, and the file name of an include line
//   comment      comment lines, comments after the fields
//   operator     + - * / = < > and the operator words, % @, the < > of macro arguments
enum class SemanticType : std::uint8_t {
    keyword, macro, function, label, variable, parameter, enum_member, number, string, comment, operator_,
};
inline constexpr int SEMANTIC_TYPE_COUNT = 11;

// The legend's modifiers, as bits.
enum SemanticModifier : std::uint32_t {
    MOD_DECLARATION = 1u << 0,      // "declaration": a label, a macro's name on its MACRO line
    MOD_READONLY = 1u << 1,         // "readonly": a label given a fixed value (EQU, =, DEFINE)
    MOD_DEFAULT_LIBRARY = 1u << 2,  // "defaultLibrary": registers, ports, $
};
inline constexpr int SEMANTIC_MODIFIER_COUNT = 3;

const std::vector<std::string>& semantic_token_types();
const std::vector<std::string>& semantic_token_modifiers();

struct SemanticToken {
    std::uint32_t line = 0;    // 0-based
    std::uint32_t column = 0;  // byte offset
    std::uint32_t length = 0;  // bytes
    SemanticType type = SemanticType::variable;
    std::uint32_t modifiers = 0;
    bool operator==(const SemanticToken&) const = default;
};

// The tokens of a source text in order. `known_macros` holds macro names
// ("#NAME", as the symbol table holds them) defined elsewhere, such as in
// include files; macros defined in the text itself are found there. A call
// of a macro known in neither way is left without a token.
std::vector<SemanticToken> semantic_tokens(std::string_view text, const std::set<std::string>& known_macros = {});
// The same over the text's lines already lexed (lex_source of `text`).
std::vector<SemanticToken> semantic_tokens(std::string_view text, const std::vector<LexLine>& lines,
                                           const std::set<std::string>& known_macros);

// The protocol's data array: five numbers per token (delta line, delta start,
// length, type, modifiers), start and length in the protocol's characters as
// `character_of(line, byte)` gives them. A token that spans no character is left out.
std::vector<std::uint32_t> encode_semantic_tokens(
    const std::vector<SemanticToken>& tokens,
    const std::function<std::uint32_t(std::uint32_t line, std::uint32_t byte)>& character_of);

// The same over the lines of `text` in a position encoding.
std::vector<std::uint32_t> encode_semantic_tokens(const std::vector<SemanticToken>& tokens, std::string_view text,
                                                  PositionEncoding encoding);

}  // namespace tms7::lsp
