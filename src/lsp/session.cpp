/*
 * Turns the client's news of documents, files and folders into a set of roots to analyse, runs the
 * analyses and sends the diagnostics that result. A change puts root paths into dirty_ and sets
 * deadline_. Once that has passed, or when a look-up forces it, run_due rescans the workspace if
 * scanned_ is false, reanalyses the dirty roots, drops roots that are not needed and publishes.
 * Look-ups such as analysis_of return pointers into roots_, so these hold only until a later
 * run_due finds work or a document is closed.
 */
#include "lsp/server.h"

#include <algorithm>
#include <cctype>

namespace tms7::lsp {
namespace {

// The byte range of the token at `column` (1-based) of `line`: a name or
// number, a quoted string, else the one character; the whole line for column 0.
std::pair<std::uint32_t, std::uint32_t> token_at(std::string_view line, int column) {
    // With the line " MOV A,B", column 2 gives start 1 and stops at the blank, so the range is 1
    // to 4, end exclusive. Column 7 stands on the comma and gives 6 to 7.
    auto size = static_cast<std::uint32_t>(line.size());
    if (column <= 0) return {0, size};
    auto start = static_cast<std::uint32_t>(column - 1);
    // A column past the end yields an empty range at the line's end, and line[start] below stays
    // within bounds.
    if (start >= size) return {size, size};
    // Bytes from 0x80 up count as part of a word, so a UTF-8 sequence is not cut in the middle.
    // The cast is needed because isalnum is undefined for negative values.
    auto word = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '$' || c == '.' || c == '?' ||
               c == '@' || c == '#' || c == '%' || c == '>' || static_cast<unsigned char>(c) >= 0x80;
    };
    std::uint32_t end = start + 1;
    char c = line[start];
    if (c == '\'' || c == '"') {
        while (end < size && line[end] != c) ++end;
        // The closing quote belongs to the range; an unclosed string ends with the line.
        if (end < size) ++end;
    } else if (word(c)) {
        while (end < size && word(line[end])) ++end;
    }
    return {start, end};
}

// Protocol positions count from 0 and the end is exclusive, so callers subtract 1 from the
// assembler's 1-based line numbers first.
json range_json(std::uint32_t line, std::uint32_t a, std::uint32_t b) {
    return {{"start", {{"line", line}, {"character", a}}}, {"end", {{"line", line}, {"character", b}}}};
}

}  // namespace

Session::Session(ServerOptions options, std::function<void(const json&)> send, std::function<void(std::string_view)> log,
                 Clock clock)
    : options_(std::move(options)), send_(std::move(send)), log_(std::move(log)), clock_(std::move(clock)) {
    // Reads the member, since the parameter was moved from in the initialiser list.
    workspace_.tms7inc = options_.tms7inc;
}

void Session::notify(const std::string& method, json params) {
    send_(json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}});
}

void Session::log(std::string_view text) { log_(text); }

void Session::show_message(int type, const std::string& text) {
    notify("window/showMessage", {{"type", type}, {"message", text}});
}

// Polls first, so that a cancellation which has arrived but was not yet read is seen by the check.
// Both callbacks may be unset, and then nothing counts as cancelled.
bool Session::cancelled() {
    if (poll_input) poll_input();
    return current_cancelled && current_cancelled();
}

std::string Session::document_path(const json& params) const {
    // Each level is tested before it is indexed: operator[] on a const json has undefined
    // behaviour for a missing key.
    if (!params.is_object() || !params.contains("textDocument") || !params["textDocument"].is_object() ||
        !params["textDocument"].contains("uri") || !params["textDocument"]["uri"].is_string()) {
        throw RpcError{rpc::INVALID_PARAMS, "textDocument.uri is missing"};
    }
    std::string uri = params["textDocument"]["uri"].get<std::string>();
    std::optional<std::string> path = path_of_uri(uri);
    if (!path) throw RpcError{rpc::INVALID_PARAMS, "not a file: URI: " + uri};
    // Normalised as in did_open, so the result compares equal to the paths of open documents and
    // to the keys of roots_.
    return normal_path(*path);
}

