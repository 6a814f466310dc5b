/*
 * Turns the arguments of tms7asm into an AsmCommandLine and builds its help, version and usage
 * texts. One ToolDescription, made on first use, serves both jobs, so a change to the option table
 * reaches the parser and the help text together. The shared tool front end splits the arguments;
 * each recognised option then sets a field through apply, and the rest are joined in order into
 * the command tail. A bad argument ends the work at once with a message in `error`, and the other
 * fields are then incomplete.
 */
#include "driver/asm_options.h"

#include <string_view>

#include "common/numbers.h"
#include "common/tool_front.h"
#include "listing/listing.h"

namespace tms7 {

namespace {

enum AsmOptionId { GNU_ERRORS, INCLUDE_DIR, DEPS, DEBUG_INFO, QUIET, NO_PROMPT, MAX_EXPANSION_LINES };

// A new option needs an id in AsmOptionId, a row here and a case in apply. Without the case apply
// returns true and the option is accepted but has no effect.
constexpr ToolOption ASM_OPTIONS[] = {
    {GNU_ERRORS, "gnu-errors", 0, OptionValue::none, "", "errors also on stderr as FILE:LINE:COL: error: MSG"},
    {INCLUDE_DIR, "include-dir", 0, OptionValue::required, "DIR", "search DIR for includes not found (repeatable)"},
    {DEPS, "deps", 0, OptionValue::required, "FILE", "write a make rule of the source and its includes"},
    {DEBUG_INFO, "debug-info", 0, OptionValue::optional, "FILE",
     "write lines, macro calls and symbols to FILE\n(default: the object's name with .d12)"},
    {QUIET, "quiet", 0, OptionValue::none, "", "no banner or summary on the console unless errors"},
    {NO_PROMPT, "no-prompt", 0, OptionValue::none, "", "never ask: a missing or unopenable file ends the run"},
    {MAX_EXPANSION_LINES, "max-expansion-lines", 0, OptionValue::required, "N",
     "stop after N macro-expansion lines in a pass"},
};

constexpr std::string_view USAGE_ABOUT =
    "Fields are separated by commas or blanks. Default extensions: .zsx then .s12\n"
    "for the source, .lst for the listing, .r12 for the object file. Without a list\n"
    "file, errors go to the console only; the object file defaults to the source's\n"
    "base name. CON names the console. A file that cannot be opened is asked for\n"
    "again (with --no-prompt the run ends instead).\n"
    "\n"
    "Options: X cross reference, P=nn paged listing (10..150 lines), E errors only,\n"
    "         F formatted listing, W wide listing, S local symbols in the object.\n"
    "\n"
    "Arguments starting with -- are taken out before the fields are read; they\n"
    "never change a byte of the object file or the listing.\n";

constexpr std::string_view USAGE_TAIL =
    "TMS7INC: folders separated by ':', searched for include files after those of\n"
    "--include-dir.\n"
    "\n"
    "Exit code 0 without errors, 2 when any error was reported.\n";

// "V1.80/MD2": the version the sign-on banner shows.
std::string_view banner_version() {
    std::string_view banner = SIGN_ON_BANNER;
    // If the banner held no blank, rfind would give npos and npos + 1 wraps to 0, so the whole
    // banner would be taken.
    return banner.substr(banner.rfind(' ') + 1);
}

const ToolDescription& asm_tool() {
    static const ToolDescription tool = [] {
        ToolDescription t;
        t.name = "tms7asm";
        t.version = banner_version();
        t.synopsis = "[--OPTION...] SOURCE[,LIST[,OBJECT[,OPTIONS]]]\n[--OPTION...]     (asks for each file)";
        t.about = USAGE_ABOUT;
        t.options = ASM_OPTIONS;
        t.operands = "fields";
        t.closing = USAGE_TAIL;
        t.letters = false;          // "-x" is part of the command tail
        t.separate_values = false;  // and so is the argument after an option
        return t;
    }();
    return tool;
}

// Appends to what is already there and skips empty parts: ":/a::/b" adds "/a" and "/b".
void add_folders(std::vector<std::string>& folders, std::string_view list) {
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view folder = list.substr(0, colon);
        if (!folder.empty()) folders.emplace_back(folder);
        // The last folder has no colon after it. Without this break, npos + 1 would wrap to 0,
        // nothing would be removed and the loop would not end.
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
}

// Returns false with line.error set when the value is unusable. A repeated --include-dir adds a
// folder, while a repeated --deps or --debug-info replaces the earlier file name.
bool apply(const ToolArgument& argument, AsmCommandLine& line) {
    const std::string& value = argument.value;
    switch (argument.option->id) {
    case GNU_ERRORS: line.options.gnu_errors = true; break;
    case INCLUDE_DIR: line.options.include_dirs.push_back(value); break;
    case DEPS: line.options.deps_file = value; break;
    case DEBUG_INFO:
        // A plain --debug-info has no value and leaves debug_file empty, which stands for the
        // default name. An empty value after '=' is refused, since it would look the same.
        if (argument.has_value && value.empty()) {
            line.error = "--debug-info=: expected a file name after '='";
            return false;
        }
        line.options.debug_info = true;
        line.options.debug_file = value;
        break;
    case QUIET: line.options.quiet = true; break;
    case NO_PROMPT: line.options.never_prompt = true; break;
    case MAX_EXPANSION_LINES: {
        auto n = parse_number(value);
        // Text that is not a number and the number 0 get the same message, so the bound stored is
        // at least 1.
        if (!n || *n == 0) {
            line.error = "--max-expansion-lines=" + value + ": expected a number of lines from 1 to 4294967295";
            return false;
        }
        line.max_expansion_lines = *n;
        break;
    }
    }
    return true;
}

}  // namespace

AsmCommandLine parse_asm_command_line(const std::vector<std::string>& args, const char* tms7inc) {
    AsmCommandLine line;
    ToolCommandLine parsed;
    if (!parse_tool_command_line(asm_tool(), args, parsed, line.error)) return line;
    line.help = parsed.help;
    line.version = parsed.version;
    bool first = true;
    for (const ToolArgument& argument : parsed.arguments) {
        if (argument.option != nullptr) {
            if (!apply(argument, line)) return line;
            continue;
        }
        // The flag, not the length of the tail, decides about the blank, so an empty first
        // argument still counts: "" and "b" give " b".
        if (!first) line.command_tail += ' ';
        line.command_tail += argument.value;
        first = false;
    }
    // Added after the loop, because the order in include_dirs puts the folders of --include-dir
    // first.
    if (tms7inc != nullptr) add_folders(line.options.include_dirs, tms7inc);
    return line;
}

std::string asm_usage() { return tool_usage(asm_tool()); }

std::string asm_version() { return tool_version_line(asm_tool()); }

std::string asm_usage_error(const std::string& error) { return usage_error_text("tms7asm", error); }

}  // namespace tms7
