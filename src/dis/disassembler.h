// The disassembler tms7dis: a ROM image in, source for this assembler out
// that assembles and links back to the same bytes at the same addresses.
// The pipeline: trace -> names -> layout -> source text, and a summary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "dis/names.h"
#include "dis/trace.h"
#include "image/image.h"

namespace tms7 {

struct DisOptions {
    std::string image_path;
    std::optional<ImageFormat> format;
    std::optional<std::uint16_t> origin;
    std::vector<std::uint16_t> entries;
    std::vector<AddressRange> data;
    std::string symbols_path;
    std::string output_path;  // empty: the image's base name + ".zsx"
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name; false with a message.
bool parse_dis_arguments(const std::vector<std::string>& args, DisOptions& options, std::string& error);
std::string dis_usage();
// The --version line with its newline, in the form of every tool.
std::string dis_version_line();

// What the disassembly is made from, besides the image.
struct DisRequest {
    std::string image_name;              // as given, for the header and the summary
    std::string source_name;             // the output's name, for the summary's commands
    TraceRequest trace;
    std::vector<UserSymbol> symbols;
    std::size_t name_limit = 4096;       // symbols per module
};

struct DisResult {
    std::string source;
    std::string summary;
    std::size_t code_bytes = 0;
    std::size_t data_bytes = 0;
    std::size_t modules = 0;
    Trace trace;
};

DisResult disassemble(const Image& image, const DisRequest& request);

// A module name made of the image's base name ("rom" for dumps/rom.bin),
// changed where the assembler would not take it as a name.
std::string module_name_for(const std::string& image_path);

// Runs the whole tool: reads the files, writes the source, prints the summary
// to `out` and messages to `err`. Returns the exit code (0, or 2 on error).
int run_tms7dis(const std::vector<std::string>& args, std::string& out, std::string& err);

}  // namespace tms7
