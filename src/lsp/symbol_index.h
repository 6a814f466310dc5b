// The names of one analysis by place: every definition, declaration and use
// its facts record, checked against the text assembled, indexed by file and
// line so that the name at a position is found in logarithmic time. Built
// once per analysis (the navigation handlers keep one per generation).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/analysis.h"
#include "lsp/documents.h"

namespace tms7::lsp {

enum class OccurrenceRole : std::uint8_t { definition, declaration, reference, include };

// A name standing in a file: `column` 1-based in bytes, as the facts count.
struct Occurrence {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::uint32_t length = 0;
    std::uint32_t item = 0;  // a symbol's index in facts.symbols; for an include, in facts.includes
    OccurrenceRole role = OccurrenceRole::reference;
};

// The places of one symbol whose text is the symbol's name. A place that is
// not (a use built by an expansion, placed at the macro call) is inexact.
struct SymbolPlaces {
    std::vector<FactPlace> definitions;   // the first one is where navigation goes
    std::vector<FactPlace> declarations;  // PUBLIC and EXTERN operands
    std::vector<FactPlace> references;
    std::vector<FactPlace> inexact;       // uses (and definitions) that are not the name's own text
};

class SymbolIndex {
public:
    explicit SymbolIndex(const Analysis& analysis);
    SymbolIndex(const SymbolIndex&) = delete;
    SymbolIndex& operator=(const SymbolIndex&) = delete;

    const Analysis& analysis() const { return analysis_; }
    const SourceFacts& facts() const { return analysis_.facts; }
    // The analysis' generation when the index was built: the session
    // replaces an analysis in place, so the analysis' own may be newer.
    std::uint64_t generation() const { return generation_; }

    // The facts' index of the file at `path`, FACT_NONE when the analysis read none.
    std::uint32_t file_of(const std::string& path) const;
    // The absolute path of a facts file (empty for FACT_NONE or a file never read).
    const std::string& path_of(std::uint32_t file) const;
    // Line `line` (1-based) of a facts file, without its line end.
    std::string_view line_text(std::uint32_t file, std::uint32_t line) const;

    // The occurrence covering byte `byte` (0-based) of line `line` (1-based),
    // or ending just before it; null when none.
    const Occurrence* at(std::uint32_t file, std::uint32_t line, std::uint32_t byte) const;
    // Every occurrence of a file, in line and column order.
    const std::vector<Occurrence>& in_file(std::uint32_t file) const;
    // The occurrences standing exactly at a place (one per symbol found there).
    std::vector<const Occurrence*> at_place(const FactPlace& place) const;

    const SymbolPlaces& places(std::uint32_t symbol) const { return places_[symbol]; }
    // The symbols of this exact name (every module).
    const std::vector<std::uint32_t>& named(std::string_view name) const;
    // The module a line of a file belongs to, FACT_NONE when none starts before it.
    std::uint32_t module_at(std::uint32_t file, std::uint32_t line) const;
    // The module of a symbol's definition (DEFINE names outlive their module).
    std::uint32_t module_of(std::uint32_t symbol) const { return analysis_.facts.symbols[symbol].module; }

private:
    struct File {
        std::string path;
        const std::string* text = nullptr;
        LineIndex lines;
        std::vector<Occurrence> occurrences;
    };
    bool stands_at(const FactPlace& place, std::string_view name) const;
    void add(const FactPlace& place, std::uint32_t item, OccurrenceRole role);

    const Analysis& analysis_;
    std::uint64_t generation_ = 0;
    std::vector<File> files_;
    std::vector<SymbolPlaces> places_;
    std::map<std::string, std::vector<std::uint32_t>, std::less<>> by_name_;
    std::map<std::string, std::uint32_t, std::less<>> file_by_path_;
};

// One index per analysis, rebuilt when the analysis' generation changes.
class IndexCache {
public:
    const SymbolIndex& of(const Analysis& analysis);
    // The analysis is gone: its index with it.
    void forget(const Analysis& analysis) { entries_.erase(&analysis); }

private:
    std::map<const Analysis*, std::unique_ptr<SymbolIndex>> entries_;
};

}  // namespace tms7::lsp
