// The directives: a summary of each in the manual's words, the operands it
// takes, and a snippet for completion.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/knowledge_completion.h"

namespace tms7::lsp {

struct DirectiveInfo {
    std::string_view name;      // "RSEG"; "=" for the short form of EQU
    std::string_view operands;  // "name[(n)]"; empty when it takes none
    std::string_view summary;   // one paragraph, markdown
    std::string_view snippet;   // "RSEG ${1:name}"; empty: the name alone
};

// Every directive, sorted by name.
std::span<const DirectiveInfo> directive_table();
// The directive named `name` (case ignored), or null.
const DirectiveInfo* find_directive(std::string_view name);

// "**RSEG** name[(n)]" and its summary, or nothing for a word that is no directive.
std::optional<std::string> directive_hover(std::string_view name);

// One entry per directive, with its operands as a snippet where it takes some.
std::vector<CompletionEntry> directive_completions();

}  // namespace tms7::lsp
