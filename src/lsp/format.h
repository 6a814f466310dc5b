// Formatting: lays source lines out into the assembler's column layout
// without changing what the source assembles to.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "isa/source_layout.h"
#include "lsp/lexical.h"

namespace tms7::lsp {

struct FormatOptions {
    SourceColumns columns = standard_source_columns;  // 0-based: operation 10, operands 18, comment 36
    bool tabs = false;                                // gaps of tabs (to multiples of 8), then blanks
};

// Lines first..last (0-based, inclusive).
struct LineRange {
    std::uint32_t first = 0;
    std::uint32_t last = UINT32_MAX;
};

// Replaces bytes [column, column + length) of line `line` by `text`.
struct LineEdit {
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::uint32_t length = 0;
    std::string text;
    bool operator==(const LineEdit&) const = default;
};

// The line laid out anew, or nothing when it is left as it is: comment and
// include lines, lines with an error, lines longer than the assembler reads,
// lines with a tab inside a field or anything but blanks and tabs between
// the fields, and lines whose new text would not read the same fields.
std::optional<std::string> format_line(std::string_view text, const LexLine& line, const FormatOptions& options = {});

// The edits that lay out the lines of `range`: one per changed line, only the
// part that changes.
std::vector<LineEdit> format_source(std::string_view text, const FormatOptions& options = {}, LineRange range = {});

// `text` with `edits` (of distinct lines) applied; line ends are kept.
std::string apply_line_edits(std::string_view text, const std::vector<LineEdit>& edits);

// The text of an include file by the name the assembler opens it with (upper
// case, with its extension: "DEFS.ZSX"); nothing when there is none.
using IncludeReader = std::function<std::optional<std::string>(const std::string& name)>;

struct FormatCheck {
    bool accepted = false;
    std::string refusal;  // why the edits were refused
    std::vector<LineEdit> edits;
};

// format_source, then the text before and after assembled in memory (as the
// file `source_name`, includes from `includes`): the edits are returned only
// when both runs give the same exit code and the same object bytes, and every
// include was found.
FormatCheck format_checked(std::string_view text, const IncludeReader& includes, const FormatOptions& options = {},
                           LineRange range = {}, const std::string& source_name = "SOURCE.ZSX");
// The same with the include files in a map (looked up as the assembler's
// in-memory files are: exactly, then without regard to case).
FormatCheck format_checked(std::string_view text, const std::map<std::string, std::string>& includes,
                           const FormatOptions& options = {}, LineRange range = {},
                           const std::string& source_name = "SOURCE.ZSX");

}  // namespace tms7::lsp
