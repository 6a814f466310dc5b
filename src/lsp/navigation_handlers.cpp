// Navigation requests: definition, declaration, references, document
// highlights, document and workspace symbols, rename and prepareRename.
// The answers come from navigation.h over the analyses of the session; the
// index of each analysis is kept by the registry's handlers until its next
// generation.
#include <algorithm>
#include <set>

#include "lsp/navigation.h"
#include "lsp/positions.h"
#include "lsp/server.h"

namespace tms7::lsp {
namespace {

// The most workspace/symbol answers.
constexpr std::size_t WORKSPACE_SYMBOL_LIMIT = 256;

// Turns places into the protocol's ranges with the texts the indexes hold.
class Ranges {
public:
    // Indexes are kept in the order of the analyses, which decides whose text line() uses when
    // several have read the same file. The pointers are borrowed from the cache, so a Ranges
    // object is meant to last for one request.
    Ranges(IndexCache& cache, const std::vector<const Analysis*>& analyses, PositionEncoding encoding)
        : encoding_(encoding) {
        for (const Analysis* a : analyses) indexes_.push_back(&cache.of(*a));
    }
    // The first index that knows the path answers. When none does the text is empty, and since
    // character_of_byte stops at the end of its text, both ends of a range on that line become
    // character 0.
    std::string_view line(const std::string& path, std::uint32_t line) const {
        for (const SymbolIndex* ix : indexes_) {
            std::uint32_t f = ix->file_of(path);
            if (f != FACT_NONE) return ix->line_text(f, line);
        }
        return {};
    }
    json range(const NavPlace& p) const {
        std::string_view text = line(p.path, p.line);
        std::uint32_t l = p.line == 0 ? 0 : p.line - 1;
        std::uint32_t a = character_of_byte(text, p.column - 1, encoding_);
        std::uint32_t b = character_of_byte(text, p.column - 1 + p.length, encoding_);
        return {{"start", {{"line", l}, {"character", a}}}, {"end", {{"line", l}, {"character", b}}}};
    }
    // The whole lines first..last (1-based).
    json lines(const std::string& path, std::uint32_t first, std::uint32_t last) const {
        // The end is the length of the last line's text, so the range stops before the line end
        // and does not touch the next line. Both line numbers must be at least 1, as 1 is
        // subtracted from each without a check.
        std::string_view text = line(path, last);
        std::uint32_t end = character_of_byte(text, static_cast<std::uint32_t>(text.size()), encoding_);
        return {{"start", {{"line", first - 1}, {"character", 0}}}, {"end", {{"line", last - 1}, {"character", end}}}};
    }
    json location(const NavPlace& p) const { return {{"uri", uri_of_path(p.path)}, {"range", range(p)}}; }

private:
    std::vector<const SymbolIndex*> indexes_;
    PositionEncoding encoding_;
};

// Appends to `a` what it lacks of `b`, comparing pointers, so one analysis is not searched twice.
// The order of `a` is kept and its entries stay in front, which matters to Ranges::line.
std::vector<const Analysis*> merged(std::vector<const Analysis*> a, const std::vector<const Analysis*>& b) {
    for (const Analysis* x : b) {
        if (std::find(a.begin(), a.end(), x) == a.end()) a.push_back(x);
    }
    return a;
}

// Filled from top to bottom by request_at, which stops at the first step that yields nothing. A
// set `target` therefore implies that `analysis` and `index` are set too, and the handlers test
// only `target`.
struct Request {
    std::string path;
    const Analysis* analysis = nullptr;
    const SymbolIndex* index = nullptr;
    std::optional<NavTarget> target;
};

// The document, its analysis and the name at params' position.
Request request_at(Session& session, const json& params) {
    Request r;
    r.path = session.document_path(params);
    // A malformed request is an error, whereas a position with no name under it is a normal result
    // with an empty target. The handlers turn the latter into null, an empty list or a refusal of
    // their own.
    if (!params.contains("position") || !params["position"].is_object()) {
        throw RpcError{rpc::INVALID_PARAMS, "position is missing"};
    }
    const json& pos = params["position"];
    // A missing line or character counts as 0, the start of the document or of the line.
    std::uint32_t line = pos.value("line", 0u);
    std::uint32_t character = pos.value("character", 0u);
    r.analysis = session.analysis_of(r.path);
    if (r.analysis == nullptr) return r;
    r.index = &session.indexes().of(*r.analysis);
    std::uint32_t file = r.index->file_of(r.path);
    if (file == FACT_NONE) return r;
    // The protocol's line is 0-based and the index's is 1-based, hence line + 1 here and in
    // target_at. A character beyond the end of the line is cut to its length by byte_of_character
    // before the lookup.
    std::string_view text = r.index->line_text(file, line + 1);
    r.target = target_at(*r.index, r.path, line + 1, byte_of_character(text, character, session.encoding()));
    return r;
}

// The document's own analyses are added to those of the workspace, so the symbol's group can
// include them even when the workspace list does not.
std::vector<const Analysis*> all_analyses(Session& session, const std::string& path) {
    return merged(session.workspace_analyses(), session.analyses_of(path));
}

json locations(const Ranges& ranges, const std::vector<NavPlace>& places) {
    json out = json::array();
    for (const NavPlace& p : places) out.push_back(ranges.location(p));
    return out;
}

// The numbers are the protocol's SymbolKind values. The switch has no default, so a compiler can
// warn when an enumerator is added; a value outside the enumeration falls through to 13, Variable.
int symbol_kind(FactSymbolKind kind) {
    switch (kind) {
    case FactSymbolKind::label: return 12;    // Function
    case FactSymbolKind::equ: return 14;      // Constant
    case FactSymbolKind::define: return 14;
    case FactSymbolKind::set: return 13;      // Variable
    case FactSymbolKind::macro: return 6;     // Method
    case FactSymbolKind::external: return 12;
    case FactSymbolKind::segment: return 3;   // Namespace
    case FactSymbolKind::module: return 2;    // Module
    }
    return 13;
}

// Builds the short text shown beside a symbol. A public label in segment CODE gives "PUBLIC label
// in CODE" and one without a segment just "PUBLIC label". The prefix is used for labels, EQUs and
// modules; the other kinds ignore the scope.
std::string kind_detail(const FactSymbol& s) {
    std::string scope = s.scope == FactScope::public_ ? "PUBLIC " : "";
    switch (s.kind) {
    case FactSymbolKind::label: return scope + "label" + (s.segment.empty() ? "" : " in " + s.segment);
    case FactSymbolKind::equ: return scope + "EQU";
    case FactSymbolKind::set: return "SET";
    case FactSymbolKind::define: return "DEFINE";
    case FactSymbolKind::macro: return "macro";
    case FactSymbolKind::external: return "EXTERN";
    case FactSymbolKind::segment: return "segment";
    case FactSymbolKind::module: return scope + "module";
    }
    return {};
}

// Serves both definition and declaration, which differ only in the list taken from the group. The
// answer is null when the position names nothing or the list is empty.
json definition_request(Session& session, const json& params, bool declaration) {
    Request r = request_at(session, params);
    if (!r.target) return nullptr;
    std::vector<const Analysis*> analyses = all_analyses(session, r.path);
    Ranges ranges(session.indexes(), analyses, session.encoding());
    // An include line has no symbol node, so it must be handled before symbol_group. It leads to
    // the very start of the file that was opened, or to null when none was.
    if (r.target->include != FACT_NONE) {
        const FactInclude& inc = r.index->facts().includes[r.target->include];
        if (inc.opened == FACT_NONE) return nullptr;
        json zero = {{"line", 0}, {"character", 0}};
        return json::array({{{"uri", uri_of_path(r.index->path_of(inc.opened))}, {"range", {{"start", zero}, {"end", zero}}}}});
    }
    std::vector<NavNode> group = symbol_group(session.indexes(), analyses, r.target->node);
    std::vector<NavPlace> places = declaration ? declarations_of(group) : definitions_of(group);
    if (places.empty()) return nullptr;
    return locations(ranges, places);
}

json references_request(Session& session, const json& params) {
    Request r = request_at(session, params);
    if (!r.target || r.target->include != FACT_NONE) return json::array();
    // A request without a context object, or without the flag in it, is answered with the uses
    // alone.
    bool with_declaration = params.contains("context") && params["context"].is_object() &&
                            params["context"].value("includeDeclaration", false);
    std::vector<const Analysis*> analyses = all_analyses(session, r.path);
    Ranges ranges(session.indexes(), analyses, session.encoding());
    GroupPlaces places = places_of(symbol_group(session.indexes(), analyses, r.target->node));
    // Uses built by macro expansions are in `inexact` and are left out of the answer, since their
    // place is the call and not the name itself.
    std::vector<NavPlace> out = places.references;
    if (with_declaration) {
        out.insert(out.end(), places.definitions.begin(), places.definitions.end());
        out.insert(out.end(), places.declarations.begin(), places.declarations.end());
    }
    // The three lists are each free of duplicates, but one place can stand in two of them.
    // std::unique drops only neighbours that are equal, so the sort has to come first; it also
    // orders the answer by path, line and column.
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return locations(ranges, out);
}

json highlight_request(Session& session, const json& params) {
    Request r = request_at(session, params);
    if (!r.target || r.target->include != FACT_NONE) return json::array();
    // The analyses of this document are enough, because marks in other files are dropped below;
    // the rest of the workspace is not searched.
    std::vector<const Analysis*> analyses = session.analyses_of(r.path);
    Ranges ranges(session.indexes(), analyses, session.encoding());
    GroupPlaces places = places_of(symbol_group(session.indexes(), analyses, r.target->node));
    std::vector<std::pair<NavPlace, int>> marks;
    for (const NavPlace& p : places.definitions) marks.emplace_back(p, 3);  // Write
    for (const NavPlace& p : places.declarations) marks.emplace_back(p, 2);  // Read
    for (const NavPlace& p : places.references) marks.emplace_back(p, 2);
    // Pairs sort by place and then by kind, so for a place that is both a definition and a use the
    // 2 comes before the 3. The loop keeps the first mark of each place, which makes such a place
    // a Read.
    std::sort(marks.begin(), marks.end());
    json out = json::array();
    std::set<NavPlace> seen;
    for (const auto& [p, kind] : marks) {
        // The group may also have places in include files or in the sources that read them;
        // highlights are for the requested document alone.
        if (p.path != r.path || !seen.insert(p).second) continue;
        out.push_back({{"range", ranges.range(p)}, {"kind", kind}});
    }
    return out;
}

// Works in two passes over one analysis: the first makes an entry for each module that starts in
// this file, the second hangs each symbol defined here under the module its line lies in, or at
// the top level. Both passes use the module number as the key of `modules`.
json document_symbols(Session& session, const json& params) {
    std::string path = session.document_path(params);
    const Analysis* analysis = session.analysis_of(path);
    json out = json::array();
    if (analysis == nullptr) return out;
    const SymbolIndex& index = session.indexes().of(*analysis);
    std::uint32_t file = index.file_of(path);
    if (file == FACT_NONE) return out;
    Ranges ranges(session.indexes(), {analysis}, session.encoding());
    const SourceFacts& f = index.facts();
    const std::string* text = analysis->text_of(path);
    // The line count stands in as the end of a module or macro whose last line is recorded as 0.
    // Without a text the file counts as one line.
    auto file_lines = static_cast<std::uint32_t>(text == nullptr ? 1 : LineIndex(*text).line_count());
    // Modules starting in this file hold the symbols defined in their lines.
    std::map<std::uint32_t, json> modules;
    for (std::uint32_t m = 0; m < f.modules.size(); ++m) {
        const FactModule& mod = f.modules[m];
        if (mod.file != file || mod.first_line == 0) continue;
        std::uint32_t last = mod.last_line != 0 ? mod.last_line : file_lines;
        // Until the module's own symbol is found the name is an empty range at the start of its
        // first line, so a module without a name still has something to select.
        NavPlace name_place{path, mod.first_line, 1, 0};
        // A name can belong to several symbols, so the one wanted is picked by its kind, its
        // module number and a definition in this file.
        for (std::uint32_t s : index.named(mod.name)) {
            const FactSymbol& sym = f.symbols[s];
            if (sym.kind == FactSymbolKind::module && sym.module == m && sym.definition.file == file) {
                name_place = NavPlace{path, sym.definition.line, sym.definition.column, sym.definition.length};
            }
        }
        std::string name = mod.name.empty() ? "(module)" : mod.name;
        modules[m] = {{"name", name},
                      {"detail", mod.program ? "NAME" : "MODULE"},
                      {"kind", 2},
                      {"range", ranges.lines(path, mod.first_line, std::max(last, name_place.line))},
                      {"selectionRange", ranges.range(name_place)},
                      {"children", json::array()}};
    }
    // Symbols of different modules can share one definition, as when an include file is read by
    // several of them. Name, line and column together let each such definition appear once in the
    // outline.
    std::set<std::tuple<std::string, std::uint32_t, std::uint32_t>> seen;
    json top = json::array();
    for (std::uint32_t s = 0; s < f.symbols.size(); ++s) {
        const FactSymbol& sym = f.symbols[s];
        // Modules already have their entries from the first pass, and an EXTERN is only the
        // mention of a symbol defined elsewhere.
        if (sym.kind == FactSymbolKind::module || sym.kind == FactSymbolKind::external) continue;
        const SymbolPlaces& places = index.places(s);
        if (places.definitions.empty()) continue;
        // A symbol with several definitions is listed once, at the first of them. When that one
        // lies in another file the symbol is left out here.
        const FactPlace& d = places.definitions.front();
        if (d.file != file || !seen.emplace(sym.name, d.line, d.column).second) continue;
        NavPlace at{path, d.line, d.column, d.length};
        json range = ranges.lines(path, d.line, d.line);
        // Other symbols cover their single line; a macro covers its whole body, so that a client
        // can tell that a position inside it belongs to the macro.
        if (sym.kind == FactSymbolKind::macro) {
            for (const FactMacro& m : f.macros) {
                if (m.symbol == s && m.file == file) range = ranges.lines(path, m.first_line, m.last_line != 0 ? m.last_line : file_lines);
            }
        }
        json entry = {{"name", sym.name}, {"detail", kind_detail(sym)}, {"kind", symbol_kind(sym.kind)},
                      {"range", range}, {"selectionRange", ranges.range(at)}};
        // The module is chosen by the line of the definition. If it has no entry in `modules`,
        // because it starts in another file for instance, the symbol goes to the top level and is
        // not lost.
        std::uint32_t m = index.module_at(file, d.line);
        auto container = modules.find(m);
        if (container != modules.end()) container->second["children"].push_back(std::move(entry));
        else top.push_back(std::move(entry));
    }
    // Modules come out in the order of their numbers, followed by the symbols that have none here.
    for (auto& [m, module] : modules) out.push_back(std::move(module));
    for (json& e : top) out.push_back(std::move(e));
    return out;
}

std::string upper(std::string_view s) {
    std::string out(s);
    // The cast to unsigned char is needed because std::toupper is undefined for negative values,
    // which bytes from 0x80 up are where char is signed.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Finds the query anywhere in a name without regard to case, as both are put in upper case. An
// empty query is found at position 0 of each name, so it lists the workspace's symbols up to the
// limit.
json workspace_symbols(Session& session, const json& params) {
    std::string query = upper(params.is_object() ? params.value("query", "") : "");
    std::vector<const Analysis*> analyses = session.workspace_analyses();
    Ranges ranges(session.indexes(), analyses, session.encoding());
    struct Found {
        bool prefix;
        std::string name;
        NavPlace place;
        json entry;
    };
    std::vector<Found> found;
    // Several analyses can read the same include file and so report the same definition; the first
    // one found is kept.
    std::set<std::pair<std::string, NavPlace>> seen;
    for (const Analysis* a : analyses) {
        const SymbolIndex& index = session.indexes().of(*a);
        const SourceFacts& f = index.facts();
        for (std::uint32_t s = 0; s < f.symbols.size(); ++s) {
            const FactSymbol& sym = f.symbols[s];
            if (sym.kind == FactSymbolKind::external || sym.name.empty()) continue;
            const SymbolPlaces& places = index.places(s);
            if (places.definitions.empty()) continue;
            std::string name = upper(sym.name);
            std::size_t at = name.find(query);
            if (at == std::string::npos) continue;
            const FactPlace& d = places.definitions.front();
            NavPlace place{index.path_of(d.file), d.line, d.column, d.length};
            if (!seen.emplace(sym.name, place).second) continue;
            json entry = {{"name", sym.name}, {"kind", symbol_kind(sym.kind)}, {"location", ranges.location(place)}};
            // The module number is checked against the table before it is used as an index, since
            // a symbol need not have a module. A module is not given itself as its container.
            if (sym.module < f.modules.size() && sym.kind != FactSymbolKind::module && !f.modules[sym.module].name.empty()) {
                entry["containerName"] = f.modules[sym.module].name;
            }
            found.push_back(Found{at == 0, sym.name, place, std::move(entry)});
        }
    }
    // Names that begin with the query come first, then shorter ones, then alphabetical order, with
    // the place as the last resort so that the result is repeatable. For "ad" the order is ADD,
    // ADDR, LOAD: the last contains the query only at position 2.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.prefix != b.prefix) return a.prefix;
        if (a.name.size() != b.name.size()) return a.name.size() < b.name.size();
        return a.name != b.name ? a.name < b.name : a.place < b.place;
    });
    json out = json::array();
    // The limit is applied after sorting, so it cuts off the weakest matches and not the analyses
    // that happened to come last.
    for (std::size_t i = 0; i < found.size() && i < WORKSPACE_SYMBOL_LIMIT; ++i) out.push_back(std::move(found[i].entry));
    return out;
}

// A file a rename may change: inside a workspace folder, or open in the
// editor when the workspace has no folders.
bool editable(const Session& session, const std::string& path) {
    if (session.workspace().folder_of(path) != nullptr) return true;
    return session.workspace().folders().empty() && session.documents().find_path(path) != nullptr;
}

// Assembles every analysis reading an edited file again with the edits
// made, in memory: the rename must give the same diagnostics, exit code
// and symbol values. Empty when it does; else why not.
std::string verify_rename(Session& session, const std::vector<const Analysis*>& analyses, IndexCache& cache,
                          const std::vector<NavNode>& group, const RenamePlan& plan, std::string_view new_name) {
    for (const Analysis* a : analyses) {
        bool touched = false;
        // An analysis that covers none of the edited files would read the same texts as before, so
        // it is not run again.
        for (const auto& [path, edits] : plan.edits) touched = touched || a->covers(path);
        if (!touched) continue;
        std::map<std::string, std::string> texts;
        AnalysisRequest request;
        request.root = a->root;
        request.base_dir = a->base_dir;
        request.include_dirs = session.workspace().include_dirs_of(a->root);
        // The files the analysis holds are all handed over as open texts, edited or not, so both
        // runs start from the same sources and the rename is the one difference.
        for (const auto& [path, text] : a->files) {
            auto edits = plan.edits.find(path);
            texts[path] = edits == plan.edits.end() ? text : apply_edits(text, edits->second, new_name);
        }
        // The request holds pointers into `texts`. This loop comes after the map is filled, and
        // `texts` has to live until analyse has returned.
        for (const auto& [path, text] : texts) request.open_texts[path] = &text;
        Analysis after = analyse(request);
        // Takes the part after the last slash: "/w/prog.asm" gives "prog.asm". Without a slash
        // rfind returns npos, and npos + 1 wraps to 0, which keeps the whole name.
        const std::string root_name = a->root.substr(a->root.rfind('/') + 1);
        // Equal counts are established here, so the loop below may index both lists with the same
        // i.
        if (after.exit_code != a->exit_code || after.diagnostics.size() != a->diagnostics.size()) {
            return "after the rename " + root_name + " would assemble with other errors";
        }
        for (std::size_t i = 0; i < after.diagnostics.size(); ++i) {
            const AssemblerDiagnostic &x = a->diagnostics[i], &y = after.diagnostics[i];
            // Diagnostics are matched in order by code, line and file. A name of another length
            // shifts the text after it on its line but leaves the line numbers alone, so these
            // three should agree.
            if (x.code != y.code || x.line != y.line || x.file != y.file) {
                return "after the rename " + root_name + " would assemble with other errors";
            }
        }
        const SymbolIndex& index = cache.of(*a);
        // Names may repeat across modules, so the module number is part of the key. The pointers
        // refer to `after`, which lives until the end of this round of the loop.
        std::map<std::pair<std::uint32_t, std::string>, const FactSymbol*> renamed;
        for (const FactSymbol& s : after.facts.symbols) renamed[{s.module, s.name}] = &s;
        for (std::uint32_t s = 0; s < a->facts.symbols.size(); ++s) {
            const FactSymbol& old = a->facts.symbols[s];
            // Nodes compare by the address of their index, so the cache must give the same index
            // object here as when the group was built. A member of the group is then looked up
            // under the new name, another symbol under its old one.
            bool in_group = std::find(group.begin(), group.end(), NavNode{&index, s}) != group.end();
            auto found = renamed.find({old.module, in_group ? std::string(new_name) : old.name});
            if (found == renamed.end()) {
                // A symbol that had no value may vanish without harm to the result; one with a
                // value must still be there.
                if (!old.has_value) continue;
                return "after the rename " + old.name + " would no longer be a symbol of " + root_name;
            }
            // Catches a new name that now means something else: the program may still assemble
            // without errors, but a symbol then has a different value.
            if (found->second->has_value != old.has_value || found->second->value != old.value) {
                return "after the rename " + (in_group ? std::string(new_name) : old.name) + " would have another value";
            }
        }
    }
    return {};
}

// Shared by prepareRename and rename, so both refuse the same positions with the same messages.
// `place` receives the name as it stands in the document and is set only when no error is thrown.
NavNode rename_target(Session& session, const json& params, NavPlace& place) {
    Request r = request_at(session, params);
    if (!r.target) throw RpcError{rpc::REQUEST_FAILED, "there is no symbol here to rename"};
    if (r.target->include != FACT_NONE) throw RpcError{rpc::REQUEST_FAILED, "an include file's name is not renamed"};
    place = r.target->place;
    return r.target->node;
}

json prepare_rename(Session& session, const json& params) {
    NavPlace place;
    NavNode node = rename_target(session, params, place);
    std::vector<const Analysis*> analyses = all_analyses(session, place.path);
    // Planning a rename to the current name brings out the refusals that do not depend on the new
    // one, before the user has typed anything.
    RenamePlan plan = plan_rename(session.indexes(), analyses, node, node.fact().name,
                                  [&](const std::string& p) { return editable(session, p); });
    if (!plan.refusal.empty()) throw RpcError{rpc::REQUEST_FAILED, plan.refusal};
    // An unchanged name gives no edits: the files must still be editable.
    GroupPlaces places = places_of(symbol_group(session.indexes(), analyses, node));
    for (const auto* list : {&places.definitions, &places.declarations, &places.references}) {
        for (const NavPlace& p : *list) {
            if (!editable(session, p.path)) {
                throw RpcError{rpc::REQUEST_FAILED, node.fact().name + " stands in " + p.path + ", which is outside the workspace"};
            }
        }
    }
    // The client selects the name under the cursor and offers the symbol's recorded name as the
    // text to edit.
    Ranges ranges(session.indexes(), analyses, session.encoding());
    return {{"range", ranges.range(place)}, {"placeholder", node.fact().name}};
}

// Changes no file itself: it plans the edits, tries them in memory and returns them for the client
// to apply. A refusal of the plan is reported first, as verify_rename needs usable edits.
json rename(Session& session, const json& params) {
    if (!params.contains("newName") || !params["newName"].is_string()) {
        throw RpcError{rpc::INVALID_PARAMS, "newName is missing"};
    }
    std::string new_name = params["newName"].get<std::string>();
    NavPlace place;
    NavNode node = rename_target(session, params, place);
    std::vector<const Analysis*> analyses = all_analyses(session, place.path);
    RenamePlan plan =
        plan_rename(session.indexes(), analyses, node, new_name, [&](const std::string& p) { return editable(session, p); });
    if (!plan.refusal.empty()) throw RpcError{rpc::REQUEST_FAILED, plan.refusal};
    // verify_rename needs the group to tell which symbols should appear under the new name, so it
    // is built from the same start node and analyses as the plan.
    std::vector<NavNode> group = symbol_group(session.indexes(), analyses, node);
    std::string failed = verify_rename(session, analyses, session.indexes(), group, plan, new_name);
    if (!failed.empty()) throw RpcError{rpc::REQUEST_FAILED, failed};
    Ranges ranges(session.indexes(), analyses, session.encoding());
    json changes = json::object();
    for (const auto& [path, edits] : plan.edits) {
        json list = json::array();
        // The ranges are computed on the texts before the rename. The protocol reads the edits of
        // one document that way too, so earlier edits on a line must not be counted into later
        // ones.
        for (const NavPlace& p : edits) list.push_back({{"range", ranges.range(p)}, {"newText", new_name}});
        changes[uri_of_path(path)] = std::move(list);
    }
    return {{"changes", std::move(changes)}};
}

}  // namespace

