// Navigation over the analyses of a workspace: the name at a position, the
// symbol it stands for in every analysis that shares its text or links
// with it (PUBLIC and EXTERN by name), its definitions, declarations and
// uses, and the plan of a rename with the reasons to refuse one. Pure
// functions over SymbolIndex; navigation_handlers.cpp speaks the protocol.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/symbol_index.h"

namespace tms7::lsp {

// A place in a file by its absolute path; `column` 1-based in bytes.
struct NavPlace {
    std::string path;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::uint32_t length = 0;
    auto operator<=>(const NavPlace&) const = default;
};

// A symbol of one analysis.
struct NavNode {
    const SymbolIndex* index = nullptr;
    std::uint32_t symbol = FACT_NONE;
    const FactSymbol& fact() const { return index->facts().symbols[symbol]; }
    bool operator==(const NavNode& o) const { return index == o.index && symbol == o.symbol; }
};

// What a position names: a symbol, or the file of an include line.
struct NavTarget {
    NavNode node;                         // symbol FACT_NONE for an include
    std::uint32_t include = FACT_NONE;    // index into facts.includes
    NavPlace place;                       // the name as it stands
};

// The name at byte `byte` (0-based) of line `line` (1-based) of `path`. A
// name on a line the facts have no place for (a branch not assembled) is
// looked up by its text in the line's module.
std::optional<NavTarget> target_at(const SymbolIndex& index, const std::string& path, std::uint32_t line,
                                   std::uint32_t byte);

// The symbol in every analysis given: those sharing a place of its text
// (an include file read by several sources), and for PUBLIC, EXTERN and
// segment names those of the same name in every module. The start first.
std::vector<NavNode> symbol_group(IndexCache& cache, const std::vector<const Analysis*>& analyses, NavNode start);

struct GroupPlaces {
    std::vector<NavPlace> definitions, declarations, references;  // each sorted, without duplicates
    std::vector<NavPlace> inexact;  // uses built by macro expansions, placed at the call
};
GroupPlaces places_of(const std::vector<NavNode>& group);

// Where `definition` and `declaration` go from a symbol: its own
// definitions, else those of its group (an EXTERN's PUBLIC); its own
// PUBLIC or EXTERN declarations, else the group's, else the definitions.
std::vector<NavPlace> definitions_of(const std::vector<NavNode>& group);
std::vector<NavPlace> declarations_of(const std::vector<NavNode>& group);

// Why `new_name` cannot replace the name of `symbol` in the dialect; empty
// when it can: a macro's name is # and name characters, another name a
// letter or _ and then letters, digits and _; no keyword, register or ST.
std::string name_refusal(const FactSymbol& symbol, std::string_view new_name);

struct RenamePlan {
    std::map<std::string, std::vector<NavPlace>> edits;  // by path, in order
    std::vector<const Analysis*> analyses;               // those whose sources change
    std::string refusal;                                  // empty when the rename can be done
};

// The edits renaming `start` (and its group) to `new_name`, or why not.
// `editable` says whether a file may be changed (inside the workspace).
RenamePlan plan_rename(IndexCache& cache, const std::vector<const Analysis*>& analyses, NavNode start,
                       std::string_view new_name, const std::function<bool(const std::string&)>& editable);

// `text` with the places (of one file) replaced by `new_name`.
std::string apply_edits(std::string_view text, const std::vector<NavPlace>& places, std::string_view new_name);

// The display name of a place for messages: "lib.zsx:32".
std::string place_text(const NavPlace& place);

}  // namespace tms7::lsp
