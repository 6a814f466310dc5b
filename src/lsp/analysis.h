// One assembly of a source in memory, as the language server runs it: both
// passes with the project's include folders, the editor's unsaved text of
// every open document served before the disk, nothing ever written to disk,
// no question ever asked. What it learns is kept as an Analysis.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "facts/source_facts.h"
#include "platform/platform.h"

namespace tms7::lsp {

// A file the server reads from disk for an analysis may be this large.
inline constexpr std::size_t MAX_ANALYSED_FILE = std::size_t{16} << 20;
// Lines macro expansions may deliver in one pass of an analysis: a macro
// that calls itself without end stops far sooner than in a build.
inline constexpr std::uint64_t ANALYSIS_EXPANSION_LINES = 200000;

struct AnalysisRequest {
    std::string root;       // the source's absolute path
    std::string base_dir;   // the folder names in the source are relative to (the assembler's current directory)
    std::vector<std::string> include_dirs;  // absolute, in the order searched
    std::uint64_t max_expansion_lines = ANALYSIS_EXPANSION_LINES;
    // The editor's text of each open document by absolute path; a file not
    // among them is read from disk.
    std::map<std::string, const std::string*> open_texts;
};

struct Analysis {
    std::string root;                          // absolute path of the source assembled
    std::string base_dir;
    std::map<std::string, std::string> files;  // every file read, by absolute path: the text assembled
    std::vector<std::string> missing;          // absolute paths tried for files that were not found
    SourceFacts facts;
    std::vector<AssemblerDiagnostic> diagnostics;  // as received, both passes (duplicates included)
    std::string object;                        // the object file's bytes
    int exit_code = 0;                         // the assembler's: 0, or 2 after errors
    std::uint64_t generation = 0;              // counts the analyses of the server, newer is larger

    // The text of a file of this analysis, null when it read no such file.
    const std::string* text_of(const std::string& path) const;
    // True when the analysis read `path` (the root or an include file).
    bool covers(const std::string& path) const { return files.count(path) != 0; }
    // The index of `path` in facts.files, FACT_NONE when absent.
    std::uint32_t fact_file_index(const std::string& path) const;
};

// The command tail the analysis gives the assembler for `relative_source`.
// Visible for tests.
std::string analysis_command_tail(const std::string& source_name);

// Assembles the request's root. Never throws; a source that cannot be read
// gives an Analysis whose diagnostics say so.
Analysis analyse(const AnalysisRequest& request);

}  // namespace tms7::lsp
