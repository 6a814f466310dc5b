/*
 * Finds what a name in a source line stands for, where it is defined, declared and used, and plans
 * its renaming across several analyses. target_at turns a file position into a node, which is an
 * index and a symbol number in it; symbol_group widens the node to the nodes that are the same
 * name in other modules and indexes, with the starting node first. places_of, definitions_of and
 * declarations_of turn such a group into places. plan_rename runs the same path, then looks for
 * reasons to refuse before it hands out edits, and uses apply_edits to try them on single lines.
 * File numbers and symbol numbers hold for one index only, so places are compared between indexes
 * by path.
 */
#include "lsp/navigation.h"

#include <algorithm>
#include <deque>
#include <set>

#include "keywords/keywords.h"
#include "lsp/knowledge_registers.h"
#include "lsp/lexical.h"
#include "scanner/scanner.h"

namespace tms7::lsp {
namespace {

// Names linked by name across modules: PUBLIC and EXTERN names, and segments
// (the linker joins segments of one name).
bool linked_by_name(const FactSymbol& s) {
    // A local name that is neither external nor a segment stays within its module, so two modules
    // can each have one without the two being the same symbol.
    return s.scope != FactScope::local || s.kind == FactSymbolKind::external || s.kind == FactSymbolKind::segment;
}

// Segments link only with segments: a PUBLIC name spelled like a segment is a different thing,
// although linked_by_name holds for both. The segment case must therefore be decided before the
// general one.
bool links_with(const FactSymbol& a, const FactSymbol& b) {
    if (a.name != b.name) return false;
    bool a_segment = a.kind == FactSymbolKind::segment, b_segment = b.kind == FactSymbolKind::segment;
    if (a_segment || b_segment) return a_segment && b_segment;
    return linked_by_name(a) && linked_by_name(b);
}

// Replaces the index's own file number by its path, so that places from different indexes can be
// sorted together and duplicates found.
NavPlace nav_place(const SymbolIndex& index, const FactPlace& p) {
    return NavPlace{index.path_of(p.file), p.line, p.column, p.length};
}

// std::unique drops only neighbours, so the sort must come first. plan_rename also relies on the
// sorted result for its binary search.
void sort_unique(std::vector<NavPlace>& v) {
    std::sort(v.begin(), v.end());
    v.erase(std::unique(v.begin(), v.end()), v.end());
}

std::string base_name(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The size test comes first because the loop indexes both words by the length of a. The casts keep
// bytes above 127 from being passed on as negative values.
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_upper(static_cast<std::uint8_t>(a[i])) != ascii_upper(static_cast<std::uint8_t>(b[i]))) return false;
    }
    return true;
}

// Table names are fixed fields of 6 characters padded with blanks and need not end in a NUL, hence
// the explicit length. The padding is cut before comparing, so "mov" matches a field holding "MOV"
// and three blanks; a word of 7 characters cannot match and is turned away at once.
bool is_keyword(std::string_view word) {
    if (word.empty() || word.size() > 6) return false;
    for (const Keyword& k : keyword_table) {
        std::string_view name(k.keyword_name, 6);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
        if (equal_ignoring_case(name, word)) return true;
    }
    return false;
}

// The token roles that can hold a symbol's name. Mnemonics, registers, strings and comments are
// left out, so the same letters there are not taken for a use.
bool is_name_role(TokenRole role) {
    return role == TokenRole::label || role == TokenRole::name || role == TokenRole::macro_call ||
           role == TokenRole::macro_definition;
}

}  // namespace

std::string place_text(const NavPlace& place) { return base_name(place.path) + ":" + std::to_string(place.line); }

