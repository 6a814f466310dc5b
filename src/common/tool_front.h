// The command-line front end of every tool of the toolchain: a table of
// options per tool and one set of rules for reading them, one --help layout,
// one --version line and one form of usage error.
//
// The rules: `--name`, `--name=VALUE` and, where the tool allows it,
// `--name VALUE`; letters `-o FILE` and `-oFILE`; `-f FILE` reads more
// arguments from a file where the tool takes such files; `-` alone is an
// operand (standard input or output); `--` alone ends the options.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {

enum class OptionValue : std::uint8_t {
    none,      // a switch
    required,  // --name=VALUE (or --name VALUE, -X VALUE, -XVALUE)
    optional,  // --name or --name=VALUE; never the next argument
};

// One row of a tool's table. --help and --version are every tool's and are
// not in the table.
struct ToolOption {
    int id = 0;                   // the tool's own number for the option
    std::string_view name;        // the long form without "--"; empty: the letter only
    char letter = 0;              // the short form -X; 0: none
    OptionValue value = OptionValue::none;
    std::string_view value_name;  // FILE, ADDR, ... as --help shows it
    std::string_view help;        // lines of --help, separated by '\n'
};

struct ToolDescription {
    std::string_view name{};      // "tms7link"
    std::string_view version{};   // its own version; empty: the toolchain's
    std::string_view synopsis{};  // after "usage: NAME "; a '\n' starts another usage line
    std::string_view about{};     // the paragraphs between the usage lines and the options
    std::span<const ToolOption> options{};
    std::string_view operands{};  // what the arguments after "--" are: "object names"
    std::string_view closing{};   // the paragraphs after the options
    bool letters = true;           // "-X..." is an option; false: only "--" starts one
    bool separate_values = true;   // "--name VALUE" as well as "--name=VALUE"
    bool response_files = false;   // "-f FILE"
};

// An argument as read: an option with its value, or an operand (option null).
struct ToolArgument {
    const ToolOption* option = nullptr;
    std::string value;
    bool has_value = false;  // an optional value was given (possibly empty)
};

struct ToolCommandLine {
    std::vector<ToolArgument> arguments;  // in order, those of -f files in their place
    bool help = false;
    bool version = false;

    std::vector<std::string> operands() const;
};

// Reads a -f file; false with the reason when it cannot.
using ResponseFileReader = std::function<bool(const std::string& path, std::string& text, std::string& reason)>;

// Reads the arguments after the program name by the rules above. False with
// the reason in `error` for an unknown option (with a suggestion when one of
// the tool's options is a near miss), a missing value, a value given to a
// switch, or a -f file that cannot be read.
bool parse_tool_command_line(const ToolDescription& tool, const std::vector<std::string>& args,
                             ToolCommandLine& line, std::string& error, const ResponseFileReader& read_file = {});

// The --help text: usage lines, about, the options in aligned columns (help
// and version last), closing.
std::string tool_usage(const ToolDescription& tool);
// The --version line with its newline: "NAME VERSION (tms7asm toolchain VERSION)".
std::string tool_version_line(const ToolDescription& tool);
// A usage error as the tools print it on standard error (their exit code is 2):
// "NAME: error: ERROR" and "Try 'NAME --help' for more information."
std::string usage_error_text(std::string_view tool, std::string_view error);

// The number of single-character insertions, deletions, substitutions and
// swaps of neighbours that turn `a` into `b`.
std::size_t edit_distance(std::string_view a, std::string_view b);
// The long option of the table (or help, version) that `typed` most likely
// meant; empty when none is close.
std::string_view nearest_option(const ToolDescription& tool, std::string_view typed);

}  // namespace tms7