const Document& Session::open_document(const json& params) const {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    // Looks up by the URI as the client wrote it, not by path, so a document without a file path
    // is found too. A missing key in params throws a json exception from at(), not an RpcError.
    const Document* doc = documents_.find(uri);
    if (doc == nullptr) throw RpcError{rpc::REQUEST_FAILED, "the document is not open: " + uri};
    return *doc;
}

// ----- documents -----

void Session::did_open(const json& params) {
    const json& td = params.at("textDocument");
    std::string uri = td.at("uri").get<std::string>();
    std::optional<std::string> path = path_of_uri(uri);
    if (!path) log("tms7lsp: " + uri + " is not a file: URI: it is kept but not assembled\n");
    // An empty path marks a document that takes no part in any analysis; the later handlers test
    // for it.
    std::string p = path ? normal_path(*path) : std::string();
    Document& doc = documents_.open(uri, p, td.value("languageId", ""), td.value("version", std::int64_t{0}),
                                    td.at("text").get<std::string>());
    if (!doc.refusal.empty()) log("tms7lsp: " + uri + " " + doc.refusal + ": not assembled\n");
    if (p.empty()) return;
    // The ten characters include the slash, so "/a/tms7.toml" matches and "/a/xtms7.toml" does
    // not. The open text is passed on, so unsaved edits of the configuration take effect.
    if (p.size() >= 10 && p.compare(p.size() - 10, 10, "/tms7.toml") == 0) config_changed(p, &doc.text);
    mark_dirty_for(p);
}

void Session::did_change(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    Document* doc = documents_.find(uri);
    if (doc == nullptr) {
        log("tms7lsp: didChange of a document that is not open: " + uri + "\n");
        return;
    }
    if (params.at("textDocument").contains("version") && params["textDocument"]["version"].is_number_integer()) {
        doc->version = params["textDocument"]["version"].get<std::int64_t>();
    }
    // Changes are applied in the order given, and each range refers to the text as the changes
    // before it left it. Reordering or merging them would shift the positions.
    for (const json& change : params.at("contentChanges")) {
        std::string text = change.at("text").get<std::string>();
        if (change.contains("range")) {
            const json& r = change["range"];
            Position a{r.at("start").at("line").get<std::uint32_t>(), r.at("start").at("character").get<std::uint32_t>()};
            Position b{r.at("end").at("line").get<std::uint32_t>(), r.at("end").at("character").get<std::uint32_t>()};
            // The sum ignores the bytes the range removes, so it is an upper bound on the new size
            // and can reject a replacement that would just have fitted.
            if (doc->text.size() + text.size() > MAX_BODY) throw RpcError{rpc::INVALID_PARAMS, "document too large"};
            doc->replace(a, b, text, encoding_);
        } else {
            doc->set_text(std::move(text));
        }
    }
    if (doc->path.empty()) return;
    if (doc->path.size() >= 10 && doc->path.compare(doc->path.size() - 10, 10, "/tms7.toml") == 0) {
        config_changed(doc->path, &doc->text);
    }
    mark_dirty_for(doc->path);
}

void Session::did_close(const json& params) {
    std::string uri = params.at("textDocument").at("uri").get<std::string>();
    const Document* doc = documents_.find(uri);
    if (doc == nullptr) return;
    // Copied before close, because doc must not be used once its document is gone.
    std::string path = doc->path;
    documents_.close(uri);
    if (path.empty()) return;
    if (path.size() >= 10 && path.compare(path.size() - 10, 10, "/tms7.toml") == 0) config_changed(path, nullptr);
    mark_dirty_for(path);  // the disk's text counts again
    // Roots that existed just for this document go at once, without waiting for the debounce, and
    // publishing then clears what the client still shows for them. Roots marked dirty above are
    // reanalysed later.
    drop_unneeded_roots();
    publish_diagnostics();
}

