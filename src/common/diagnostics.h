// Messages of the tools other than the assembler's console: what went wrong
// or looks doubtful, where (a file and line, a module, an address) when that
// is known, and one printer that writes them all the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

enum class Severity : std::uint8_t {
    error,
    warning,
    note,
    report,  // the tool's account of a run (a summary, a failed expectation): no label
};

// Where a message belongs; every part may be missing.
struct Place {
    Place() = default;
    explicit Place(std::string in_file, std::uint32_t at_line = 0, std::uint32_t at_column = 0)
        : file(std::move(in_file)), line(at_line), column(at_column) {}

    std::string file;
    std::uint32_t line = 0;    // from 1; 0: none
    std::uint32_t column = 0;  // from 1; 0: none
    std::string module;
    std::optional<std::uint16_t> address;

    bool empty() const { return file.empty() && module.empty() && !address; }
};

struct Diagnostic {
    Severity severity = Severity::error;
    Place where;
    std::string text;

    bool is_error() const { return severity == Severity::error; }
};

// The messages of one run, in the order they were found.
struct Diagnostics {
    std::vector<Diagnostic> messages;

    void add(Severity severity, std::string text, Place where = {}) {
        messages.push_back({severity, std::move(where), std::move(text)});
    }
    void error(std::string text, Place where = {}) { add(Severity::error, std::move(text), std::move(where)); }
    void warning(std::string text, Place where = {}) { add(Severity::warning, std::move(text), std::move(where)); }
    void report(std::string text) { add(Severity::report, std::move(text)); }
    bool has_errors() const;
};

// The place of a reader's message "line N: TEXT" about `file`: the file and
// line, and TEXT left in `text`; just the file when the text names no line.
Place place_in_file(const std::string& file, std::string& text);

enum class DiagnosticStyle : std::uint8_t {
    plain,  // TOOL: error: FILE: line N: TEXT
    gnu,    // FILE:LINE:COL: error: TEXT where a file is known, else as plain
};

// One message as one line, with its newline.
std::string format_diagnostic(std::string_view tool, const Diagnostic& diagnostic,
                              DiagnosticStyle style = DiagnosticStyle::plain);
// Every message, in order.
std::string format_diagnostics(std::string_view tool, const Diagnostics& diagnostics,
                               DiagnosticStyle style = DiagnosticStyle::plain);

}  // namespace tms7
