// textDocument/semanticTokens (the whole document and a range of it) and
// textDocument/foldingRange. Both work from the document's text; the
// analysis adds the macros defined in include files, and the blocks the
// assembler found, when it matches the text.
#include <algorithm>

#include "lsp/editing_support.h"
#include "lsp/folding.h"
#include "lsp/semantic_tokens.h"

namespace tms7::lsp {
namespace {

std::set<std::string> known_macros(Session& session, const Document& document) {
    std::set<std::string> names;
    if (document.path.empty() || !document.refusal.empty()) return names;
    // Macros of the last analysis, also while the text is being changed.
    const Analysis* analysis = session.analysis_of(document.path);
    if (analysis == nullptr) return names;
    for (const FactMacro& m : analysis->facts.macros) {
        if (m.symbol < analysis->facts.symbols.size()) names.insert(analysis->facts.symbols[m.symbol].name);
    }
    return names;
}

json tokens_of(Session& session, const json& params, bool in_range) {
    const Document& document = session.open_document(params);
    std::vector<SemanticToken> tokens = semantic_tokens(document.text, document.lexed(), known_macros(session, document));
    if (in_range) {
        const json& range = params.at("range");
        std::uint32_t first = line_of(range.at("start"));
        std::uint32_t last = line_of(range.at("end"));
        std::erase_if(tokens, [&](const SemanticToken& t) { return t.line < first || t.line > last; });
    }
    return {{"data", encode_semantic_tokens(tokens, document.text, session.encoding())}};
}

// The folds of the assembler's blocks; a macro's body is not assembled
// where it is defined, so the IF blocks inside a definition come from the text.
std::vector<FoldingRange> folds_with_facts(std::string_view text, const SourceFacts& facts, std::uint32_t file) {
    std::vector<FoldingRange> ranges = folding_ranges(text, facts.blocks, file);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> bodies;  // 0-based lines strictly inside a definition
    for (const FactBlock& b : facts.blocks) {
        if (b.kind != FactBlock::Kind::macro || b.file != file || b.first_line == 0) continue;
        if (b.last_line != 0 && b.last_line < b.first_line + 2) continue;  // no line between MACRO and ENDMAC
        bodies.push_back({b.first_line, b.last_line == 0 ? UINT32_MAX : b.last_line - 2});
    }
    if (bodies.empty()) return ranges;
    std::set<std::pair<std::uint32_t, std::uint32_t>> have;
    for (const FoldingRange& r : ranges) have.insert({r.first_line, r.last_line});
    for (const FoldingRange& r : folding_ranges(text)) {
        if (r.kind != FoldingKind::region || have.count({r.first_line, r.last_line}) != 0) continue;
        for (auto [first, last] : bodies) {
            if (r.first_line >= first && r.last_line <= last && r.first_line <= last) {
                ranges.push_back(r);
                break;
            }
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(),
                     [](const FoldingRange& a, const FoldingRange& b) { return a.first_line < b.first_line; });
    return ranges;
}

json folding(Session& session, const json& params) {
    const Document& document = session.open_document(params);
    std::vector<FoldingRange> ranges;
    const Analysis* analysis = current_analysis(session, document);
    if (analysis != nullptr) {
        ranges = folds_with_facts(document.text, analysis->facts, analysis->fact_file_index(document.path));
    } else {
        ranges = folding_ranges(document.text);
    }
    json out = json::array();
    for (const FoldingRange& r : ranges) {
        out.push_back({{"startLine", r.first_line},
                       {"endLine", r.last_line},
                       {"kind", r.kind == FoldingKind::comment ? "comment" : "region"}});
    }
    return out;
}

}  // namespace

void register_tokens_and_folding(Registry& registry) {
    registry.request("textDocument/semanticTokens/full", [](Session& s, const json& p) { return tokens_of(s, p, false); });
    registry.request("textDocument/semanticTokens/range", [](Session& s, const json& p) { return tokens_of(s, p, true); });
    registry.request("textDocument/foldingRange", folding);
    registry.capability([](json& caps, const Session&) {
        caps["semanticTokensProvider"] = {
            {"legend", {{"tokenTypes", semantic_token_types()}, {"tokenModifiers", semantic_token_modifiers()}}},
            {"full", true},
            {"range", true}};
        caps["foldingRangeProvider"] = true;
    });
}

}  // namespace tms7::lsp
