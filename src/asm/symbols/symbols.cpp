#include "symbols/symbols.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "assembler.h"

namespace tms7 {

static_assert((SYMBOL_SLOTS & (SYMBOL_SLOTS - 1)) == 0, "the probe step wraps with a mask");

int symbol_hash(const std::uint8_t* name, int length) {
    if (length <= 0) return ((0 - 4640) % SYMBOL_SLOTS + SYMBOL_SLOTS) % SYMBOL_SLOTS;
    int first = name[0];
    int middle = name[(length + 1) / 2 - 1];
    int last = name[length - 1];
    int h = (15 * first + 100 * middle + 30 * last - 4640) % SYMBOL_SLOTS;
    return h < 0 ? h + SYMBOL_SLOTS : h;
}

std::uint8_t pool_char(const Assembler& as, int index) {
    return (*as.symbols.name_pool_blocks[index / NAME_POOL_BLOCK])[index % NAME_POOL_BLOCK];
}

SymbolEntry& symbol_at(Assembler& as, int slot) { return *as.symbols.symbol_table[slot]; }

std::string symbol_name(const Assembler& as, const SymbolEntry& entry) {
    std::string name;
    name.reserve(entry.name_length);
    for (int i = 0; i < entry.name_length; ++i) {
        name += static_cast<char>(pool_char(as, entry.name_start + i));
    }
    return name;
}

namespace {

// The name pool's block that holds `index`, made when it is not there yet.
std::uint8_t* pool_block(SymbolState& s, int index) {
    std::size_t block = static_cast<std::size_t>(index / NAME_POOL_BLOCK);
    while (s.name_pool_blocks.size() <= block) s.name_pool_blocks.emplace_back();
    if (!s.name_pool_blocks[block]) {
        s.name_pool_blocks[block] = std::make_unique<std::array<std::uint8_t, NAME_POOL_BLOCK>>();
    }
    return s.name_pool_blocks[block]->data();
}

void set_pool_char(SymbolState& s, int index, std::uint8_t c) { pool_block(s, index)[index % NAME_POOL_BLOCK] = c; }

// Stores `length` characters at `index` of the name pool, a block at a time.
void store_name(SymbolState& s, int index, const std::uint8_t* name, int length) {
    int i = 0;
    while (i < length) {
        int at = index + i;
        int offset = at % NAME_POOL_BLOCK;
        int count = std::min(length - i, NAME_POOL_BLOCK - offset);
        std::copy(name + i, name + i + count, pool_block(s, at) + offset);
        i += count;
    }
}

bool name_equals(const Assembler& as, const SymbolEntry& e, const std::uint8_t* name, int length) {
    if (e.name_length != length) return false;
    auto start = static_cast<unsigned>(e.name_start);
    unsigned offset = start % NAME_POOL_BLOCK;
    if (offset + static_cast<unsigned>(length) <= NAME_POOL_BLOCK) {
        // Within one block: compared in place.
        const std::uint8_t* pooled = as.symbols.name_pool_blocks[start / NAME_POOL_BLOCK]->data() + offset;
        for (int i = 0; i < length; ++i) {
            if (pooled[i] != name[i]) return false;
        }
        return true;
    }
    for (int i = 0; i < length; ++i) {
        if (pool_char(as, e.name_start + i) != name[i]) return false;
    }
    return true;
}

// The name's first eight characters in one word (the first least
// significant), zeros after its end; eight bytes must be readable at `name`.
// The scanner stores a name's characters in one piece, so the word is read
// at once.
std::uint64_t name_head(const std::uint8_t* name, int length) {
    std::uint64_t word;
    std::memcpy(&word, name, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if (length < 8) word &= length <= 0 ? 0 : ~0ull >> (64 - 8 * length);
    return word;
}

// A name of up to eight characters is hashed from its head in one step; a
// longer one character by character (FNV-1a) over its head's hash.
std::uint32_t full_hash(const std::uint8_t* name, int length, std::uint64_t head) {
    std::uint64_t h = (head ^ static_cast<std::uint64_t>(length)) * 0x9E3779B97F4A7C15ull;
    auto hash = static_cast<std::uint32_t>(h >> 32);
    for (int i = 8; i < length; ++i) hash = (hash ^ name[i]) * 16777619u;
    return hash;
}

// The slot the side index knows for `name`, or -1 when the name has none.
int indexed_slot(const Assembler& as, const std::uint8_t* name, int length, std::uint32_t hash,
                 std::uint64_t head) {
    const SymbolState& s = as.symbols;
    for (std::uint32_t i = hash & (NAME_INDEX_SIZE - 1);; i = (i + 1) & (NAME_INDEX_SIZE - 1)) {
        const NameIndexEntry& e = s.name_index[i];
        if (e.slot < 0) return -1;
        if (e.hash == hash && e.head == head && e.length == length) {
            if (length <= 8) return e.slot;  // the head is the whole name
            const auto& entry = s.symbol_table[static_cast<std::size_t>(e.slot)];
            if (entry && name_equals(as, *entry, name, length)) return e.slot;
        }
    }
}

void index_slot(SymbolState& s, std::uint32_t hash, std::uint64_t head, int length, int slot) {
    std::uint32_t i = hash & (NAME_INDEX_SIZE - 1);
    while (s.name_index[i].slot >= 0) i = (i + 1) & (NAME_INDEX_SIZE - 1);
    s.name_index[i] = NameIndexEntry{hash, static_cast<std::int16_t>(slot), static_cast<std::uint16_t>(length), head};
    s.name_index_count += 1;
    s.name_index_used.push_back(static_cast<std::uint16_t>(i));
}

// Indexes every occupied slot afresh, dropping entries of emptied slots.
void rebuild_name_index(Assembler& as) {
    SymbolState& s = as.symbols;
    for (std::uint16_t i : s.name_index_used) s.name_index[i] = NameIndexEntry{};
    s.name_index_used.clear();
    s.name_index_count = 0;
    std::vector<std::uint8_t> name;
    for (int slot = 0; slot < SYMBOL_SLOTS; ++slot) {
        const auto& entry = s.symbol_table[static_cast<std::size_t>(slot)];
        if (!entry) continue;
        name.assign(static_cast<std::size_t>(entry->name_length < 8 ? 8 : entry->name_length), 0);
        for (int i = 0; i < entry->name_length; ++i) name[i] = pool_char(as, entry->name_start + i);
        std::uint64_t head = name_head(name.data(), entry->name_length);
        index_slot(s, full_hash(name.data(), entry->name_length, head), head, entry->name_length, slot);
    }
}

// The slot holding `name`, or the first empty slot of its probe sequence.
int probe(const Assembler& as, const std::uint8_t* name, int length) {
    int h = symbol_hash(name, length);
    int k = 1;
    for (int visited = 0; visited < SYMBOL_SLOTS; ++visited) {
        const auto& entry = as.symbols.symbol_table[h];
        if (!entry || name_equals(as, *entry, name, length)) return h;
        h = (h + k) & (SYMBOL_SLOTS - 1);  // h and k are not negative: the same as % SYMBOL_SLOTS
        k += 1;
    }
    return -1;
}

// The first empty slot of the probe sequence of `name`, or -1: the same slot
// as probe's for a name that no slot holds.
int probe_empty(const Assembler& as, const std::uint8_t* name, int length) {
    int h = symbol_hash(name, length);
    int k = 1;
    for (int visited = 0; visited < SYMBOL_SLOTS; ++visited) {
        if (!as.symbols.symbol_table[static_cast<std::size_t>(h)]) return h;
        h = (h + k) & (SYMBOL_SLOTS - 1);
        k += 1;
    }
    return -1;
}

}  // namespace

int enter_symbol(Assembler& as) {
    SymbolState& s = as.symbols;
    const std::uint8_t* name = &as.token.token_text[1];
    int length = as.token.token_length;
    std::uint64_t head = name_head(name, length);
    std::uint32_t hash = full_hash(name, length, head);
    int known = indexed_slot(as, name, length, hash, head);
    if (known >= 0) return known;
    // Not in the table (every occupied slot is in the side index): the probe
    // sequence ends at its first empty slot.
    int slot = probe_empty(as, name, length);
    if (slot < 0 || s.symbol_count >= SYMBOL_SLOTS) {
        throw FatalError("Symbol table full: more than 4096 symbols in one module (line " +
                         std::to_string(as.pass().line_number) + ")");
    }
    if (s.name_pool_fill + length > NAME_POOL_LIMIT) {
        throw FatalError("Symbol table full: more than 32768 characters of symbol names in one module (line " +
                         std::to_string(as.pass().line_number) + ")");
    }
    std::unique_ptr<SymbolEntry> entry;
    if (s.spare_entries.empty()) {
        entry = std::make_unique<SymbolEntry>();
    } else {
        entry = std::move(s.spare_entries.back());
        s.spare_entries.pop_back();
    }
    store_name(s, s.name_pool_fill, name, length);
    entry->name_start = s.name_pool_fill;
    entry->name_length = length;
    s.name_pool_fill += length;
    s.symbol_table[slot] = std::move(entry);
    s.symbol_count += 1;
    if (s.name_index_count >= NAME_INDEX_SIZE * 3 / 4) rebuild_name_index(as);
    index_slot(s, hash, head, length, slot);
    return slot;
}

void reset_symbols_for_module(Assembler& as) {
    SymbolState& s = as.symbols;
    std::vector<std::unique_ptr<SymbolEntry>> survivors;
    for (auto& slot : s.symbol_table) {
        if (!slot) continue;
        if (slot->attributes & (ATTR_DEFINE | ATTR_MACRO)) {
            slot->attributes &= static_cast<std::uint16_t>(~ATTR_PUBLIC);
            survivors.push_back(std::move(slot));
        } else {
            std::vector<std::int32_t> references = std::move(slot->references);
            references.clear();
            *slot = SymbolEntry{};
            slot->references = std::move(references);
            s.spare_entries.push_back(std::move(slot));
        }
    }
    s.symbol_count = 0;
    // Pack the survivors' names towards the base, in ascending pool order.
    std::vector<SymbolEntry*> by_start;
    for (auto& e : survivors) by_start.push_back(e.get());
    std::stable_sort(by_start.begin(), by_start.end(),
                     [](const SymbolEntry* a, const SymbolEntry* b) { return a->name_start < b->name_start; });
    for (SymbolEntry* e : by_start) {
        if (e->name_start + e->name_length > s.name_pool_base) {
            int old_start = e->name_start;
            for (int i = 0; i < e->name_length; ++i) {
                set_pool_char(s, s.name_pool_base + i, pool_char(as, old_start + i));
            }
            e->name_start = s.name_pool_base;
            s.name_pool_base += e->name_length;
        }
    }
    s.name_pool_fill = s.name_pool_base;
    // Insert the survivors again, in their old slot order, so each is found.
    for (auto& e : survivors) {
        std::vector<std::uint8_t> name(e->name_length);
        for (int i = 0; i < e->name_length; ++i) name[i] = pool_char(as, e->name_start + i);
        int slot = probe(as, name.data(), e->name_length);
        s.symbol_table[slot] = std::move(e);
        s.symbol_count += 1;
    }
    rebuild_name_index(as);
}

void rebuild_symbol_index(Assembler& as) { rebuild_name_index(as); }

}  // namespace tms7