// A save changes no text that did_change has not already delivered, so only the configuration file
// is looked at again.
void Session::did_save(const json& params) {
    std::string path = document_path(params);
    if (path.size() >= 10 && path.compare(path.size() - 10, 10, "/tms7.toml") == 0) {
        const Document* doc = documents_.find_path(path);
        config_changed(path, doc != nullptr ? &doc->text : nullptr);
    }
}

void Session::watched_files_changed(const json& params) {
    // Stays false when no change names a file: URI; then no root is marked and the deadline is not
    // moved.
    bool any = false;
    for (const json& change : params.value("changes", json::array())) {
        std::optional<std::string> path = path_of_uri(change.value("uri", ""));
        if (!path) continue;
        std::string p = normal_path(*path);
        if (p.size() >= 10 && p.compare(p.size() - 10, 10, "/tms7.toml") == 0) {
            const Document* doc = documents_.find_path(p);
            config_changed(p, doc != nullptr ? &doc->text : nullptr);
        }
        any = true;
    }
    if (!any) return;
    // A file created, changed or deleted on disk may be any analysis's include file.
    for (auto& [root, entry] : roots_) dirty_.insert(root);
    schedule();
}

void Session::folders_changed(const json& params) {
    const json& event = params.at("event");
    // Removals come first, so a folder named in both lists ends up present.
    for (const json& f : event.value("removed", json::array())) {
        if (auto p = path_of_uri(f.value("uri", ""))) workspace_.remove_folder(normal_path(*p));
    }
    for (const json& f : event.value("added", json::array())) {
        std::string uri = f.value("uri", "");
        if (auto p = path_of_uri(uri)) workspace_.add_folder(uri, normal_path(*p));
        else log("tms7lsp: workspace folder " + uri + " is not a file: URI: ignored\n");
    }
    // The next run_due lists the sources again; the roots are marked as well because their include
    // directories may differ now.
    scanned_ = false;
    for (auto& [root, entry] : roots_) dirty_.insert(root);
    schedule();
}

void Session::config_changed(const std::string& path, const std::string* text) {
    // A tms7.toml that is not the configuration of a workspace folder has no effect here.
    WorkspaceFolder* folder = workspace_.folder_with_config(path);
    if (folder == nullptr) return;
    workspace_.load_config(*folder, text);
    scanned_ = false;  // the modules may have changed
    for (auto& [root, entry] : roots_) dirty_.insert(root);
    schedule();
}

// ----- analyses -----

void Session::schedule() { deadline_ = clock_() + options_.debounce_ms; }

// Each schedule() sets the deadline anew, so a burst of changes is analysed once: with a delay of
// 30, changes at 1000, 1010 and 1020 ms leave one deadline at 1050. The deadline counts only while
// a root is dirty or a scan is outstanding.
std::optional<std::int64_t> Session::next_deadline() const {
    return dirty_.empty() && scanned_ ? std::nullopt : deadline_;
}

bool Session::is_included_elsewhere(const std::string& path) const {
    for (const auto& [root, entry] : roots_) {
        if (root != path && entry.analysis.covers(path)) return true;
    }
    return false;
}

// Marks the roots whose result depends on this path: the file's own, those that read it, and those
// that looked for it in vain, since the file may exist now. A path that no root depends on becomes
// a root itself if it is an open source, so an opened include file does not get an analysis of its
// own.
void Session::mark_dirty_for(const std::string& path) {
    bool covered = false;
    for (const auto& [root, entry] : roots_) {
        if (root == path || entry.analysis.covers(path) ||
            std::find(entry.analysis.missing.begin(), entry.analysis.missing.end(), path) !=
                entry.analysis.missing.end()) {
            dirty_.insert(root);
            covered = true;
        }
    }
    const Document* doc = documents_.find_path(path);
    if (!covered && doc != nullptr && is_source_name(path)) dirty_.insert(path);
    // A document closed before its first analysis is no longer waiting for one.
    if (doc == nullptr && roots_.count(path) == 0) dirty_.erase(path);
    schedule();
}

