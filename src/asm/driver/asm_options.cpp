#include "driver/asm_options.h"

#include <array>
#include <string_view>

#include "common/long_options.h"
#include "common/numbers.h"
#include "listing/listing.h"

namespace tms7 {

namespace {

using AsmOption = LongOption<AsmCommandLine>;

constexpr std::array<AsmOption, 9> ASM_OPTIONS = {{
    {"help", "", "print this help and exit",
     [](AsmCommandLine& c, const std::string&) { c.help = true; }},
    {"version", "", "print the version and exit",
     [](AsmCommandLine& c, const std::string&) { c.version = true; }},
    {"gnu-errors", "", "errors also on stderr as FILE:LINE:COL: error: MSG",
     [](AsmCommandLine& c, const std::string&) { c.options.gnu_errors = true; }},
    {"include-dir", "DIR", "search DIR for includes not found (repeatable)",
     [](AsmCommandLine& c, const std::string& dir) { c.options.include_dirs.push_back(dir); }},
    {"deps", "FILE", "write a make rule of the source and its includes",
     [](AsmCommandLine& c, const std::string& file) { c.options.deps_file = file; }},
    {"quiet", "", "no banner or summary on the console unless errors",
     [](AsmCommandLine& c, const std::string&) { c.options.quiet = true; }},
    {"no-prompt", "", "never ask: a missing or unopenable file ends the run",
     [](AsmCommandLine& c, const std::string&) { c.options.never_prompt = true; }},
    {"max-expansion-lines", "N", "stop after N macro-expansion lines in a pass",
     [](AsmCommandLine& c, const std::string& value) {
         auto n = parse_number(value);
         if (!n || *n == 0)
             c.error = "--max-expansion-lines=" + value + ": expected a number of lines from 1 to 4294967295";
         else
             c.max_expansion_lines = *n;
     }},
    {"", "", "alone: ends the options; later arguments are fields",
     [](AsmCommandLine&, const std::string&) {}},
}};

constexpr std::string_view USAGE_HEAD =
    "usage: tms7asm [--OPTION...] SOURCE[,LIST[,OBJECT[,OPTIONS]]]\n"
    "       tms7asm [--OPTION...]     (asks for each file)\n"
    "\n"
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
    "never change a byte of the object file or the listing:\n";

constexpr std::string_view USAGE_TAIL =
    "\n"
    "TMS7INC: folders separated by ':', searched for include files after those of\n"
    "--include-dir.\n"
    "\n"
    "Exit code 0 without errors, 2 when any error was reported.\n";

void add_folders(std::vector<std::string>& folders, std::string_view list) {
    while (!list.empty()) {
        std::size_t colon = list.find(':');
        std::string_view folder = list.substr(0, colon);
        if (!folder.empty()) folders.emplace_back(folder);
        if (colon == std::string_view::npos) break;
        list.remove_prefix(colon + 1);
    }
}

}  // namespace

AsmCommandLine parse_asm_command_line(const std::vector<std::string>& args, const char* tms7inc) {
    AsmCommandLine line;
    std::vector<std::string> fields;
    // The last row documents the lone "--", which take_long_options handles itself.
    std::span<const AsmOption> table(ASM_OPTIONS.data(), ASM_OPTIONS.size() - 1);
    if (!take_long_options(table, args, line, fields, line.error) || !line.error.empty()) return line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) line.command_tail += ' ';
        line.command_tail += fields[i];
    }
    if (tms7inc != nullptr) add_folders(line.options.include_dirs, tms7inc);
    return line;
}

std::string asm_usage() {
    std::string text(USAGE_HEAD);
    text += describe_long_options(std::span<const AsmOption>(ASM_OPTIONS));
    text += USAGE_TAIL;
    return text;
}

std::string asm_version() {
    std::string_view banner = SIGN_ON_BANNER;
    banner.remove_prefix(banner.find_first_not_of(' '));
    return std::string(banner) + "\n";
}

}  // namespace tms7
