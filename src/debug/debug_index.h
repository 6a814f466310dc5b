// Look-ups over a loaded linked debug record, both ways: from an address to
// its innermost line, its call chain, its module and its nearest label
// (LOOP+2); from a file and line to its addresses (and the next line with
// code, for breakpoints); from a name to a symbol under the module scope
// rules. Built once in O(n log n); every look-up is O(log n) or better.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "debug/debug_info.h"

namespace tms7 {

// Addresses first..last (inclusive).
struct AddressSpan {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const AddressSpan&) const = default;
};

// A label and how far an address lies beyond it.
struct SymbolOffset {
    const LinkedSymbol* symbol = nullptr;
    std::uint32_t offset = 0;
};

class DebugIndex {
public:
    explicit DebugIndex(LinkedDebug debug);
    DebugIndex(const DebugIndex&) = delete;
    DebugIndex& operator=(const DebugIndex&) = delete;

    const LinkedDebug& debug() const { return debug_; }

    // ---- From an address ----
    // The innermost line whose bytes cover `address`: where ranges overlap
    // (a COMMON overlay), the one deepest in macro calls, then the shortest.
    const LinkedLine* line_at(std::uint32_t address) const;
    // The calls that expanded `line`, innermost first (empty for a plain line).
    std::vector<const DebugCall*> call_chain(const LinkedLine& line) const;
    const DebugCall* call(std::uint32_t number) const;
    // The module whose part of a segment, or whose absolute code, holds `address`.
    std::optional<std::uint32_t> module_at(std::uint32_t address) const;
    // The label at or below `address` in the same module and segment (a
    // public one before a local one at the same address); outside every
    // module's code, the nearest absolute label at or below it.
    SymbolOffset symbol_at(std::uint32_t address) const;
    // "LOOP", "LOOP+2", or "" when no label names the address.
    std::string address_name(std::uint32_t address) const;

    // ---- From a file and line ----
    // The file named `name`: its path, its name as written, or the last
    // component of either (that last one also in any letter case). False with
    // the message when there is none or several.
    bool find_file(std::string_view name, std::uint32_t& file, std::string& error) const;
    // The addresses of the line's code, including the code of macro calls on
    // it; sorted, adjacent spans joined.
    std::vector<AddressSpan> addresses_of_line(std::uint32_t file, std::uint32_t line) const;
    // The first line at or after `line` of `file` that has code: an
    // instruction, or a macro call that expands to one (data lines are
    // passed over).
    std::optional<std::uint32_t> next_line_with_code(std::uint32_t file, std::uint32_t line) const;
    // Every line of `file` that has code as above, ascending (for coverage
    // reports).
    std::vector<std::uint32_t> lines_with_code(std::uint32_t file) const;

    // ---- From a name ----
    // `name` or `MODULE.NAME`. An unqualified name is looked for in
    // `context_module` first (the module of the current address), then among
    // the publics, then among the locals of all modules, where it must be
    // one module's. Nullptr with the message (naming the candidates when
    // there are several) when it is not found or is ambiguous.
    const LinkedSymbol* find_symbol(std::string_view name, std::optional<std::uint32_t> context_module,
                                    std::string& error) const;
    // The module named `name`; false with the message when none or several.
    bool find_module(std::string_view name, std::uint32_t& module, std::string& error) const;
    // An address or value as typed: a number (0xF000, 0F000H, $F000, 61440),
    // or a name as find_symbol takes it, either followed by +N or -N.
    std::optional<std::uint32_t> resolve(std::string_view text, std::optional<std::uint32_t> context_module,
                                         std::string& error) const;

    // "MODULE.NAME" for a symbol, as the ambiguity messages show it.
    std::string qualified_name(const LinkedSymbol& symbol) const;

private:
    struct FileLineEntry {
        std::uint64_t key;  // file << 32 | line
        std::uint32_t ref;  // a line index, or CALL_REF | call number
    };
    static constexpr std::uint32_t CALL_REF = 0x80000000u;
    static constexpr std::uint32_t NO_AREA = 0xFFFFFFFFu;
    static constexpr std::uint32_t NO_SYMBOL = 0xFFFFFFFFu;
    struct Area {
        std::uint32_t module;
        std::uint32_t segment;  // LINKED_ABSOLUTE for absolute code
        std::vector<std::uint32_t> labels;  // symbol indexes by value
    };

    void index_addresses();
    void index_calls();
    void index_file_lines();
    void index_names();
    std::uint32_t area_of(std::uint32_t module, std::uint32_t segment);
    void add_span(std::vector<AddressSpan>& spans, const LinkedLine& line) const;
    std::vector<std::uint32_t> named(std::string_view name) const;  // symbol indexes, in file order
    const LinkedSymbol* choose(const std::vector<std::uint32_t>& candidates, std::string_view name,
                               std::string& error) const;

    LinkedDebug debug_;
    std::vector<std::uint32_t> line_owner_;  // by address: line index + 1, 0 for none
    std::vector<std::uint32_t> area_owner_;  // by address: area index or NO_AREA
    std::vector<Area> areas_;
    std::unordered_map<std::uint64_t, std::uint32_t> area_index_;
    std::vector<std::uint32_t> absolute_labels_;  // labels outside any area, by value
    std::vector<std::uint32_t> call_pre_;         // by call number: pre-order position
    std::vector<std::uint32_t> call_size_;        // by call number: calls in its subtree, itself included
    std::vector<std::uint32_t> expanded_lines_;   // indexes of lines with a call, by their call's pre-order
    std::vector<std::uint32_t> expanded_keys_;    // their calls' pre-order positions
    std::vector<FileLineEntry> file_lines_;       // by file, line
    std::vector<std::uint64_t> code_lines_;       // file << 32 | line of each line with code, ascending
    std::unordered_map<std::string_view, std::uint32_t> names_;  // the first symbol of each name
    std::vector<std::uint32_t> same_name_next_;                   // the next one of its name
};

}  // namespace tms7
