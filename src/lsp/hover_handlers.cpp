// textDocument/hover: the word at the position, cut by the lexer, and what
// it is: an instruction (the form its operands select, with bytes, cycles
// and flags), a directive, a register or peripheral register of the
// project's chip, a symbol of the analysis (its value at that line for SET),
// a macro, or an include file's name.
#include <algorithm>
#include <optional>

#include "lsp/editing_support.h"
#include "lsp/knowledge.h"
#include "lsp/lexical.h"
#include "lsp/navigation.h"

namespace tms7::lsp {
namespace {

// The token at `byte`, or the one ending there (the cursor just after a word).
const LexToken* token_at(const LexLine& line, std::uint32_t byte) {
    const LexToken* ending = nullptr;
    for (const LexToken& t : line.tokens) {
        if (t.column <= byte && byte < t.column + t.length) return &t;
        if (t.column + t.length == byte) ending = &t;
    }
    return ending;
}

bool contains(const FactPlace& place, std::uint32_t file, std::uint32_t line, std::uint32_t column) {
    return place.file == file && place.line == line && place.column <= column && column < place.column + place.length;
}

// The value a SET symbol has after the last SET of it at or before the line in this file.
const FactSetValue* set_value_at(const SourceFacts& facts, std::uint32_t symbol, std::uint32_t file,
                                 std::uint32_t line) {
    const FactSetValue* found = nullptr;
    for (const FactSetValue& v : facts.set_values) {
        if (v.symbol == symbol && v.place.file == file && v.place.line <= line) found = &v;
    }
    return found;
}

std::optional<std::string> include_hover(const SourceFacts& facts, std::uint32_t file, std::uint32_t line,
                                         std::uint32_t column) {
    for (const FactInclude& inc : facts.includes) {
        if (!contains(inc.name, file, line, column)) continue;
        if (inc.opened >= facts.files.size()) return "Include file: not found";
        return "Include file `" + facts.files[inc.opened].path + "`";
    }
    return std::nullopt;
}

// Where the module making an EXTERN name PUBLIC defines it, among the
// workspace's sources: "lib.zsx, line 24"; empty when none does.
std::string public_definition(Session& session, const std::string& path, const NavNode& node) {
    std::vector<const Analysis*> analyses = session.workspace_analyses();
    for (const Analysis* a : session.analyses_of(path)) {
        if (std::find(analyses.begin(), analyses.end(), a) == analyses.end()) analyses.push_back(a);
    }
    std::vector<NavPlace> places = definitions_of(symbol_group(session.indexes(), analyses, node));
    if (places.empty()) return {};
    const NavPlace& p = places.front();
    return p.path.substr(p.path.rfind('/') + 1) + ", line " + std::to_string(p.line);
}

std::optional<std::string> hover_text(Session& session, const RequestPlace& at, const LexLine& line,
                                      const LexToken& token) {
    std::string_view word = at.line_text.substr(token.column, token.length);
    const Analysis* analysis = current_analysis(session, *at.document);
    const SourceFacts* facts = analysis != nullptr ? &analysis->facts : nullptr;
    std::uint32_t file = analysis != nullptr ? analysis->fact_file_index(at.path) : FACT_NONE;
    std::uint32_t fact_line = at.line + 1, fact_column = token.column + 1;
    std::string chip = chip_of(session, at.path);
    switch (token.role) {
    case TokenRole::mnemonic: {
        std::string_view operands =
            line.operands.present() ? at.line_text.substr(line.operands.column) : std::string_view();
        if (auto h = instruction_hover(word, operands)) return h->markdown;
        return std::nullopt;
    }
    case TokenRole::directive: return directive_hover(word);
    case TokenRole::register_name:
    case TokenRole::register_number:
    case TokenRole::port_number: return register_hover(word, chip);
    case TokenRole::macro_call:
    case TokenRole::macro_definition: {
        if (facts == nullptr) return std::nullopt;
        const FactMacro* macro = find_macro(*facts, word);
        if (macro == nullptr) return std::nullopt;
        return macro_hover(word, *macro, fact_file_name(*facts, macro->file));
    }
    case TokenRole::include_name:
        return facts != nullptr ? include_hover(*facts, file, fact_line, fact_column) : std::nullopt;
    case TokenRole::label:
    case TokenRole::name: {
        std::optional<std::string> text;
        if (facts != nullptr) {
            std::optional<NavTarget> target =
                target_at(session.indexes().of(*analysis), at.path, fact_line, token.column);
            std::uint32_t symbol = target ? target->node.symbol : FACT_NONE;
            if (symbol < facts->symbols.size() && facts->symbols[symbol].name == word) {
                const FactSymbol& s = facts->symbols[symbol];
                const FactSetValue* set =
                    s.kind == FactSymbolKind::set ? set_value_at(*facts, symbol, file, fact_line) : nullptr;
                std::string public_place;
                if (s.kind == FactSymbolKind::external) public_place = public_definition(session, at.path, target->node);
                text = symbol_hover(s, fact_file_name(*facts, s.definition.file), set, public_place);
            }
        }
        // A peripheral register's name of the chip, also when the source gives it a value.
        if (auto reg = register_hover(word, chip, text.has_value())) text = text ? *text + "\n---\n\n" + *reg : *reg;
        return text;
    }
    default: return std::nullopt;
    }
}

json hover(Session& session, const json& params) {
    RequestPlace at = request_place(session, params);
    const std::vector<LexLine>& lines = at.document->lexed();
    if (at.line >= lines.size()) return nullptr;
    const LexLine& line = lines[at.line];
    const LexToken* token = token_at(line, at.byte);
    if (token == nullptr) return nullptr;
    std::optional<std::string> text = hover_text(session, at, line, *token);
    if (!text) return nullptr;
    return {{"contents", {{"kind", "markdown"}, {"value", *text}}},
            {"range", line_range(at.line_text, at.line, token->column, token->column + token->length,
                                 session.encoding())}};
}

}  // namespace

void register_hover(Registry& registry) {
    registry.request("textDocument/hover", hover);
    registry.capability([](json& caps, const Session&) { caps["hoverProvider"] = true; });
}

}  // namespace tms7::lsp
