// The disassembler's names from a tms7link debug file: its labels, taken on
// the terms of a symbols file.
#include "debug/debug_format.h"
#include "dis/names.h"

namespace tms7 {

bool is_linked_debug_text(std::string_view text) {
    if (!text.starts_with(LINKED_DEBUG_FORMAT)) return false;
    std::string_view rest = text.substr(LINKED_DEBUG_FORMAT.size());
    return rest.empty() || rest[0] == '\t' || rest[0] == '\r' || rest[0] == '\n';
}

bool read_debug_symbols(std::string_view text, std::string_view name, std::vector<UserSymbol>& symbols,
                        std::vector<std::string>& warnings, std::string& error) {
    LinkedDebug debug;
    if (!parse_linked_debug(text, name, debug, error)) return false;
    // The line of each symbol record, in the order the reader keeps them.
    std::vector<std::size_t> record_line;
    record_line.reserve(debug.symbols.size());
    std::size_t line_number = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        ++line_number;
        if (text.substr(pos, end - pos).starts_with("symbol\t")) record_line.push_back(line_number);
        pos = end + 1;
    }
    SymbolCollector collector(warnings);
    for (DebugScope scope : {DebugScope::public_, DebugScope::local}) {
        for (std::size_t i = 0; i < debug.symbols.size(); ++i) {
            const LinkedSymbol& s = debug.symbols[i];
            if (s.scope != scope || s.kind != DebugSymbolKind::label || s.segment == LINKED_NO_VALUE) continue;
            if (s.value > 0xFFFF) continue;
            collector.add(s.name, s.value, i < record_line.size() ? record_line[i] : 0);
        }
    }
    symbols = std::move(collector.symbols);
    return true;
}

}  // namespace tms7