void Session::drop_root(const std::string& root) {
    auto found = roots_.find(root);
    if (found == roots_.end()) return;
    // The index goes before the analysis it was built from: it is found through that object and
    // points into its texts.
    indexes_.forget(found->second.analysis);
    roots_.erase(found);
}

void Session::reanalyse(const std::string& root) {
    const Document* doc = documents_.find_path(root);
    // Tests with count first, because operator[] would create the root.
    bool from_workspace = roots_.count(root) != 0 && roots_[root].from_workspace;
    // Refused documents are not assembled, and a closed file remains a root only if the workspace
    // scan found it.
    if ((doc != nullptr && !doc->refusal.empty()) || (doc == nullptr && !from_workspace)) {
        drop_root(root);
        return;
    }
    AnalysisRequest request;
    request.root = root;
    request.base_dir = workspace_.base_dir_of(root);
    request.include_dirs = workspace_.include_dirs_of(root);
    for (const auto& [uri, d] : documents_.all()) {
        // The request points at the documents' texts instead of copying them, so no document may
        // change until analyse returns. Open texts stand in for the files on disk.
        if (!d.path.empty() && d.refusal.empty()) request.open_texts[d.path] = &d.text;
    }
    Root& entry = roots_[root];
    entry.from_workspace = from_workspace;
    // The old analysis goes first: two of a large source are never held at once.
    entry.analysis = Analysis{};
    entry.analysis = analyse(request);
    // The new analysis sits at the same address as the old one, so the generation is what tells
    // IndexCache that its index is out of date.
    entry.analysis.generation = ++generation_;
}

void Session::scan_workspace() {
    scanned_ = true;
    std::vector<std::string> sources = workspace_.sources();
    std::set<std::string> wanted(sources.begin(), sources.end());
    // Sources that have vanished from the workspace lose the flag here, and drop_unneeded_roots
    // later removes those that are not open.
    for (auto& [root, entry] : roots_) entry.from_workspace = wanted.count(root) != 0;
    for (const std::string& s : sources) {
        auto found = roots_.find(s);
        if (found == roots_.end() || dirty_.count(s) != 0) {
            // Must be set before the call: reanalyse drops a closed file whose root lacks the
            // flag.
            roots_[s].from_workspace = true;
            reanalyse(s);
            // Taken out of the set so that run_due does not analyse it a second time after the
            // scan.
            dirty_.erase(s);
        }
        // Roots finished so far stay in roots_, so a resumed scan goes past them unless they were
        // dropped or marked dirty meanwhile.
        if (cancelled()) {
            scanned_ = false;  // finished at the next occasion
            return;
        }
    }
}

void Session::drop_unneeded_roots() {
    // A source included by another analysed source is no root of its own,
    // unless it is a project's module; mutual includes keep both.
    std::vector<std::string> drop;
    for (const auto& [root, entry] : roots_) {
        if (workspace_.is_module(root)) continue;
        bool included = false;
        for (const auto& [other, other_entry] : roots_) {
            // If main includes util and util does not include main, util is dropped even while it
            // is open, and its diagnostics come from main's analysis.
            if (other != root && other_entry.analysis.covers(root) && !entry.analysis.covers(other)) included = true;
        }
        bool open = documents_.find_path(root) != nullptr;
        if (included || (!open && !entry.from_workspace)) drop.push_back(root);
    }
    // Erased after the loop, so that all decisions rest on the same set of roots and no iterator
    // is invalidated.
    for (const std::string& root : drop) drop_root(root);
}

