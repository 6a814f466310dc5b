// The texts of a source's own names, from what a run of the assembler
// learned (facts/source_facts.h): hovers of symbols and macros, and their
// completion entries.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "facts/source_facts.h"
#include "lsp/knowledge_completion.h"

namespace tms7::lsp {

// "1234H (4660)"; a negative value as its 32 bits and its decimal value.
std::string value_text(std::int32_t value);

// The hover of `symbol`, defined in the file named `file_name` (empty when
// never defined): value in hexadecimal and decimal, kind, scope, segment and
// where it is defined. `set_value`, when given, is the value of a SET symbol
// after the line the hover is on. `public_place`, for an EXTERN name, is
// where the module making it PUBLIC defines it ("lib.zsx, line 24").
std::string symbol_hover(const FactSymbol& symbol, std::string_view file_name,
                         const FactSetValue* set_value = nullptr, std::string_view public_place = {});

// The hover of macro `name` (with its #): its parameters, where it is
// defined, and the definition's first lines in a code block.
std::string macro_hover(std::string_view name, const FactMacro& macro, std::string_view file_name);

// A symbol's entry: its name, with its kind and value beside it.
CompletionEntry symbol_completion(const FactSymbol& symbol);
// A macro's entry: `#PRINT ${1:TEXT},${2:LEN}`, or the name alone when the
// MACRO line names no parameters.
CompletionEntry macro_completion(std::string_view name, const FactMacro& macro);

// The entries of a run's macros, in the order they were defined.
std::vector<CompletionEntry> macro_completions(const SourceFacts& facts);
// The entries of every symbol (macros by their definitions, modules left
// out) of a run's facts.
std::vector<CompletionEntry> fact_completions(const SourceFacts& facts);

}  // namespace tms7::lsp