// Ties each method name to its handler and announces the matching capabilities to the client; a
// new request here needs both. prepareProvider tells the client that it may ask prepareRename
// first.
void register_navigation(Registry& registry) {
    registry.request("textDocument/definition",
                     [](Session& s, const json& p) { return definition_request(s, p, false); });
    registry.request("textDocument/declaration",
                     [](Session& s, const json& p) { return definition_request(s, p, true); });
    registry.request("textDocument/references", [](Session& s, const json& p) { return references_request(s, p); });
    registry.request("textDocument/documentHighlight",
                     [](Session& s, const json& p) { return highlight_request(s, p); });
    registry.request("textDocument/documentSymbol", [](Session& s, const json& p) { return document_symbols(s, p); });
    registry.request("workspace/symbol", [](Session& s, const json& p) { return workspace_symbols(s, p); });
    registry.request("textDocument/prepareRename", [](Session& s, const json& p) { return prepare_rename(s, p); });
    registry.request("textDocument/rename", [](Session& s, const json& p) { return rename(s, p); });
    registry.capability([](json& caps, const Session&) {
        caps["definitionProvider"] = true;
        caps["declarationProvider"] = true;
        caps["referencesProvider"] = true;
        caps["documentHighlightProvider"] = true;
        caps["documentSymbolProvider"] = true;
        caps["workspaceSymbolProvider"] = true;
        caps["renameProvider"] = {{"prepareProvider", true}};
    });
}

}  // namespace tms7::lsp