// Asks the index for a recorded occurrence first and falls back to lexing the line. Returns
// nothing for a file the index does not hold, an empty line, or a position on no known name.
std::optional<NavTarget> target_at(const SymbolIndex& index, const std::string& path, std::uint32_t line,
                                   std::uint32_t byte) {
    std::uint32_t file = index.file_of(path);
    if (file == FACT_NONE) return std::nullopt;
    if (const Occurrence* o = index.at(file, line, byte)) {
        NavTarget t;
        t.node.index = &index;
        t.place = NavPlace{path, o->line, o->column, o->length};
        // An item number counts includes or symbols depending on the role, so just one of the two
        // fields is set.
        if (o->role == OccurrenceRole::include) t.include = o->item;
        else t.node.symbol = o->item;
        return t;
    }
    // A line without places: a branch not assembled, or a name the facts placed elsewhere.
    std::string_view text = index.line_text(file, line);
    if (text.empty()) return std::nullopt;
    Lexer lexer;
    LexLine lexed = lexer.line(text);
    for (const LexToken& token : lexed.tokens) {
        // The end is inclusive, so a cursor just behind the name still hits it: a token at column
        // 4 of length 3 takes bytes 4 to 7.
        if (!is_name_role(token.role) || byte < token.column || byte > token.column + token.length) continue;
        std::string_view name = text.substr(token.column, token.length);
        const std::vector<std::uint32_t>& candidates = index.named(name);
        if (candidates.empty()) return std::nullopt;
        // With no recorded occurrence the symbol is chosen by name. The first candidate that
        // belongs to the line's module, or is a define or macro, wins; if there is none, the first
        // candidate of all stands in.
        std::uint32_t module = index.module_at(file, line);
        std::uint32_t chosen = candidates.front();
        for (std::uint32_t s : candidates) {
            const FactSymbol& f = index.facts().symbols[s];
            if (f.module == module || f.kind == FactSymbolKind::define || f.kind == FactSymbolKind::macro) {
                chosen = s;
                break;
            }
        }
        NavTarget t;
        t.node = NavNode{&index, chosen};
        // Token columns count from 0 and places from 1, hence the + 1.
        t.place = NavPlace{path, line, token.column + 1, token.length};
        return t;
    }
    return std::nullopt;
}

// A breadth-first walk over two kinds of link: names the linker joins, and symbols of the same
// name recorded at the same place of the same file. A found node is followed in turn, so a group
// can reach modules that the start does not touch directly.
std::vector<NavNode> symbol_group(IndexCache& cache, const std::vector<const Analysis*>& analyses, NavNode start) {
    std::vector<const SymbolIndex*> indexes;
    for (const Analysis* a : analyses) {
        const SymbolIndex* ix = &cache.of(*a);
        if (std::find(indexes.begin(), indexes.end(), ix) == indexes.end()) indexes.push_back(ix);
    }
    // The start's index may not be among the analyses given; without this its own module's fellows
    // would not be searched.
    if (std::find(indexes.begin(), indexes.end(), start.index) == indexes.end()) indexes.push_back(start.index);
    std::vector<NavNode> group;
    std::set<std::pair<const SymbolIndex*, std::uint32_t>> seen;
    std::deque<NavNode> queue;
    // Marking a node as seen when it is queued, not when it is taken out, keeps it from entering
    // the group twice and makes the walk end when links run in circles.
    auto visit = [&](NavNode n) {
        if (seen.emplace(n.index, n.symbol).second) {
            group.push_back(n);
            queue.push_back(n);
        }
    };
    visit(start);
    while (!queue.empty()) {
        NavNode n = queue.front();
        queue.pop_front();
        const FactSymbol& s = n.fact();
        if (linked_by_name(s)) {
            for (const SymbolIndex* ix : indexes) {
                for (std::uint32_t other : ix->named(s.name)) {
                    if (links_with(s, ix->facts().symbols[other])) visit(NavNode{ix, other});
                }
            }
        }
        // The same text read by other analyses (or twice by this one) is the same name.
        const SymbolPlaces& places = n.index->places(n.symbol);
        for (const auto* list : {&places.definitions, &places.declarations, &places.references}) {
            for (const FactPlace& p : *list) {
                const std::string& path = n.index->path_of(p.file);
                for (const SymbolIndex* ix : indexes) {
                    // The file number is valid only in n's own index; for another index it is
                    // looked up again by path, and an index without that file is passed over.
                    std::uint32_t file = ix == n.index ? p.file : ix->file_of(path);
                    if (file == FACT_NONE) continue;
                    for (const Occurrence* o : ix->at_place(FactPlace{file, p.line, p.column, p.length})) {
                        // Different symbols can be recorded at one place, so the name must agree
                        // as well.
                        if (ix->facts().symbols[o->item].name == s.name) visit(NavNode{ix, o->item});
                    }
                }
            }
        }
    }
    return group;
}

