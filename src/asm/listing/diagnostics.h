// Error codes with their fixed messages, and the one path every error takes
// to the list file and the console.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>

namespace tms7 {

struct Assembler;

enum ErrorCode : std::uint8_t {
    ERR_INTERNAL = 0, ERR_INVALID_CHAR = 1, ERR_INVALID_DIGIT = 2, ERR_LINE_TOO_LONG = 3,
    ERR_VALUE_RANGE = 4, ERR_SYNTAX = 5, ERR_EXPR_COMPLEX = 6, ERR_INVALID_LABEL = 7,
    ERR_UNDEFINED_LABEL = 8, ERR_INVALID_STRING = 9, ERR_INVALID_INSTRUCTION = 10,
    ERR_MISSING_END = 11, ERR_SPACE_EXPECTED = 12, ERR_TYPE_CONFLICT = 13,
    ERR_UNMATCHED_MODULE = 14, ERR_BAD_NESTING = 15, ERR_UNMATCHED_MACRO = 16,
    ERR_MACRO_STACK = 17, ERR_UNKNOWN_MACRO_DIRECTIVE = 18, ERR_MACRO_PARAM_RANGE = 19,
    ERR_TOO_MANY_EXTERNALS = 20, ERR_MULTIPLE_DECL = 21, ERR_FILE_NESTING = 22,
    ERR_NO_SUCH_FILE = 23, ERR_OPERAND_COMBINATION = 24, ERR_RELOCATION_MISMATCH = 25,
    ERR_NOT_ABSOLUTE = 26, ERR_OPERATOR_NOT_ALLOWED = 27, ERR_DUPLICATE_LABEL = 28,
};
static_assert(ERR_DUPLICATE_LABEL == 28);

std::string_view error_message(std::uint8_t code);

// The 1-based column, in the line as stored (a tab counting one), of the
// character at `column` of the line with its tabs expanded.
int stored_column(const std::string& stored, int column);

// What --gnu-errors has written. An error reported in both passes would
// appear twice in an editor's error list; each distinct error line (with its
// notes) is written once.
struct DiagnosticsState {
    std::unordered_set<std::string> gnu_lines_written;
};

// Reports `code` if `pass` is the running pass (0 pass 1, 1 pass 2), no error
// was reported on this line yet and assembly is not switched off.
void report_error(Assembler& as, int pass, std::uint8_t code);
// While suppressed, report_error gives no message for the current line (the
// driver suppresses errors on lines read while a macro is being defined; a
// macro call suppresses them while it reads its arguments).
void suppress_line_errors(Assembler& as, bool suppressed);
// Lifts the suppression, then reports: for the messages that are shown even
// on a line whose errors are otherwise suppressed.
void report_error_unsuppressed(Assembler& as, int pass, std::uint8_t code);
// report_error, with `detail` in place of the message on the --gnu-errors
// line (the console and listing show the message as always).
void report_error_with_detail(Assembler& as, int pass, std::uint8_t code, const std::string& detail);

// With --gnu-errors, "FILE: error: TEXT" on the error stream (once), for a
// fault that belongs to no source line, such as a file that cannot be opened.
void report_file_error(Assembler& as, const std::string& file, const std::string& text);

// Console text that --quiet holds back (the banner, the summaries): written
// at once without --quiet, else kept until release_console_text.
void write_console_text(Assembler& as, std::string_view text);
// Writes what was held back; from then on nothing is held. Called before the
// first diagnostic and before a fatal message.
void release_console_text(Assembler& as);

}  // namespace tms7
