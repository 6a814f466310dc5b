// The symbol table: a 4096-slot open-addressing hash of entries whose names
// live in a pool of 1024-character blocks.
#pragma once

#include <cstdint>
#include <string>

#include "symbols/symbol_entry.h"

namespace tms7 {

struct Assembler;

// Finds or creates the entry for the current token's text; returns its slot.
int enter_symbol(Assembler& as);
SymbolEntry& symbol_at(Assembler& as, int slot);
std::uint8_t pool_char(const Assembler& as, int index);
std::string symbol_name(const Assembler& as, const SymbolEntry& entry);
int symbol_hash(const std::uint8_t* name, int length);
void reset_symbols_for_module(Assembler& as);
// Indexes the occupied slots afresh: after slots were emptied outside the
// symbol table's own operations.
void rebuild_symbol_index(Assembler& as);

}  // namespace tms7
