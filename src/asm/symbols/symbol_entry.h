// Symbol entries, their kinds and attribute bits, and the symbol table state.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace tms7 {

enum SymbolKind : std::uint8_t { absolute = 0, relocatable = 1, external = 2, segment = 3 };

inline constexpr std::uint16_t ATTR_INDEX = 0x00FF;
inline constexpr std::uint16_t ATTR_DEFINE = 0x0100;
inline constexpr std::uint16_t ATTR_PUBLIC = 0x0200;
inline constexpr std::uint16_t ATTR_DEFINED = 0x0400;
inline constexpr std::uint16_t ATTR_FIXED = 0x0800;
inline constexpr std::uint16_t ATTR_SEGMENT_TYPE = 0x3000;
inline constexpr std::uint16_t ATTR_MACRO = 0x4000;

struct SymbolEntry {
    int name_length = 0;
    int name_start = 0;                 // index into the name pool
    std::vector<std::int32_t> references;  // lines that use the symbol, ascending
    // The symbol table listing's text of the first reference_text_count
    // references, in whole lines of seven (see list_symbol_table): references
    // are only appended, so a later table formats only the newer ones.
    std::string reference_text;
    std::uint32_t reference_text_count = 0;
    std::int32_t line = 0;              // line of definition or declaration
    // The statement that last defined the symbol (see DriverState::statement_serial):
    // tells definitions on earlier lines of one macro expansion, which share a
    // line number, from forward references.
    std::uint64_t defined_serial = 0;
    std::uint8_t kind = absolute;
    std::uint16_t attributes = 0;
    std::uint32_t value = 0;
    std::uint32_t macro_end = 0;
    // Where the symbol was defined, for --debug-info: the run's file number
    // (0xFFFFFFFF: not noted), line and column, the kind of definition (a
    // DebugSymbolKind) and the statement that made it, which orders symbols.
    std::uint32_t debug_file = 0xFFFFFFFFu;
    std::uint32_t debug_line = 0;
    std::uint32_t debug_column = 0;
    std::uint8_t debug_kind = 0;
    std::uint64_t debug_order = 0;
    // The symbol's entry in the run's source facts (0xFFFFFFFF: none yet).
    std::uint32_t facts_symbol = 0xFFFFFFFFu;
};

inline constexpr int SYMBOL_SLOTS = 4096;
inline constexpr int NAME_POOL_BLOCK = 1024;
inline constexpr int NAME_POOL_LIMIT = 32768;

// A side index from a name's full hash to its slot, so that a lookup does not
// walk the slots' probe chains (whose placement is fixed and which the short
// slot hash makes long). Entries whose slot no longer holds their name are
// passed over; the index is rebuilt from the slots when it gets full, and
// whenever a slot is emptied.
inline constexpr int NAME_INDEX_SIZE = 2 * SYMBOL_SLOTS;  // a power of two

// An entry also keeps the name's length and first eight characters (zeros
// after a shorter name's end): a name of up to eight characters is told by
// the entry alone, without a look at the slot's entry or the name pool.
struct NameIndexEntry {
    std::uint32_t hash = 0;
    std::int16_t slot = -1;  // -1: unused
    std::uint16_t length = 0;
    std::uint64_t head = 0;
};

struct SymbolState {
    std::array<std::unique_ptr<SymbolEntry>, SYMBOL_SLOTS> symbol_table;
    std::array<NameIndexEntry, NAME_INDEX_SIZE> name_index{};
    int name_index_count = 0;
    // The places of the index's used entries, so that a rebuild clears only those.
    std::vector<std::uint16_t> name_index_used;
    std::vector<std::unique_ptr<std::array<std::uint8_t, NAME_POOL_BLOCK>>> name_pool_blocks;
    int name_pool_fill = 0;
    int name_pool_base = 0;
    int symbol_count = 0;  // occupied slots
    // Entries of ended modules, kept for the next module's symbols so that
    // a module's symbols cost no allocation (their lists keep their room).
    std::vector<std::unique_ptr<SymbolEntry>> spare_entries;
    // The default module name: an entry that no lookup finds.
    std::unique_ptr<SymbolEntry> default_module_symbol;
};

}  // namespace tms7
