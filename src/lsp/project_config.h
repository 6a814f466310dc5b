// The project file tms7.toml at the root of a workspace folder, in a small
// subset of TOML: `[table]` headers, `key = "string"`, `key = 123`,
// `key = ["a", "b"]` (on one line or several), `#` comments. Strings take
// the escapes \" \\ \n \t. Any other form is an error with its line and
// column; the settings read before it are kept, the rest are defaults.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tms7::lsp {

inline constexpr char PROJECT_FILE[] = "tms7.toml";

struct ConfigError {
    std::uint32_t line = 0;    // 1-based
    std::uint32_t column = 0;  // 1-based, in bytes
    std::string text;
};

struct ProjectConfig {
    std::vector<std::string> include_dirs;  // `include`: folders for include files, relative to the root
    std::string chip;                       // `chip`: the part the program runs on
    std::vector<std::string> modules;       // `modules`: the sources of one program, relative to the root
    // [commands]: the shell commands an editor offers for the project.
    std::string assemble_command, link_command, simulate_command;
    // [format]: the columns of label, operation, operands and comment (1-based; 0 unset).
    std::uint32_t operation_column = 0, operand_column = 0, comment_column = 0;
    // Every key = value read, by "table.key" ("include" at the top), for later readers.
    std::map<std::string, std::string> raw;
};

// Reads `text`; errors go to `errors` in order (reading goes on after one where it can).
ProjectConfig parse_project_config(std::string_view text, std::vector<ConfigError>& errors);

}  // namespace tms7::lsp
