// textDocument/signatureHelp for macro calls: the macro's parameters (those
// its body refers to), and the argument the cursor stands in.
#include "lsp/editing_support.h"
#include "lsp/knowledge.h"

namespace tms7::lsp {
namespace {

json signature_help(Session& session, const json& params) {
    RequestPlace at = request_place(session, params);
    std::string_view before = at.line_text.substr(0, at.byte);
    CursorField field = cursor_field(before);
    if (field.operation.empty() || field.operation[0] != '#') return nullptr;
    const Analysis* analysis = current_analysis(session, *at.document);
    if (analysis == nullptr && !at.document->path.empty() && at.document->refusal.empty()) {
        analysis = session.analysis_of(at.document->path);  // the facts of the text before the last change
    }
    if (analysis == nullptr) return nullptr;
    const FactMacro* macro = find_macro(analysis->facts, field.operation);
    if (macro == nullptr) return nullptr;
    auto signature = macro_signature(field.operation, *macro, before);
    if (!signature) return nullptr;
    // Parameter offsets count the label's UTF-16 units, whatever the position encoding.
    json parameters = json::array();
    for (auto [from, to] : signature->parameters) {
        parameters.push_back({{"label", {character_of_byte(signature->label, from, PositionEncoding::utf16),
                                         character_of_byte(signature->label, to, PositionEncoding::utf16)}}});
    }
    json entry{{"label", signature->label}, {"parameters", parameters}};
    if (!signature->documentation.empty()) {
        entry["documentation"] = {{"kind", "markdown"}, {"value", signature->documentation}};
    }
    return {{"signatures", json::array({entry})},
            {"activeSignature", 0},
            {"activeParameter", signature->active_parameter}};
}

}  // namespace

void register_signature_help(Registry& registry) {
    registry.request("textDocument/signatureHelp", signature_help);
    registry.capability([](json& caps, const Session&) {
        caps["signatureHelpProvider"] = {{"triggerCharacters", json::array({" ", ","})},
                                         {"retriggerCharacters", json::array({","})}};
    });
}

}  // namespace tms7::lsp
