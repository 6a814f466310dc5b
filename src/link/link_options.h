// The linker's command line: options and object names, also from -f files.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/link.h"

namespace tms7 {

// Reads the text of a -f file; false with the reason when it cannot.
using OptionFileReader = std::function<bool(const std::string& path, std::string& text, std::string& reason)>;

// Fills `options` from the arguments (without the program name). False with
// a message in `error` for an unknown option, a bad value, a -f file that
// cannot be read or no object at all (a usage error).
bool parse_link_arguments(const std::vector<std::string>& arguments, const OptionFileReader& read_file,
                          LinkOptions& options, std::string& error);

// One --place value: SEG[,SEG...]=START[-END].
bool parse_placement(std::string_view text, Placement& placement);

// The --version line with its newline, in the form of every tool.
std::string link_version_line();
// The --help text.
std::string link_usage();
// A usage error with its advice, as standard error shows it.
std::string link_usage_error(const std::string& error);

}  // namespace tms7
