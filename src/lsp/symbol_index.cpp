/*
 * Builds, from the facts of one analysis, a look-up from source positions to symbols and includes,
 * and from names to symbols. The constructor sorts each symbol's places into those where the name
 * really stands in the text and inexact ones, then gathers the exact ones per file in position
 * order, which the binary searches in at and at_place depend on. IndexCache keeps one index per
 * analysis and rebuilds it when the generation differs. An index points into its analysis's texts
 * and must not be used after that analysis is replaced or destroyed.
 */
#include "lsp/symbol_index.h"

#include <algorithm>

#include "scanner/scanner.h"

namespace tms7::lsp {
namespace {

// The length is not compared: two places that start at the same spot count as one.
bool same_place(const FactPlace& a, const FactPlace& b) {
    return a.file == b.file && a.line == b.line && a.column == b.column;
}

void add_unique(std::vector<FactPlace>& places, const FactPlace& p) {
    for (const FactPlace& q : places) {
        if (same_place(p, q)) return;
    }
    places.push_back(p);
}

}  // namespace

SymbolIndex::SymbolIndex(const Analysis& analysis) : analysis_(analysis), generation_(analysis.generation) {
    const SourceFacts& f = analysis.facts;
    // Numbered as in the facts, so a FactPlace's file number can index files_ directly.
    files_.resize(f.files.size());
    for (std::size_t i = 0; i < f.files.size(); ++i) {
        File& file = files_[i];
        file.path = f.files[i].path;
        file_by_path_.emplace(file.path, static_cast<std::uint32_t>(i));
        // Null when the analysis holds no text for the file. No name can then be verified there,
        // so its places end up as inexact.
        file.text = analysis.text_of(file.path);
        if (file.text != nullptr) file.lines = LineIndex(*file.text);
    }
    places_.resize(f.symbols.size());
    for (std::uint32_t s = 0; s < f.symbols.size(); ++s) {
        const FactSymbol& symbol = f.symbols[s];
        SymbolPlaces& places = places_[s];
        by_name_[symbol.name].push_back(s);
        auto definition = [&](const FactPlace& p) {
            if (p.file == FACT_NONE) return;
            if (stands_at(p, symbol.name)) {
                add_unique(places.definitions, p);
                return;
            }
            // The name is not written at this place, so it is kept apart: an occurrence here would
            // cover other text.
            add_unique(places.inexact, p);
        };
        definition(symbol.definition);
        for (const FactPlace& p : symbol.declarations) {
            if (stands_at(p, symbol.name)) add_unique(places.declarations, p);
            else add_unique(places.inexact, p);
        }
        for (const FactReference& r : symbol.references) {
            if (r.place.file == FACT_NONE) continue;
            if (r.exact && stands_at(r.place, symbol.name)) add_unique(places.references, r.place);
            else add_unique(places.inexact, r.place);
        }
    }
    // Each place that sets a symbol's value counts as a definition too. add_unique matters because
    // the first one may already be there as symbol.definition.
    for (const FactSetValue& v : f.set_values) {
        if (v.symbol >= places_.size()) continue;
        const std::string& name = f.symbols[v.symbol].name;
        if (stands_at(v.place, name)) add_unique(places_[v.symbol].definitions, v.place);
    }
    // The order of these loops shows in the result: the stable sort below keeps it for equal
    // positions, so a symbol's definition comes before its reference at the same place.
    for (std::uint32_t s = 0; s < places_.size(); ++s) {
        const SymbolPlaces& places = places_[s];
        for (const FactPlace& p : places.definitions) add(p, s, OccurrenceRole::definition);
        for (const FactPlace& p : places.declarations) add(p, s, OccurrenceRole::declaration);
        for (const FactPlace& p : places.references) add(p, s, OccurrenceRole::reference);
    }
    for (std::uint32_t i = 0; i < f.includes.size(); ++i) {
        const FactInclude& inc = f.includes[i];
        // For an include, the item is a number in f.includes, not a symbol number, so the role has
        // to be checked before item is used.
        if (inc.name.file < files_.size() && inc.name.length > 0) add(inc.name, i, OccurrenceRole::include);
    }
    for (File& file : files_) {
        std::stable_sort(file.occurrences.begin(), file.occurrences.end(), [](const Occurrence& a, const Occurrence& b) {
            return a.line != b.line ? a.line < b.line : a.column < b.column;
        });
    }
}

void SymbolIndex::add(const FactPlace& place, std::uint32_t item, OccurrenceRole role) {
    if (place.file >= files_.size()) return;
    files_[place.file].occurrences.push_back(Occurrence{place.line, place.column, place.length, item, role});
}

// Checks that the name is literally in the text at the place. For a name of 4 bytes at column 3,
// the line needs at least 2 + 4 = 6 bytes. Column 0 is refused before 1 is subtracted, and the
// length test keeps compare from throwing on a start past the line's end.
bool SymbolIndex::stands_at(const FactPlace& place, std::string_view name) const {
    if (place.file >= files_.size() || place.column == 0 || place.length != name.size()) return false;
    std::string_view line = line_text(place.file, place.line);
    return place.column - 1 + name.size() <= line.size() && line.compare(place.column - 1, name.size(), name) == 0;
}

std::uint32_t SymbolIndex::file_of(const std::string& path) const {
    auto found = file_by_path_.find(path);
    return found == file_by_path_.end() ? FACT_NONE : found->second;
}

const std::string& SymbolIndex::path_of(std::uint32_t file) const {
    static const std::string none;
    return file < files_.size() ? files_[file].path : none;
}

std::string_view SymbolIndex::line_text(std::uint32_t file, std::uint32_t line) const {
    if (file >= files_.size() || files_[file].text == nullptr || line == 0) return {};
    return files_[file].lines.line(*files_[file].text, line - 1);
}

// Takes a 1-based line and a 0-based byte. A name at column 5 with length 3 covers bytes 4 to 6;
// byte 7, just behind it, still finds the name unless another occurrence covers that byte.
const Occurrence* SymbolIndex::at(std::uint32_t file, std::uint32_t line, std::uint32_t byte) const {
    if (file >= files_.size()) return nullptr;
    const std::vector<Occurrence>& all = files_[file].occurrences;
    auto it = std::lower_bound(all.begin(), all.end(), line, [](const Occurrence& o, std::uint32_t l) { return o.line < l; });
    const Occurrence* touching = nullptr;
    for (; it != all.end() && it->line == line; ++it) {
        std::uint32_t start = it->column - 1;
        if (byte >= start && byte < start + it->length) return &*it;
        if (byte == start + it->length && touching == nullptr) touching = &*it;
    }
    return touching;
}

const std::vector<Occurrence>& SymbolIndex::in_file(std::uint32_t file) const {
    static const std::vector<Occurrence> none;
    return file < files_.size() ? files_[file].occurrences : none;
}

std::vector<const Occurrence*> SymbolIndex::at_place(const FactPlace& place) const {
    std::vector<const Occurrence*> out;
    if (place.file >= files_.size()) return out;
    const std::vector<Occurrence>& all = files_[place.file].occurrences;
    auto it = std::lower_bound(all.begin(), all.end(), place, [](const Occurrence& o, const FactPlace& p) {
        return o.line != p.line ? o.line < p.line : o.column < p.column;
    });
    for (; it != all.end() && it->line == place.line && it->column == place.column; ++it) {
        // Several symbols can share one place, and all are returned. Includes are left out because
        // their item is no symbol number.
        if (it->role != OccurrenceRole::include) out.push_back(&*it);
    }
    return out;
}

const std::vector<std::uint32_t>& SymbolIndex::named(std::string_view name) const {
    // Lives for the whole program, so a reference to it can be returned for an unknown name.
    static const std::vector<std::uint32_t> none;
    auto found = by_name_.find(name);
    return found == by_name_.end() ? none : found->second;
}

std::uint32_t SymbolIndex::module_at(std::uint32_t file, std::uint32_t line) const {
    const SourceFacts& f = analysis_.facts;
    std::uint32_t best = FACT_NONE;
    for (std::uint32_t m = 0; m < f.modules.size(); ++m) {
        const FactModule& mod = f.modules[m];
        // A last_line of 0 means the module has no recorded end and runs on. If several modules
        // match, the last in the list wins.
        if (mod.file == file && mod.first_line <= line && (mod.last_line == 0 || line <= mod.last_line)) best = m;
    }
    return best;
}

const SymbolIndex& IndexCache::of(const Analysis& analysis) {
    auto found = entries_.find(&analysis);
    // The address alone is not enough, since a reanalysis stores its result in the same object; a
    // differing generation forces a rebuild. The reference returned holds until then or until the
    // entry is forgotten.
    if (found != entries_.end() && found->second->generation() == analysis.generation) return *found->second;
    auto& slot = entries_[&analysis];
    slot = std::make_unique<SymbolIndex>(analysis);
    return *slot;
}

}  // namespace tms7::lsp
