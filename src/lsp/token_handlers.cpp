// textDocument/semanticTokens (the whole document and a range of it) and
// textDocument/foldingRange. Both work from the document's text; the
// analysis adds the macros defined in include files, and the blocks the
// assembler found, when it matches the text.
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
    std::vector<SemanticToken> tokens = semantic_tokens(document.text, known_macros(session, document));
    if (in_range) {
        const json& range = params.at("range");
        std::uint32_t first = line_of(range.at("start"));
        std::uint32_t last = line_of(range.at("end"));
        std::erase_if(tokens, [&](const SemanticToken& t) { return t.line < first || t.line > last; });
    }
    return {{"data", encode_semantic_tokens(tokens, document.text, session.encoding())}};
}

json folding(Session& session, const json& params) {
    const Document& document = session.open_document(params);
    std::vector<FoldingRange> ranges;
    const Analysis* analysis = current_analysis(session, document);
    if (analysis != nullptr) {
        ranges = folding_ranges(document.text, analysis->facts.blocks, analysis->fact_file_index(document.path));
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
