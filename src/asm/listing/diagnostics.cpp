/*
 * Turns error codes into message text and sends each reported error to the list file, the console
 * and, when asked for, a one-line error stream form and a diagnostic sink. Source line errors all
 * pass through report_error_with_detail, which decides from the driver state whether the error
 * counts, then builds the text and hands it out. One flag, line_error_reported, serves both to
 * limit a line to one error and to suppress errors on purpose. Console text held back under the
 * quiet option is released ahead of the first error, so output keeps its order.
 */
#include "listing/diagnostics.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>

#include "assembler.h"
#include "listing/listing.h"
#include "scanner/scanner.h"
#include "source/source_files.h"
#include "symbols/symbols.h"

namespace tms7 {

namespace {

// Indexed by the ErrorCode value, so the order must match the enum. Entries 8, 17 and 22 end where
// diagnostic_message appends a label, a depth or a limit.
constexpr std::array<std::string_view, 29> messages = {
    "INTERNAL ALIGN ERROR, CALL VELDORA",
    "Invalid character",
    "Invalid digit",
    "Too long line",
    "Value out of range",
    "Syntax error",
    "Expression too complex",
    "Invalid label",
    "Undefined label: ",
    "Invalid string constant",
    "Invalid instruction",
    "Missing END-statement",
    "Space or end-of-line expected",
    "Type conflict",
    "Unmatched NAME, MODULE, END or ENDMOD",
    "Bad ELSE or ENDIF nesting",
    "Unmatched MACRO or ENDMAC",
    "Over or underflow in macro stack, v=",
    "Unknown \"\\\" directive in macro",
    "Macro parameter out of range",
    "Too many externals or segments defined",
    "Multiple or invalid declaration",
    "Too deep file nesting, >",
    "No such file",
    "Invalid operand combination",
    "Expression <> current relocation",
    "Expression is not absolute",
    "Operator not allowed here",
    "Duplicate label",
};

constexpr std::size_t ERROR_FILE_NAME_WIDTH = 58;

// The name of the file the running pass reads, lower case, cut to its field
// and up to its first blank.
std::string error_file_name(Assembler& as) {
    const OpenFile& file = as.source.source_files[as.driver.pass_index][as.pass().file_level];
    std::string name;
    for (char c : file_name_of(file)) {
        if (name.size() >= ERROR_FILE_NAME_WIDTH || c == ' ') break;
        name += static_cast<char>(ascii_lower(static_cast<std::uint8_t>(c)));
    }
    return name;
}

// The message of the code with the extra text some messages carry.
std::string diagnostic_message(const Assembler& as, std::uint8_t code) {
    std::string text(error_message(code));
    if (code == ERR_UNDEFINED_LABEL) {
        // token_text counts from 1, so the length is capped at TEXT_BUFFER_SIZE - 1 to keep the
        // last index inside the buffer.
        int length = as.token.token_length < TEXT_BUFFER_SIZE ? as.token.token_length : TEXT_BUFFER_SIZE - 1;
        for (int i = 1; i <= length; ++i) text += static_cast<char>(as.token.token_text[i]);
    } else if (code == ERR_MACRO_STACK) {
        text += std::to_string(as.driver.macro_stack_depth);
    } else if (code == ERR_FILE_NESTING) {
        text += std::to_string(MAX_FILE_LEVEL);
    }
    return text;
}

std::string format_diagnostic(Assembler& as, const std::string& message) {
    const PassState& ps = as.pass();
    std::string text = "Error in " + std::to_string(ps.line_number);
    // With an include seen, the head reads like: Error in 120/7 in "defs.inc" : Syntax error.
    // Otherwise it is just: Error in 120: Syntax error.
    if (as.source.include_seen) {
        text += "/" + std::to_string(ps.file_line_number) + " in \"" + error_file_name(as) + "\" ";
    }
    text += ": " + message + '\n';
    const SourceState& src = as.source;
    for (int i = 1; i <= src.line_length && src.source_line[i] != END_OF_LINE; ++i) {
        text += static_cast<char>(src.source_line[i]);
    }
    text += '\n';
    // line_position stands just past the token, so this is the token's first column. Position 12
    // with length 3 gives column 9: eight blanks, then the caret. Column 1 or less puts the caret
    // at the left edge.
    int column = as.token.line_position - as.token.token_length;
    if (column >= 2) text.append(static_cast<std::size_t>(column - 1), ' ');
    text += "^\n";
    return text;
}

}  // namespace

// Walks the stored characters, with `expanded` holding the columns used before character i. For a
// tab followed by MOV, column 9 gives 2 (the M), while columns 1 to 8 all give 1, the tab itself.
int stored_column(const std::string& stored, int column) {
    int expanded = 0;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A tab reaches to the next multiple of 8: after 3 columns it is 5 wide.
        int width = stored[i] == '\t' ? 8 - expanded % 8 : 1;
        if (column <= expanded + width) return static_cast<int>(i) + 1;
        expanded += width;
    }
    // Past the end, each further column counts one: for a stored "AB", column 3 gives 3 and column
    // 5 gives 5.
    return static_cast<int>(stored.size()) + 1 + (column > expanded + 1 ? column - expanded - 1 : 0);
}

