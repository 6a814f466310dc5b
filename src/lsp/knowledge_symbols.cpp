// Hover texts and completion entries of the symbols and macros of a source.
#include "lsp/knowledge_symbols.h"

#include "lsp/knowledge_text.h"

namespace tms7::lsp {

namespace {

// Renders the facts gathered about a source's symbols and macros as Markdown hovers and as
// completion entries. The functions hold no state: small helpers word the kind, scope, place and
// value, and the hover and completion builders join these phrases. fact_completions makes the full
// list in two passes, macros by their definitions first and then the remaining symbols, with a
// flag per symbol so that a defined macro is not listed again as a plain symbol. Macro names and
// parameters that go into a snippet pass through snippet_escaped; hover text does not.
std::string_view kind_text(FactSymbolKind kind) {
    switch (kind) {
    case FactSymbolKind::label: return "label";
    case FactSymbolKind::equ: return "constant (EQU)";
    case FactSymbolKind::set: return "variable (SET)";
    case FactSymbolKind::define: return "constant (DEFINE), known in the later modules of the source";
    case FactSymbolKind::macro: return "macro";
    case FactSymbolKind::external: return "external (EXTERN)";
    case FactSymbolKind::segment: return "segment";
    case FactSymbolKind::module: return "module";
    }
    return "symbol";
}

std::string_view scope_text(FactScope scope) {
    switch (scope) {
    case FactScope::local: return "local to its module";
    case FactScope::public_: return "public";
    case FactScope::external: return "defined by another module";
    }
    return "";
}

std::string place_text(std::string_view file_name, std::uint32_t line) {
    return (file_name.empty() ? std::string("?") : std::string(file_name)) + ", line " + std::to_string(line);
}

// A placeholder's text with the characters that mean something in a snippet escaped.
std::string snippet_escaped(std::string_view text) {
    // Without the backslash, a `}` in a parameter would close its placeholder early and a `$`
    // would start a new one. "A}B" comes out as "A\}B".
    std::string out;
    for (char c : text) {
        if (c == '$' || c == '}' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

std::string value_text(std::int32_t value) {
    // The unsigned copy keeps the bit pattern, so a negative value compares as large and takes the
    // wide form: 200 gives 0C8H (200), 256 gives 0100H (256), and -1 shows eight digits beside
    // "(-1)".
    auto bits = static_cast<std::uint32_t>(value);
    return hex_number(bits, bits > 0xFF ? 4 : 2) + " (" + std::to_string(value) + ")";
}

std::string symbol_hover(const FactSymbol& symbol, std::string_view file_name, const FactSetValue* set_value,
                         std::string_view public_place) {
    std::string md = "**" + symbol.name + "**: " + std::string(kind_text(symbol.kind));
    // Externals and macros get no scope, as the kind text already says what matters for them.
    if (symbol.kind != FactSymbolKind::external && symbol.kind != FactSymbolKind::macro) {
        md += ", " + std::string(scope_text(symbol.scope));
    }
    md += "\n\n";
    // A value at the hovered line takes precedence over the final one. The final value is added
    // when it differs, so a symbol set to 1 here and 5 later shows both, and an unchanged one
    // shows a single value.
    if (set_value != nullptr) {
        md += "Value here " + value_text(set_value->value);
        if (symbol.has_value && symbol.value != set_value->value) md += ", at the end " + value_text(symbol.value);
        md += "\n\n";
    } else if (symbol.has_value && symbol.kind != FactSymbolKind::external) {
        md += "Value " + value_text(symbol.value);
        // A value with a segment name is an offset and not a final address. The segment symbol
        // itself is left out of this remark.
        if (!symbol.segment.empty() && symbol.kind != FactSymbolKind::segment) {
            md += ", relocatable: an offset in segment " + symbol.segment + " that the linker fixes";
        }
        md += "\n\n";
    } else if (symbol.kind == FactSymbolKind::external) {
        md += "Its value comes from the module that makes it PUBLIC.\n\n";
    }
    // The sources are tried in order: a definition in these facts, then the place found in another
    // module, and only when both are lacking the statement that there is none.
    if (symbol.definition.file != FACT_NONE) {
        md += "Defined in " + place_text(file_name, symbol.definition.line);
    } else if (!public_place.empty()) {
        md += "Made PUBLIC and defined in " + std::string(public_place);
    } else {
        md += "Never defined";
    }
    std::size_t uses = symbol.references.size();
    if (uses > 0) md += "; used " + std::to_string(uses) + (uses == 1 ? " time" : " times");
    md += ".\n";
    return md;
}

std::string macro_hover(std::string_view name, const FactMacro& macro, std::string_view file_name) {
    std::string md = "**" + std::string(name);
    // The first parameter follows a blank and the later ones a comma, the form in which the call
    // is written: "#PRINT TEXT,LEN".
    for (std::size_t k = 0; k < macro.parameters.size(); ++k) md += (k == 0 ? " " : ",") + macro.parameters[k];
    md += "**: macro";
    if (macro.file != FACT_NONE) {
        md += ", defined in " + place_text(file_name, macro.first_line);
        // A last line of 0 marks a definition without its end, so no line range can be shown.
        if (macro.last_line == 0) {
            md += " (never ended by ENDMAC)";
        } else {
            md += "-" + std::to_string(macro.last_line);
        }
    }
    md += "\n";
    if (!macro.head.empty()) {
        md += "\n```\n";
        for (const std::string& line : macro.head) md += line + "\n";
        md += "```\n";
    }
    return md;
}

CompletionEntry symbol_completion(const FactSymbol& symbol) {
    CompletionEntry e;
    e.label = symbol.name;
    e.kind = symbol.kind == FactSymbolKind::macro ? CompletionKind::macro : CompletionKind::symbol;
    e.detail = std::string(kind_text(symbol.kind));
    if (symbol.has_value && symbol.kind != FactSymbolKind::external && symbol.kind != FactSymbolKind::macro) {
        e.detail += " " + value_text(symbol.value);
    }
    e.insert_text = symbol.name;
    return e;
}

CompletionEntry macro_completion(std::string_view name, const FactMacro& macro) {
    CompletionEntry e;
    e.label = std::string(name);
    e.kind = CompletionKind::macro;
    e.insert_text = snippet_escaped(name);
    e.detail = "macro";
    // Tab stops count from 1 because $0 is the final cursor position in snippet syntax. For TEXT
    // and LEN, k = 0 appends " ${1:TEXT}" and k = 1 appends ",${2:LEN}". The detail gets the same
    // list unescaped, since it is shown as plain text.
    for (std::size_t k = 0; k < macro.parameters.size(); ++k) {
        e.insert_text += (k == 0 ? " ${" : ",${") + std::to_string(k + 1) + ":" +
                         snippet_escaped(macro.parameters[k]) + "}";
        e.detail += (k == 0 ? " " : ",") + macro.parameters[k];
    }
    e.snippet = !macro.parameters.empty();
    // Without parameters the entry is inserted literally, so the escaped name must be replaced by
    // the raw one or its backslashes would end up in the source.
    if (!e.snippet) e.insert_text = std::string(name);
    if (!macro.head.empty()) {
        e.documentation = "```\n";
        for (const std::string& line : macro.head) e.documentation += line + "\n";
        e.documentation += "```\n";
    }
    return e;
}

std::vector<CompletionEntry> macro_completions(const SourceFacts& facts) {
    std::vector<CompletionEntry> entries;
    for (const FactMacro& m : facts.macros) {
        // The index is checked because a macro record may carry no valid symbol; without a symbol
        // there is no name to offer, and the record is skipped.
        if (m.symbol < facts.symbols.size()) entries.push_back(macro_completion(facts.symbols[m.symbol].name, m));
    }
    return entries;
}

std::vector<CompletionEntry> fact_completions(const SourceFacts& facts) {
    std::vector<CompletionEntry> entries = macro_completions(facts);
    // One flag per symbol index, set for the macros already listed above. The bounds test here
    // must match the one in macro_completions, or a symbol could be dropped from both passes.
    std::vector<bool> by_macro(facts.symbols.size(), false);
    for (const FactMacro& m : facts.macros) {
        if (m.symbol < facts.symbols.size()) by_macro[m.symbol] = true;
    }
    for (std::size_t i = 0; i < facts.symbols.size(); ++i) {
        const FactSymbol& s = facts.symbols[i];
        // A symbol of kind macro that no macro record points to is not flagged and still gets a
        // plain entry here.
        if (by_macro[i] || s.kind == FactSymbolKind::module) continue;
        entries.push_back(symbol_completion(s));
    }
    return entries;
}

}  // namespace tms7::lsp
