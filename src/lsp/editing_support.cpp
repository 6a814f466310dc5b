/*
 * Turns the parameters of editing requests into a document, a line and a byte offset, and answers
 * small questions about an analysis for the features. Positions are checked as they are read, so
 * that a bad one ends the request with an error. Facts carry line numbers of the text that was
 * analysed, which is why current_analysis compares that text with the open one before handing the
 * analysis out.
 */
#include "lsp/editing_support.h"

namespace tms7::lsp {

namespace {

// Negative numbers and fractions such as 3.5 are not held as unsigned integers and fail the first
// test; the second refuses values that the 32-bit result would cut off.
std::uint32_t unsigned_of(const json& value, const char* what) {
    if (!value.is_number_unsigned() || value.get<std::uint64_t>() > UINT32_MAX) {
        throw RpcError{rpc::INVALID_PARAMS, std::string(what) + " is no unsigned integer"};
    }
    return value.get<std::uint32_t>();
}

}  // namespace

std::uint32_t line_of(const json& position) { return unsigned_of(position.at("line"), "position.line"); }

RequestPlace request_place(const Session& session, const json& params) {
    RequestPlace place;
    place.document = &session.open_document(params);
    place.path = place.document->path;
    const json& position = params.at("position");
    place.line = line_of(position);
    std::uint32_t character = unsigned_of(position.at("character"), "position.character");
    // The view points into the document's text, so a RequestPlace must not outlive the next edit.
    // A line beyond the end gives an empty view.
    place.line_text = place.document->lines.line(place.document->text, place.line);
    place.byte = byte_of_character(place.line_text, character, session.encoding());
    return place;
}

json line_range(std::string_view text, std::uint32_t line, std::uint32_t from, std::uint32_t to,
                PositionEncoding encoding) {
    return {{"start", {{"line", line}, {"character", character_of_byte(text, from, encoding)}}},
            {"end", {{"line", line}, {"character", character_of_byte(text, to, encoding)}}}};
}

const Analysis* current_analysis(Session& session, const Document& document) {
    if (document.path.empty() || !document.refusal.empty()) return nullptr;
    const Analysis* analysis = session.analysis_of(document.path);
    if (analysis == nullptr) return nullptr;
    const std::string* text = analysis->text_of(document.path);
    // After an edit the texts differ until the document is analysed again, and the result is null
    // for that time.
    if (text == nullptr || *text != document.text) return nullptr;
    return analysis;
}

std::string chip_of(const Session& session, const std::string& path) {
    const WorkspaceFolder* folder = session.workspace().folder_of(path);
    return folder != nullptr ? folder->config.chip : std::string();
}

namespace {

// A place of an include file as the place of the include line in the main
// source that brought it in (through every level).
std::pair<std::uint32_t, std::uint32_t> main_source_place(const SourceFacts& facts, std::uint32_t file,
                                                          std::uint32_t line) {
    for (std::size_t depth = 0; depth < facts.files.size() && file < facts.files.size(); ++depth) {
        const FactFile& f = facts.files[file];
        if (f.included_from == FACT_NONE || f.included_from == file) break;
        line = f.include_line;
        file = f.included_from;
    }
    return {file, line};
}

}  // namespace

std::uint32_t module_at(const SourceFacts& facts, std::uint32_t file, std::uint32_t line) {
    // A lone module is the answer for every line, even one before its start.
    if (facts.modules.size() == 1) return 0;
    auto [at_file, at_line] = main_source_place(facts, file, line);
    std::uint32_t found = FACT_NONE;
    for (std::size_t m = 0; m < facts.modules.size(); ++m) {
        const FactModule& module = facts.modules[m];
        if (module.file == FACT_NONE) continue;
        auto [start_file, start_line] = main_source_place(facts, module.file, module.first_line);
        if (start_file == at_file && start_line <= at_line) found = static_cast<std::uint32_t>(m);
    }
    return found;
}

const FactMacro* find_macro(const SourceFacts& facts, std::string_view name) {
    for (const FactMacro& m : facts.macros) {
        // A macro has its name through its symbol; an entry whose symbol index lies outside the
        // table is passed over.
        if (m.symbol < facts.symbols.size() && facts.symbols[m.symbol].name == name) return &m;
    }
    return nullptr;
}

std::string fact_file_name(const SourceFacts& facts, std::uint32_t file) {
    if (file >= facts.files.size()) return {};
    const std::string& path = facts.files[file].path.empty() ? facts.files[file].name : facts.files[file].path;
    std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool client_takes_snippets(const Session& session) {
    const json* at = &session.client_capabilities();
    // Any level of the capabilities may be left out by the client, so each is tested before
    // stepping into it.
    for (const char* key : {"textDocument", "completion", "completionItem", "snippetSupport"}) {
        if (!at->is_object() || !at->contains(key)) return false;
        at = &(*at)[key];
    }
    return at->is_boolean() && at->get<bool>();
}

}  // namespace tms7::lsp
