// Folding ranges of a source: macro definitions, IF/ELSE/ENDIF branches,
// modules (NAME or MODULE up to ENDMOD or END) and runs of comment lines.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "facts/source_facts.h"

namespace tms7::lsp {

enum class FoldingKind : std::uint8_t { region, comment };

// Lines are 0-based. A block folds from its opening line up to the line
// before the one that closes it (ENDMAC, ELSE, ENDIF, ENDMOD, END), which
// stays visible; an ELSE starts a range of its own. A block never closed
// folds to the end of the text. A comment range covers its lines whole.
struct FoldingRange {
    std::uint32_t first_line = 0;
    std::uint32_t last_line = 0;
    FoldingKind kind = FoldingKind::region;
    bool operator==(const FoldingRange&) const = default;
};

// From the text alone; ordered by first line.
std::vector<FoldingRange> folding_ranges(std::string_view text);

// With the blocks a run of the assembler found in this file (`file` is their
// SourceFacts file index): those blocks are used for macros, conditionals and
// modules instead of the text's (the text still gives the ELSE lines inside a
// conditional block and the comment runs). Without blocks for the file, the
// same as folding_ranges(text).
std::vector<FoldingRange> folding_ranges(std::string_view text, std::span<const FactBlock> blocks, std::uint32_t file);

}  // namespace tms7::lsp
