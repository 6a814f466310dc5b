// One entry of a completion list, as the knowledge functions offer it.
#pragma once

#include <cstdint>
#include <string>

namespace tms7::lsp {

enum class CompletionKind : std::uint8_t {
    mnemonic,   // an instruction in one of its forms
    directive,
    macro,
    register_,  // A, B, ST, Rn
    port,       // Pn, and the part's names of its peripheral registers
    symbol,
};

struct CompletionEntry {
    std::string label;          // what the list shows: "ADD %n,Rd", "IOCNT0"
    CompletionKind kind = CompletionKind::symbol;
    std::string detail;         // one line beside the label
    std::string documentation;  // markdown, may be empty
    std::string insert_text;    // what replaces the word typed
    bool snippet = false;       // insert_text has ${1:...} placeholders
    std::string filter_text;    // what the typed word is matched against; empty: the label
    std::string sort_text;      // the order in the list; empty: the label
};

}  // namespace tms7::lsp