// Merges the places of all nodes. Several analyses reading one file report the same place, which
// the sorting reduces to one.
GroupPlaces places_of(const std::vector<NavNode>& group) {
    GroupPlaces out;
    for (const NavNode& n : group) {
        const SymbolPlaces& p = n.index->places(n.symbol);
        for (const FactPlace& f : p.definitions) out.definitions.push_back(nav_place(*n.index, f));
        for (const FactPlace& f : p.declarations) out.declarations.push_back(nav_place(*n.index, f));
        for (const FactPlace& f : p.references) out.references.push_back(nav_place(*n.index, f));
        for (const FactPlace& f : p.inexact) out.inexact.push_back(nav_place(*n.index, f));
    }
    sort_unique(out.definitions);
    sort_unique(out.declarations);
    sort_unique(out.references);
    sort_unique(out.inexact);
    return out;
}

// The first node's own definitions win; the rest of the group is asked only when it has none, as
// for an EXTERN name defined in another module. Needs the starting node at the front, as
// symbol_group leaves it.
std::vector<NavPlace> definitions_of(const std::vector<NavNode>& group) {
    // A SET symbol goes to each of its SET lines; another name to its first definition.
    auto of = [](const NavNode& n, std::vector<NavPlace>& out) {
        const std::vector<FactPlace>& d = n.index->places(n.symbol).definitions;
        if (d.empty()) return;
        if (n.fact().kind == FactSymbolKind::set) {
            for (const FactPlace& f : d) out.push_back(nav_place(*n.index, f));
        } else {
            out.push_back(nav_place(*n.index, d.front()));
        }
    };
    std::vector<NavPlace> out;
    if (group.empty()) return out;
    of(group.front(), out);
    if (!out.empty()) return out;
    for (const NavNode& n : group) of(n, out);
    sort_unique(out);
    return out;
}

// Falls back in steps: the declarations of the starting node, those of the group's public symbols,
// those of any node, and at last the definitions. An empty result means the group has none of
// these.
std::vector<NavPlace> declarations_of(const std::vector<NavNode>& group) {
    std::vector<NavPlace> out;
    if (group.empty()) return out;
    for (const FactPlace& f : group.front().index->places(group.front().symbol).declarations) {
        out.push_back(nav_place(*group.front().index, f));
    }
    if (!out.empty()) return out;
    for (const NavNode& n : group) {
        if (n.fact().scope != FactScope::public_) continue;
        for (const FactPlace& f : n.index->places(n.symbol).declarations) out.push_back(nav_place(*n.index, f));
    }
    sort_unique(out);
    if (!out.empty()) return out;
    out = places_of(group).declarations;
    return out.empty() ? definitions_of(group) : out;
}

// Returns the reason a name cannot be used, or an empty string when it can. Emptiness is tested
// before anything else because the later tests read the first character.
std::string name_refusal(const FactSymbol& symbol, std::string_view new_name) {
    bool macro = symbol.kind == FactSymbolKind::macro;
    std::string quoted = "'" + std::string(new_name) + "'";
    if (new_name.empty()) return "the new name is empty";
    if (new_name.size() > 200) return "the new name is longer than 200 characters";
    std::string_view body = new_name;
    if (macro) {
        if (body.front() != '#') return "a macro's name starts with #: " + quoted + " does not";
        // After the # each character need only pass is_name_char; the stricter test for a first
        // character applies to other names only.
        body.remove_prefix(1);
        if (body.empty()) return "a macro's name has a name character after the #";
    } else {
        if (body.front() == '#') return quoted + " is written as a macro's name; " + symbol.name + " is no macro";
        if (!is_name_start_char(static_cast<std::uint8_t>(body.front()))) {
            return quoted + " is not a name: a name starts with a letter or _";
        }
    }
    for (char c : body) {
        if (!is_name_char(static_cast<std::uint8_t>(c))) {
            return quoted + " is not a name: it holds '" + std::string(1, c) + "' (a name is letters, digits and _)";
        }
    }
    // The # already sets a macro's name apart from keywords and registers, so those tests are left
    // to the other kinds.
    if (macro) return {};
    if (is_keyword(new_name)) return quoted + " is a mnemonic or directive of the assembler";
    if (register_word(new_name) || equal_ignoring_case(new_name, "ST")) return quoted + " is a register's name";
    return {};
}

std::string apply_edits(std::string_view text, const std::vector<NavPlace>& places, std::string_view new_name) {
    LineIndex lines(text);
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const NavPlace& p : places) {
        // Lines and columns count from 1; a 0 would wrap around in the subtractions below, so such
        // places are dropped, as are lines beyond the text.
        if (p.line == 0 || p.column == 0 || p.line > lines.line_count()) continue;
        std::size_t start = lines.offset_of(text, Position{p.line - 1, 0}, PositionEncoding::utf8) + p.column - 1;
        if (start + p.length <= text.size()) spans.emplace_back(start, p.length);
    }
    std::sort(spans.begin(), spans.end());
    std::string out;
    out.reserve(text.size() + spans.size() * new_name.size());
    std::size_t at = 0;
    for (const auto& [start, length] : spans) {
        // Spans are sorted, so one that starts before the end of the last replacement overlaps or
        // repeats it and is skipped.
        if (start < at) continue;
        out.append(text.substr(at, start - at));
        out.append(new_name);
        at = start + length;
    }
    out.append(text.substr(at));
    return out;
}

