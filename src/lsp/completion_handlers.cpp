// textDocument/completion by the field the cursor stands in: in the
// operation field the mnemonics in each of their forms, the directives and
// the macros the analysis knows; in the operand field the symbols of the
// module at that line, the registers and the chip's peripheral registers;
// nothing in labels, comments, strings and include names.
#include <algorithm>
#include <set>

#include "lsp/editing_support.h"
#include "lsp/knowledge.h"
#include "lsp/knowledge_text.h"

namespace tms7::lsp {
namespace {

// A list is cut at this many items and marked incomplete, so that the
// editor asks again as more of the word is typed.
constexpr std::size_t MAX_COMPLETION_ITEMS = 200;

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && same_ignoring_case(text.substr(0, prefix.size()), prefix);
}

int item_kind(const CompletionEntry& e, const FactSymbol* symbol = nullptr) {
    switch (e.kind) {
    case CompletionKind::mnemonic: return 14;   // Keyword
    case CompletionKind::directive: return 14;  // Keyword
    case CompletionKind::macro: return 3;       // Function
    case CompletionKind::register_:
    case CompletionKind::port: return 20;       // EnumMember
    case CompletionKind::symbol: break;
    }
    if (symbol != nullptr) {
        switch (symbol->kind) {
        case FactSymbolKind::equ:
        case FactSymbolKind::define: return 21;  // Constant
        case FactSymbolKind::segment: return 9;  // Module
        default: break;
        }
    }
    return 6;  // Variable
}

// An entry without its snippet: the name alone (a mnemonic's first word).
CompletionEntry plain(CompletionEntry e) {
    if (!e.snippet) return e;
    std::string_view name = e.filter_text.empty() ? std::string_view(e.label) : std::string_view(e.filter_text);
    name = name.substr(0, name.find(' '));
    e.insert_text = std::string(name);
    e.snippet = false;
    return e;
}

struct ItemList {
    json items = json::array();
    bool incomplete = false;
    std::set<std::string> plain_seen;  // mnemonics already offered without snippets
};

void add_items(ItemList& list, const std::vector<CompletionEntry>& entries, std::string_view prefix, bool snippets,
               const std::string& order, const json& replace_range, const std::vector<int>* kinds = nullptr) {
    for (std::size_t n = 0; n < entries.size(); ++n) {
        const CompletionEntry& original = entries[n];
        const std::string& filter = original.filter_text.empty() ? original.label : original.filter_text;
        if (!starts_with_ignoring_case(filter, prefix)) continue;
        CompletionEntry e = snippets ? original : plain(original);
        if (!snippets && original.snippet && original.kind == CompletionKind::mnemonic) {
            // One item per mnemonic when its forms cannot be offered as snippets.
            if (!list.plain_seen.insert(e.insert_text).second) continue;
            e.label = e.insert_text;
        }
        if (list.items.size() >= MAX_COMPLETION_ITEMS) {
            list.incomplete = true;
            return;
        }
        json item{{"label", e.label},
                  {"kind", kinds != nullptr && n < kinds->size() ? (*kinds)[n] : item_kind(e)},
                  {"insertTextFormat", e.snippet ? 2 : 1},
                  {"textEdit", {{"range", replace_range}, {"newText", e.insert_text}}},
                  {"sortText", order + (e.sort_text.empty() ? e.label : e.sort_text)}};
        if (!e.detail.empty()) item["detail"] = e.detail;
        if (!e.documentation.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", e.documentation}};
        if (!e.filter_text.empty()) item["filterText"] = e.filter_text;
        list.items.push_back(std::move(item));
    }
}

// The symbols that the statement at the line can name: those of its
// module that are defined or declared, with the item kind of each in `kinds`.
std::vector<CompletionEntry> symbol_entries(const Analysis& analysis, const std::string& path, std::uint32_t line,
                                            std::vector<int>& kinds) {
    const SourceFacts& facts = analysis.facts;
    std::uint32_t file = analysis.fact_file_index(path);
    std::uint32_t module = file == FACT_NONE ? FACT_NONE : module_at(facts, file, line + 1);
    std::vector<CompletionEntry> out;
    for (const FactSymbol& s : facts.symbols) {
        if (s.kind == FactSymbolKind::macro || s.kind == FactSymbolKind::module) continue;
        if (module != FACT_NONE && s.module != module && s.module != FACT_NONE) continue;
        // A name only used, never defined nor declared, is most often the
        // one being typed, which the last analysis saw as it stood.
        if (s.definition.file == FACT_NONE && s.declarations.empty()) continue;
        out.push_back(symbol_completion(s));
        kinds.push_back(item_kind(out.back(), &s));
    }
    return out;
}

json completion(Session& session, const json& params) {
    RequestPlace at = request_place(session, params);
    std::string_view before = at.line_text.substr(0, at.byte);
    CursorField field = cursor_field(before);
    ItemList list;
    json range = line_range(at.line_text, at.line, field.word_start, at.byte, session.encoding());
    std::string_view prefix = before.substr(std::min<std::size_t>(field.word_start, before.size()));
    bool snippets = client_takes_snippets(session);
    const Analysis* analysis = current_analysis(session, *at.document);
    if (analysis == nullptr && !at.document->path.empty() && at.document->refusal.empty()) {
        // The text was changed since: the facts of the last analysis still name the macros and symbols.
        analysis = session.analysis_of(at.document->path);
    }
    switch (field.field) {
    case LineField::mnemonic: {
        static const std::vector<CompletionEntry> mnemonics = mnemonic_completions();
        static const std::vector<CompletionEntry> directives = directive_completions();
        if (analysis != nullptr) add_items(list, macro_completions(analysis->facts), prefix, snippets, "0", range);
        add_items(list, mnemonics, prefix, snippets, "1", range);
        add_items(list, directives, prefix, snippets, "2", range);
        break;
    }
    case LineField::operand: {
        if (analysis != nullptr) {
            std::vector<int> kinds;
            std::vector<CompletionEntry> symbols = symbol_entries(*analysis, at.path, at.line, kinds);
            add_items(list, symbols, prefix, snippets, "0", range, &kinds);
        }
        add_items(list, register_completions(chip_of(session, at.path)), prefix, snippets, "1", range);
        break;
    }
    default: break;
    }
    return {{"isIncomplete", list.incomplete}, {"items", std::move(list.items)}};
}

}  // namespace

void register_completion(Registry& registry) {
    registry.request("textDocument/completion", completion);
    registry.capability([](json& caps, const Session&) {
        caps["completionProvider"] = {{"triggerCharacters", json::array({"#", "@", "%", ","})},
                                      {"resolveProvider", false}};
    });
}

}  // namespace tms7::lsp
