// textDocument/formatting and rangeFormatting: the lines laid out in the
// columns of the project's [format] table, given as edits only when the
// source assembles to the same object bytes afterwards. A source the server
// assembles for itself is checked with format_checked, its include files
// served from the analysis (the editor's unsaved texts included); an include
// file is checked by assembling each source that includes it again with the
// formatted text in its place. A refusal is shown to the user with its
// reason, and no edit is made.
#include "lsp/editing_support.h"
#include "lsp/format.h"
#include "lsp/knowledge_text.h"

namespace tms7::lsp {
namespace {

std::string last_part(std::string_view name) {
    std::size_t cut = name.find_last_of("/\\:");
    return upper_text(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

// Include files by the name the assembler opens them with: first a file of
// the analysis the source named so, then one of the analysis or the open
// documents with that file name.
IncludeReader include_reader(const Session& session, const Analysis* analysis, const std::string& own_path) {
    return [&session, analysis, own_path](const std::string& name) -> std::optional<std::string> {
        std::string wanted = upper_text(name), file_name = last_part(name);
        if (analysis != nullptr) {
            for (const FactFile& f : analysis->facts.files) {
                if (f.path == own_path || upper_text(f.name) != wanted) continue;
                if (const std::string* text = analysis->text_of(f.path)) return *text;
            }
            for (const auto& [path, text] : analysis->files) {
                if (path != own_path && last_part(path) == file_name) return text;
            }
        }
        for (const auto& [uri, document] : session.documents().all()) {
            if (!document.path.empty() && document.path != own_path && last_part(document.path) == file_name) {
                return document.text;
            }
        }
        return std::nullopt;
    };
}

FormatOptions options_of(const Session& session, const std::string& path, const json& params) {
    FormatOptions options;
    if (const WorkspaceFolder* folder = session.workspace().folder_of(path)) {
        const ProjectConfig& c = folder->config;
        if (c.operation_column > 0) options.columns.operation = c.operation_column - 1;
        if (c.operand_column > 0) options.columns.operands = c.operand_column - 1;
        if (c.comment_column > 0) options.columns.comment = c.comment_column - 1;
    }
    // The assembler expands a tab to the next multiple of 8: tabs are used
    // only when the editor shows them so.
    const json& o = params.value("options", json::object());
    bool spaces = o.is_object() && o.contains("insertSpaces") && o["insertSpaces"].is_boolean()
                      ? o["insertSpaces"].get<bool>()
                      : true;
    bool tab_size_8 = o.is_object() && o.contains("tabSize") && o["tabSize"].is_number_integer() &&
                      o["tabSize"].get<std::int64_t>() == 8;
    options.tabs = !spaces && tab_size_8;
    return options;
}

// An include file's edits, checked against every source that includes it.
FormatCheck check_include(Session& session, const Document& document, const FormatOptions& options,
                          LineRange range) {
    FormatCheck check;
    std::vector<LineEdit> edits = format_source(document.text, options, range);
    if (edits.empty()) {
        check.accepted = true;
        return check;
    }
    std::string formatted = apply_line_edits(document.text, edits);
    for (const Analysis* before : session.analyses_of(document.path)) {
        if (before->object.empty()) {
            check.refusal = "the source including it gives no object file, so the result cannot be checked";
            return check;
        }
        AnalysisRequest request;
        request.root = before->root;
        request.base_dir = before->base_dir;
        request.include_dirs = session.workspace().include_dirs_of(before->root);
        for (const auto& [uri, d] : session.documents().all()) {
            if (!d.path.empty() && d.refusal.empty()) request.open_texts[d.path] = &d.text;
        }
        request.open_texts[document.path] = &formatted;
        Analysis after = analyse(request);
        if (after.exit_code != before->exit_code || after.object != before->object) {
            check.refusal = "the formatted file would make " + last_part(before->root) +
                            " assemble to other object bytes";
            return check;
        }
    }
    check.accepted = true;
    check.edits = std::move(edits);
    return check;
}

json text_edits(const Document& document, const std::vector<LineEdit>& edits, PositionEncoding encoding) {
    json out = json::array();
    for (const LineEdit& e : edits) {
        std::string_view line = document.lines.line(document.text, e.line);
        json range = line_range(line, e.line, e.column, e.column + e.length, encoding);
        out.push_back({{"range", range}, {"newText", e.text}});
    }
    return out;
}

json format(Session& session, const json& params, bool in_range) {
    const Document& document = session.open_document(params);
    LineRange range;
    if (in_range) {
        const json& r = params.at("range");
        range.first = line_of(r.at("start"));
        range.last = line_of(r.at("end"));
        // A range ending at the start of a line leaves that line out.
        if (range.last > range.first && r.at("end").at("character") == 0) --range.last;
    }
    FormatOptions options = options_of(session, document.path, params);
    FormatCheck check;
    if (!document.refusal.empty()) {
        check.refusal = "the document " + document.refusal;
    } else {
        const Analysis* analysis = document.path.empty() ? nullptr : session.analysis_of(document.path);
        if (analysis != nullptr && analysis->root != document.path) {
            check = check_include(session, document, options, range);
        } else {
            // The source's own name where it fits the assembler's file names (it names the module).
            std::string name = last_part(document.path);
            if (name.empty() || name.size() > 12) name = "SOURCE.ZSX";
            check = format_checked(document.text, include_reader(session, analysis, document.path), options, range,
                                   name);
        }
    }
    if (!check.accepted) {
        std::string file = document.path.empty() ? document.uri : last_part(document.path);
        session.show_message(2, "Formatting left " + file + " as it was: " + check.refusal + ".");
        return json::array();
    }
    return text_edits(document, check.edits, session.encoding());
}

}  // namespace

void register_formatting(Registry& registry) {
    registry.request("textDocument/formatting", [](Session& s, const json& p) { return format(s, p, false); });
    registry.request("textDocument/rangeFormatting", [](Session& s, const json& p) { return format(s, p, true); });
    registry.capability([](json& caps, const Session&) {
        caps["documentFormattingProvider"] = true;
        caps["documentRangeFormattingProvider"] = true;
    });
}

}  // namespace tms7::lsp