namespace {

constexpr std::size_t MACRO_NOTES_LIMIT = 20;

// Writes `error_line` and the lines that follow it, unless that error line
// was written before.
void write_gnu_once(Assembler& as, std::string error_line, const std::string& notes) {
    // The key is the error line alone, without newline or notes, so the same error reached through
    // different macros is still written once.
    if (!as.diagnostics.gnu_lines_written.insert(error_line).second) return;
    error_line += '\n';
    as.platform.console.write_error(error_line + notes);
}

// Where the body line that frame `n` is expanding stands: the innermost
// frame's is the line being assembled, an outer one's the line of the call
// it made. Known when the places of body lines are kept (debug_record.h).
AssemblerDiagnostic::BodyLine macro_body_line(const Assembler& as, std::size_t n) {
    const std::vector<MacroFrame>& frames = as.macros.frames;
    // With frames 0 to 3, frame 3 takes the current line position and frame 2 the position kept in
    // frame 3 when it was called.
    MacroPosition position = n + 1 < frames.size() ? frames[n + 1].call_line_position : as.macros.line_position;
    std::int32_t body = debug_body_line_at(as, position);
    AssemblerDiagnostic::BodyLine line;
    if (body < 0) return line;
    const DebugBodyLine& stored = as.debug.body_lines[static_cast<std::size_t>(body)];
    if (stored.file < as.debug.run_files.size()) line.file = as.debug.run_files[stored.file].path;
    line.line = static_cast<int>(stored.line);
    return line;
}

// The error of the current line with its place: the outermost macro call for
// a line of an expansion, with the macros being expanded, innermost first.
AssemblerDiagnostic line_diagnostic(Assembler& as, std::uint8_t code, const std::string& message) {
    const PassState& ps = as.pass();
    const std::vector<MacroFrame>& frames = as.macros.frames;
    // frames[0] is the base, so a call is active only from two frames on, and frames[1] is the
    // outermost call.
    bool in_macro = as.driver.expanding_macro && frames.size() > 1;
    int level = in_macro ? frames[1].call_file_level : ps.file_level;
    int column = in_macro ? frames[1].call_column : as.token.line_position - as.token.token_length;
    if (column < 1) column = 1;
    const OpenFile& file = as.source.source_files[as.driver.pass_index][level];
    AssemblerDiagnostic d;
    d.code = code;
    d.pass = as.driver.pass_index;
    d.file = file.host_path.empty() ? display_name(file.name) : file.host_path;
    d.line = in_macro ? frames[1].call_file_line : ps.file_line_number;
    d.column = stored_column(as.source.stored_line, column);
    d.text = message;
    if (in_macro) {
        // frames[0] is the base frame; the innermost call is the last.
        for (std::size_t n = frames.size() - 1; n >= 1; --n) {
            // Both vectors grow together, so macro_lines[i] belongs to macros[i].
            d.macros.push_back(symbol_name(as, symbol_at(as, frames[n].macro_symbol)));
            d.macro_lines.push_back(macro_body_line(as, n));
        }
    }
    return d;
}

// The diagnostic as FILE:LINE:COL: error: MESSAGE on the error stream, with a
// note naming each macro being expanded (at most MACRO_NOTES_LIMIT).
void write_gnu_diagnostic(Assembler& as, const AssemblerDiagnostic& d) {
    // The notes repeat the error's own place, not the place of the macro body line.
    std::string place = d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": ";
    std::string notes;
    std::size_t note_count = std::min(d.macros.size(), MACRO_NOTES_LIMIT);
    for (std::size_t n = 0; n < note_count; ++n) notes += place + "note: in expansion of macro '" + d.macros[n] + "'\n";
    write_gnu_once(as, place + "error: " + d.text, notes);
}

}  // namespace

