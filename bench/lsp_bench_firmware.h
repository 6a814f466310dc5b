// Writes a generated firmware of about `lines` lines for bench/lsp_bench:
// a project file, include files of definitions and macros, several module
// sources that call each other's routines through PUBLIC and EXTERN, and
// modules of the same kind once more as one large source of several modules. The
// shapes are those of a real program: routines with local loops and
// branches, macro calls, IF blocks, register and peripheral names from the
// definitions, tables of DATA, BYTE and TEXT, BSS variables.
#pragma once

#include <string>
#include <vector>

namespace lsp_bench {

// A place where typing one character makes one error: a column (0-based) of
// a line (0-based) of a file.
struct EditPoint {
    std::string file;  // relative to the firmware's folder
    std::size_t line = 0, column = 0;
};

struct Firmware {
    std::string dir;                   // absolute
    std::vector<std::string> modules;  // relative to dir, as in tms7.toml
    std::vector<std::string> includes;
    std::string single;                // every module in one source, relative to dir
    std::size_t module_lines = 0;      // of the modules and include files, each counted once
    std::size_t single_lines = 0;
    std::vector<EditPoint> edit_points;
    // In the label of the DEFINE of a register every routine uses: typing
    // there makes an error at each use, in every module.
    EditPoint rename_point;
};

// Writes the firmware into `dir` (which must exist); throws std::runtime_error
// when a file cannot be written.
Firmware write_firmware(const std::string& dir, std::size_t lines);

}  // namespace lsp_bench
