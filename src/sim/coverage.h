// Line coverage of a run: how often an instruction starting on each source
// line was executed, from the run's counts per address and the program's
// debug information, written as an lcov tracefile (TN, SF, DA, LF, LH,
// end_of_record per source file) that genhtml draws and lcov merges.
// Tracefiles this tool wrote are read back to add runs up.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace tms7 {
class DebugIndex;
}

namespace tms7::sim {

// Counts by line, and lines by source path (as the assembler opened it).
using LineCounts = std::map<std::uint32_t, std::uint64_t>;
using Coverage = std::map<std::string, LineCounts>;

// The lines of `executed` (65536 counts, by address of an instruction's
// first byte): every line with code, 0 where nothing ran; an instruction of
// a macro expansion counts for its line in the definition and for every
// line of its chain of calls.
Coverage coverage_of(const std::vector<std::uint64_t>& executed, const DebugIndex& debug);

// The tracefile's text; false with a message for a path that cannot stand
// in one (a line break in it).
bool lcov_text(const Coverage& coverage, std::string& text, std::string& error);

// Reads a tracefile as this tool writes it (the function and branch records
// of other tools are refused, not dropped); false with "NAME:LINE: what".
bool parse_lcov(std::string_view text, std::string_view name, Coverage& coverage, std::string& error);

// Adds the counts of `more` to `into` (saturating, never wrapping).
void add_coverage(Coverage& into, const Coverage& more);

// Writes `coverage` to `path`, or with `append` adds it to the counts of the
// tracefile there (none yet: as if empty) and writes the sum in its place,
// the old file replaced only once the new one is complete. False with the
// message, which names the file.
bool write_coverage(const std::string& path, const Coverage& coverage, bool append, std::string& error);

}  // namespace tms7::sim