void Session::run_due(bool force) {
    if (!force && (!deadline_ || clock_() < *deadline_)) return;
    // With nothing pending, a forced call ends here, which keeps repeated look-ups cheap.
    if (dirty_.empty() && scanned_) return;
    deadline_.reset();
    // The scan runs before dirty_ is taken, because it removes from it the sources it has analysed
    // itself.
    if (!scanned_) scan_workspace();
    std::set<std::string> dirty;
    dirty.swap(dirty_);
    for (const std::string& root : dirty) reanalyse(root);
    // Needs the new analyses, whose include lists decide which roots stay, and must precede
    // publishing so that dropped roots report nothing.
    drop_unneeded_roots();
    publish_diagnostics();
}

const Analysis* Session::analysis_of(const std::string& path) {
    run_due(true);
    auto own = roots_.find(path);
    if (own != roots_.end()) return &own->second.analysis;
    const Analysis* best = nullptr;
    for (const auto& [root, entry] : roots_) {
        // The highest generation is the most recent analysis, as the counter grows with each one.
        if (entry.analysis.covers(path) && (best == nullptr || entry.analysis.generation > best->generation)) {
            best = &entry.analysis;
        }
    }
    return best;
}

std::vector<const Analysis*> Session::analyses_of(const std::string& path) {
    run_due(true);
    std::vector<const Analysis*> out;
    for (const auto& [root, entry] : roots_) {
        if (entry.analysis.covers(path)) out.push_back(&entry.analysis);
    }
    return out;
}

std::vector<const Analysis*> Session::workspace_analyses() {
    run_due(true);
    std::vector<const Analysis*> out;
    // Takes in all roots, so an open source outside the workspace folders is among them.
    for (const auto& [root, entry] : roots_) out.push_back(&entry.analysis);
    return out;
}

// ----- diagnostics -----

json Session::diagnostics_of_file(const std::string& path, const std::vector<const Analysis*>& analyses) const {
    json list = json::array();
    // An include file read by several roots yields the same diagnostic once per root; line, start,
    // code and text together identify a repeat.
    std::set<std::string> seen;
    // One line index per text, however many diagnostics it has.
    std::map<const std::string*, LineIndex> indexes;
    auto index_of = [&](const std::string* text) -> const LineIndex& {
        auto found = indexes.find(text);
        if (found == indexes.end()) found = indexes.emplace(text, LineIndex(*text)).first;
        return found->second;
    };
    for (const Analysis* a : analyses) {
        for (const AssemblerDiagnostic& d : a->diagnostics) {
            std::string file = d.file;
            bool at_root_line0 = d.kind != AssemblerDiagnostic::Kind::error && d.line == 0;
            if (at_root_line0) file = a->root;  // file errors and fatal conditions belong to the source
            if (file != path) continue;
            const std::string* text = a->text_of(path);
            std::uint32_t line = d.line > 0 ? static_cast<std::uint32_t>(d.line - 1) : 0;
            std::uint32_t from = 0, to = 0;
            if (text != nullptr) {
                std::string_view line_text = index_of(text).line(*text, line);
                auto [a_byte, b_byte] = token_at(line_text, d.line > 0 ? d.column : 0);
                // Columns are bytes, but the client counts in the agreed encoding: after a
                // two-byte "é", byte 2 is character 1 in UTF-16.
                from = character_of_byte(line_text, a_byte, encoding_);
                to = character_of_byte(line_text, b_byte, encoding_);
            }
            std::string key = std::to_string(line) + ":" + std::to_string(from) + ":" + std::to_string(d.code) + ":" + d.text;
            // At most 1000 diagnostics are listed for a file; the rest are passed over.
            if (!seen.insert(key).second || list.size() >= 1000) continue;
            json diag{{"range", range_json(line, from, to)}, {"severity", 1}, {"source", "tms7asm"}, {"message", d.text}};
            if (d.code >= 0) diag["code"] = d.code;
            json related = json::array();
            // The two lists run in parallel, one entry per macro expansion, and the shorter one
            // sets the limit.
            for (std::size_t i = 0; i < d.macro_lines.size() && i < d.macros.size(); ++i) {
                const auto& body = d.macro_lines[i];
                if (body.file.empty() || body.line <= 0) continue;
                std::uint32_t bl = static_cast<std::uint32_t>(body.line - 1);
                // Stays 0 when none of the analyses holds the macro file's text, which gives an
                // empty range at the line's start.
                std::uint32_t end = 0;
                for (const Analysis* other : analyses) {
                    if (const std::string* t = other->text_of(body.file)) {
                        end = character_of_byte(index_of(t).line(*t, bl), 0xFFFFFFFF, encoding_);
                        break;
                    }
                }
                related.push_back({{"location", {{"uri", uri_of_path(body.file)}, {"range", range_json(bl, 0, end)}}},
                                   {"message", "in expansion of macro '" + d.macros[i] + "'"}});
            }
            if (!related.empty()) diag["relatedInformation"] = related;
            list.push_back(std::move(diag));
        }
    }
    return list;
}