// A non-empty refusal means the rename must not be done. The checks run from the name itself,
// through collisions and files that may not be edited, to leftovers and line lengths.
RenamePlan plan_rename(IndexCache& cache, const std::vector<const Analysis*>& analyses, NavNode start,
                       std::string_view new_name, const std::function<bool(const std::string&)>& editable) {
    RenamePlan plan;
    const FactSymbol& symbol = start.fact();
    if (symbol.kind == FactSymbolKind::module && symbol.name.empty()) {
        plan.refusal = "a module without a name cannot be renamed";
        return plan;
    }
    plan.refusal = name_refusal(symbol, new_name);
    if (!plan.refusal.empty()) return plan;
    std::vector<NavNode> group = symbol_group(cache, analyses, start);
    GroupPlaces places = places_of(group);
    // An inexact place has no text of its own to replace, so a single one stops the rename.
    if (!places.inexact.empty()) {
        plan.refusal = "a use of " + symbol.name + " at " + place_text(places.inexact.front()) +
                       " is made by a macro expansion, not written there: renaming would change what it builds";
        return plan;
    }
    if (places.definitions.empty() && places.declarations.empty()) {
        plan.refusal = symbol.name + " is defined nowhere in the workspace";
        return plan;
    }
    // Renaming to the same name gives a plan with neither refusal nor edits. It must leave here,
    // before the collision search could meet other symbols of that name.
    if (new_name == symbol.name) return plan;
    // Collisions: another symbol of the new name where the renamed one is known.
    bool linked = false;
    // One linked node is enough to make the new name matter to other modules, even if the start
    // itself is local.
    for (const NavNode& n : group) linked = linked || linked_by_name(n.fact());
    std::set<const SymbolIndex*> affected;
    for (const NavNode& n : group) affected.insert(n.index);
    auto in_group = [&](const SymbolIndex* ix, std::uint32_t s) {
        return std::find(group.begin(), group.end(), NavNode{ix, s}) != group.end();
    };
    auto collision = [&](const SymbolIndex* ix, std::uint32_t s) {
        const FactSymbol& other = ix->facts().symbols[s];
        std::string where;
        const SymbolPlaces& p = ix->places(s);
        const FactPlace* at = !p.definitions.empty()    ? &p.definitions.front()
                              : !p.declarations.empty() ? &p.declarations.front()
                              : !p.references.empty()   ? &p.references.front()
                                                        : nullptr;
        if (at != nullptr) where = " (" + place_text(nav_place(*ix, *at)) + ")";
        return "'" + std::string(new_name) + "' already names " + (other.has_value || at != nullptr ? "a symbol" : "a name") +
               where + " where " + symbol.name + " is known";
    };
    for (const NavNode& n : group) {
        const FactSymbol& mine = n.fact();
        for (std::uint32_t s : n.index->named(new_name)) {
            if (in_group(n.index, s)) continue;
            const FactSymbol& other = n.index->facts().symbols[s];
            // Defines and macros are treated as known in every module, so a clash with one counts
            // whichever module it is in; other names clash here only within one module.
            bool everywhere = other.kind == FactSymbolKind::define || other.kind == FactSymbolKind::macro ||
                              mine.kind == FactSymbolKind::define || mine.kind == FactSymbolKind::macro;
            if (other.module == mine.module || everywhere) {
                plan.refusal = collision(n.index, s);
                return plan;
            }
        }
    }
    // The linker would join the new name with any equal linked name, so all analyses are searched,
    // including those the group does not touch.
    if (linked) {
        for (const Analysis* a : analyses) {
            const SymbolIndex& ix = cache.of(*a);
            for (std::uint32_t s : ix.named(new_name)) {
                if (!in_group(&ix, s) && linked_by_name(ix.facts().symbols[s])) {
                    plan.refusal = collision(&ix, s);
                    return plan;
                }
            }
        }
    }
    std::vector<NavPlace> all = places.definitions;
    all.insert(all.end(), places.declarations.begin(), places.declarations.end());
    all.insert(all.end(), places.references.begin(), places.references.end());
    // One place can be both a declaration and a reference, and must be edited once. The order also
    // serves the binary search and the grouping by line further down.
    sort_unique(all);
    for (const NavPlace& p : all) {
        if (!editable(p.path)) {
            plan.refusal = symbol.name + " stands in " + p.path + ", which is outside the workspace";
            return plan;
        }
        plan.edits[p.path].push_back(p);
    }
    // The old name on lines no analysis assembled (a branch not taken, a
    // macro never called) would be left behind.
    std::vector<const SymbolIndex*> every;
    // Whether a place is recorded is asked of all indexes, while only the files of affected ones
    // are searched for leftovers.
    for (const Analysis* a : analyses) every.push_back(&cache.of(*a));
    for (const SymbolIndex* ix : affected) {
        if (std::find(every.begin(), every.end(), ix) == every.end()) every.push_back(ix);
    }
    std::set<std::string> checked;
    Lexer lexer;
    for (const SymbolIndex* ix : affected) {
        for (const auto& [path, text] : ix->analysis().files) {
            // A file shared by several indexes is lexed once, and the plain text search spares
            // files that do not hold the name at all.
            if (!checked.insert(path).second || text.find(symbol.name) == std::string::npos) continue;
            // The whole text is lexed, not line by line, so that lines between MACRO and ENDMAC
            // are read as macro body lines.
            std::vector<LexLine> lexed = lex_source(text);
            std::vector<std::string_view> lines = split_source_lines(text);
            for (std::size_t l = 0; l < lexed.size() && l < lines.size(); ++l) {
                if (lines[l].find(symbol.name) == std::string_view::npos) continue;
                for (const LexToken& t : lexed[l].tokens) {
                    if (!is_name_role(t.role) || lines[l].substr(t.column, t.length) != symbol.name) continue;
                    NavPlace here{path, static_cast<std::uint32_t>(l + 1), t.column + 1, t.length};
                    if (std::binary_search(all.begin(), all.end(), here)) continue;
                    bool recorded = false;
                    // A recorded place outside the edits belongs to another symbol of the same
                    // name, such as a local one in another module, and is rightly left alone. Only
                    // a place no index knows stops the rename.
                    for (const SymbolIndex* other : every) {
                        std::uint32_t file = other->file_of(path);
                        if (file != FACT_NONE && !other->at_place(FactPlace{file, here.line, here.column, here.length}).empty()) {
                            recorded = true;
                            break;
                        }
                    }
                    if (!recorded) {
                        plan.edits.clear();
                        plan.refusal = symbol.name + " also stands at " + place_text(here) +
                                       " on a line that is not assembled: rename it by hand";
                        return plan;
                    }
                }
            }
        }
    }
    // A line made longer than the assembler reads.
    for (const auto& [path, edits] : plan.edits) {
        const std::string* text = nullptr;
        for (const SymbolIndex* ix : affected) {
            if ((text = ix->analysis().text_of(path)) != nullptr) break;
        }
        // A name that does not grow cannot lengthen a line.
        if (text == nullptr || new_name.size() <= symbol.name.size()) continue;
        LineIndex lines(*text);
        for (std::size_t i = 0; i < edits.size();) {
            // All edits of a line are tried together, since their growth adds up: a line of 252
            // columns with two uses, each growing by 2, reaches 256 and passes the limit of 254,
            // though either alone would fit.
            std::size_t j = i;
            std::vector<NavPlace> on_line;
            while (j < edits.size() && edits[j].line == edits[i].line) on_line.push_back(edits[j++]);
            std::string old_line(lines.line(*text, edits[i].line - 1));
            for (NavPlace& p : on_line) p.line = 1;
            // The lexer decides, because the limit counts columns with tabs expanded, not bytes. A
            // line that was too long before is no reason to refuse.
            if (lexer.line(apply_edits(old_line, on_line, new_name)).too_long && !lexer.line(old_line).too_long) {
                plan.edits.clear();
                plan.refusal = "line " + place_text(edits[i]) + " would be longer than the assembler reads";
                return plan;
            }
            i = j;
        }
    }
    // The plan keeps addresses of the analyses, which must outlive it. They are filled in only
    // when every check has passed.
    for (const SymbolIndex* ix : affected) plan.analyses.push_back(&ix->analysis());
    return plan;
}

}  // namespace tms7::lsp
