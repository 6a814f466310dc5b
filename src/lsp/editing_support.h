// What the editing features (hover, completion, signature help, tokens,
// folding, formatting) share: the place a request points at, the analysis
// that matches the document's text, and small look-ups in a run's facts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/server.h"

namespace tms7::lsp {

// A request's document and position: the line's text and the byte offset of
// the position in it.
struct RequestPlace {
    const Document* document = nullptr;
    std::string path;
    std::uint32_t line = 0;       // 0-based
    std::string_view line_text;   // without its line end
    std::uint32_t byte = 0;       // offset in line_text
};

// The open document and `position` of a request's params; throws RpcError
// for a document that is not open and json errors for malformed params.
RequestPlace request_place(const Session& session, const json& params);

// The line of a protocol position; throws RpcError INVALID_PARAMS for a
// negative or missing one.
std::uint32_t line_of(const json& position);

// The protocol range of bytes [from, to) of line `line` with text `text`.
json line_range(std::string_view text, std::uint32_t line, std::uint32_t from, std::uint32_t to,
                PositionEncoding encoding);

// The analysis covering the document whose facts describe its present
// text; null when there is none (not a source, refused, or not analysed).
const Analysis* current_analysis(Session& session, const Document& document);

// The chip of the project holding `path`; empty outside a project or without `chip`.
std::string chip_of(const Session& session, const std::string& path);

// The module of `facts` at line `line` (1-based) of file `file`: the last
// module starting at or before it, counted in the main source through the
// include lines; FACT_NONE when none is known.
std::uint32_t module_at(const SourceFacts& facts, std::uint32_t file, std::uint32_t line);

// The macro named `name` (with its #, as written: names are case-sensitive); null for none.
const FactMacro* find_macro(const SourceFacts& facts, std::string_view name);

// The file name shown in hovers: the last part of the file's path.
std::string fact_file_name(const SourceFacts& facts, std::uint32_t file);

// Whether the client takes snippets in completion items.
bool client_takes_snippets(const Session& session);

}  // namespace tms7::lsp