// Builds the complete wanted state in `now`, then sends just the differences from published_. A
// file that had diagnostics and has none now gets an empty list, which is how the client learns to
// clear it.
void Session::publish_diagnostics() {
    // The analyses that concern an open document, and every file they read.
    std::vector<const Analysis*> live;
    std::set<std::string> files;
    for (const auto& [root, entry] : roots_) {
        bool concerns_open = false;
        for (const auto& [path, text] : entry.analysis.files) {
            if (documents_.find_path(path) != nullptr) concerns_open = true;
        }
        if (!concerns_open) continue;
        live.push_back(&entry.analysis);
        for (const auto& [path, text] : entry.analysis.files) files.insert(path);
    }
    std::map<std::string, json> now;
    for (const std::string& path : files) now[uri_of_path(path)] = diagnostics_of_file(path, live);
    for (const WorkspaceFolder& folder : workspace_.folders()) {
        if (!folder.has_config) continue;
        json list = json::array();
        for (const ConfigError& e : folder.config_errors) {
            // Column 5 gives the range 4 to 5, and an unknown column 0 gives 0 to 1, so the mark
            // is one character wide.
            std::uint32_t c = e.column > 0 ? e.column - 1 : 0;
            list.push_back({{"range", range_json(e.line > 0 ? e.line - 1 : 0, c, c + 1)},
                            {"severity", 1},
                            {"source", "tms7lsp"},
                            {"message", e.text}});
        }
        now[uri_of_path(folder.config_path())] = list;
    }
    for (const auto& [uri, doc] : documents_.all()) {
        if (doc.refusal.empty()) continue;
        // Written last, so the refusal replaces any list entered above under the same URI.
        now[uri] = json::array({{{"range", range_json(0, 0, 0)},
                                 {"severity", 1},
                                 {"source", "tms7lsp"},
                                 {"message", "The document " + doc.refusal + "; it is not assembled."}}});
    }
    for (auto& [uri, list] : now) {
        auto old = published_.find(uri);
        if (old != published_.end() && old->second == list) continue;
        // Nothing was sent for this file before, so there is nothing to clear: the empty list is
        // remembered but not sent.
        if (old == published_.end() && list.empty()) {
            published_[uri] = list;
            continue;
        }
        json params{{"uri", uri}, {"diagnostics", list}};
        if (const Document* doc = documents_.find(uri)) params["version"] = doc->version;
        notify("textDocument/publishDiagnostics", params);
        published_[uri] = list;
    }
    for (auto it = published_.begin(); it != published_.end();) {
        if (now.count(it->first) != 0) {
            ++it;
            continue;
        }
        // The file has left the set, for example because its root was dropped. The client is told
        // only if it still shows something.
        if (!it->second.empty()) notify("textDocument/publishDiagnostics", {{"uri", it->first}, {"diagnostics", json::array()}});
        it = published_.erase(it);
    }
}

}  // namespace tms7::lsp
