// The command line of tms7asm: the `--` options, taken out first, and the
// DOS command tail made of the other arguments, joined as before.
#pragma once

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/platform.h"

namespace tms7 {

struct AsmCommandLine {
    bool help = false;
    bool version = false;
    std::string error;         // why the arguments cannot be used; empty when they can
    std::string command_tail;  // the other arguments joined by single blanks
    RunOptions options;
    std::uint64_t max_expansion_lines = DEFAULT_MAX_EXPANSION_LINES;  // runaway bound per pass
};

// Reads the arguments after the program name. `tms7inc` is the value of the
// variable TMS7INC (nullptr when unset): its folders, separated by ':', are
// searched after those of --include-dir.
AsmCommandLine parse_asm_command_line(const std::vector<std::string>& args, const char* tms7inc);

// The text of --help.
std::string asm_usage();
// The line of --version: "tms7asm V1.80/MD2 (tms7asm toolchain VERSION)",
// the version of the sign-on banner first.
std::string asm_version();
// A usage error with its advice, as standard error shows it.
std::string asm_usage_error(const std::string& error);

}  // namespace tms7
