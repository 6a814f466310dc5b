// What the language server knows of the language itself, apart from any
// source: the instructions and their forms, the directives, the registers,
// the structure of a line, and the texts shown for symbols and macros. Pure
// functions that answer plain structs and markdown text; the protocol
// handlers turn them into messages.
#pragma once

#include <cstdint>
#include <string>

#include "lsp/knowledge_directives.h"
#include "lsp/knowledge_instructions.h"
#include "lsp/knowledge_lines.h"
#include "lsp/knowledge_registers.h"
#include "lsp/knowledge_symbols.h"