std::string_view error_message(std::uint8_t code) {
    return code < messages.size() ? messages[code] : std::string_view("Unknown error");
}

void report_error(Assembler& as, int pass, std::uint8_t code) { report_error_with_detail(as, pass, code, {}); }

void report_error_with_detail(Assembler& as, int pass, std::uint8_t code, const std::string& detail) {
    DriverState& d = as.driver;
    // A caller names the pass its error belongs to, so code run in both passes can report in just
    // one. A rejected error is neither counted nor written.
    if (pass != d.pass_index || d.line_error_reported || !d.assembling) return;
    if (d.module_error_count < std::numeric_limits<std::int32_t>::max()) d.module_error_count += 1;
    d.line_error_reported = true;
    release_console_text(as);
    // The diagnostic takes three lines: message, source line and caret. Advancing first puts a due
    // page break ahead of them instead of between them.
    list_advance(as, 3);
    std::string message = diagnostic_message(as, code);
    std::string text = format_diagnostic(as, message);
    list_write(as, text);
    // When the listing itself goes to the console, list_write has already shown the text there.
    if (!as.listing.list_to_console) as.platform.console.write(text);
    if (!as.platform.options.gnu_errors && as.platform.diagnostic_sink == nullptr) return;
    AssemblerDiagnostic diagnostic = line_diagnostic(as, code, detail.empty() ? message : detail);
    if (as.platform.options.gnu_errors) write_gnu_diagnostic(as, diagnostic);
    // The sink gets an error again if both passes report it; only the error stream drops repeats.
    if (as.platform.diagnostic_sink != nullptr) as.platform.diagnostic_sink->receive(diagnostic);
}

// Passing false also forgets an error already reported, so the same line can then report another.
void suppress_line_errors(Assembler& as, bool suppressed) { as.driver.line_error_reported = suppressed; }

void report_error_unsuppressed(Assembler& as, int pass, std::uint8_t code) {
    suppress_line_errors(as, false);
    report_error(as, pass, code);
}

// Leaves the error count, the listing and line_error_reported untouched; the sink tells these
// apart by `kind`.
void report_file_error(Assembler& as, const std::string& file, const std::string& text) {
    if (as.platform.options.gnu_errors) write_gnu_once(as, file + ": error: " + text, {});
    if (as.platform.diagnostic_sink != nullptr) {
        AssemblerDiagnostic d;
        d.kind = AssemblerDiagnostic::Kind::file_error;
        d.pass = as.driver.pass_index;
        d.file = file;
        d.text = text;
        as.platform.diagnostic_sink->receive(d);
    }
}

void write_console_text(Assembler& as, std::string_view text) {
    ListingState& l = as.listing;
    if (as.platform.options.quiet && !l.console_text_released) l.held_console_text += text;
    else as.platform.console.write(text);
}

void release_console_text(Assembler& as) {
    ListingState& l = as.listing;
    if (l.console_text_released) return;
    // Set once and never cleared here, so later calls return at once and write_console_text stops
    // holding text.
    l.console_text_released = true;
    as.platform.console.write(l.held_console_text);
    l.held_console_text.clear();
    l.held_console_text.shrink_to_fit();
}

}  // namespace tms7
