/*
 * Turns collected messages into text, one line each, and splits a reader's "line N: " prefix into
 * a place. Both styles share the severity label and the place text; the gnu style moves file, line
 * and column to the front and leaves module and address after the label. File names pass through
 * printable_name, while module and message text are copied as they are.
 */
#include "common/diagnostics.h"

#include <cstdio>

#include "common/printable.h"

namespace tms7 {

namespace {

std::string_view label(Severity severity) {
    switch (severity) {
    case Severity::error: return "error: ";
    case Severity::warning: return "warning: ";
    case Severity::note: return "note: ";
    case Severity::report: return "";
    }
    return "";
}

std::string hex_address(std::uint16_t address) {
    char text[8];
    std::snprintf(text, sizeof text, "%04XH", address);
    return text;
}

// The place as the plain form writes it before the text: "FILE: line N: ",
// "module M: ", "F000H: ".
std::string plain_place(const Place& where) {
    std::string out;
    if (!where.file.empty()) {
        out += printable_name(where.file) + ": ";
        // A line number is shown only along with a file; without one it is dropped.
        if (where.line != 0) out += "line " + std::to_string(where.line) + ": ";
    }
    if (!where.module.empty()) out += "module " + where.module + ": ";
    if (where.address) out += hex_address(*where.address) + ": ";
    return out;
}

}  // namespace

bool Diagnostics::has_errors() const {
    for (const Diagnostic& d : messages) {
        if (d.is_error()) return true;
    }
    return false;
}

Place place_in_file(const std::string& file, std::string& text) {
    Place where{file};
    constexpr std::string_view LINE = "line ";
    if (text.rfind(LINE, 0) != 0) return where;
    std::size_t end = LINE.size();
    std::uint32_t line = 0;
    // The bound stops after nine significant digits, so the number cannot overflow 32 bits; a
    // longer one then fails the ": " test below.
    while (end < text.size() && text[end] >= '0' && text[end] <= '9' && line < 100000000) {
        line = line * 10 + static_cast<std::uint32_t>(text[end] - '0');
        ++end;
    }
    if (end == LINE.size() || line == 0 || text.compare(end, 2, ": ") != 0) return where;
    where.line = line;
    text.erase(0, end + 2);
    return where;
}

std::string format_diagnostic(std::string_view tool, const Diagnostic& d, DiagnosticStyle style) {
    std::string out;
    if (style == DiagnosticStyle::gnu && !d.where.file.empty()) {
        out = printable_name(d.where.file) + ":";
        if (d.where.line != 0) {
            out += std::to_string(d.where.line) + ":";
            if (d.where.column != 0) out += std::to_string(d.where.column) + ":";
        }
        // With the file cleared, plain_place skips file and line, already written, and adds just
        // module and address.
        Place rest = d.where;
        rest.file.clear();
        out += " " + std::string(label(d.severity)) + plain_place(rest) + d.text + "\n";
        return out;
    }
    out = std::string(tool) + ": " + std::string(label(d.severity)) + plain_place(d.where) + d.text + "\n";
    return out;
}

std::string format_diagnostics(std::string_view tool, const Diagnostics& diagnostics, DiagnosticStyle style) {
    std::string out;
    for (const Diagnostic& d : diagnostics.messages) out += format_diagnostic(tool, d, style);
    return out;
}

}  // namespace tms7
