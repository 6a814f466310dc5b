/*
 * Finds the line ranges an editor can fold, with 0-based lines. Comment runs always come from the
 * lexed text; the blocks come from the analysis facts if at least one belongs to the file, and
 * otherwise from a scan for keywords. Both ways feed one Collector, which drops ranges of a single
 * line and sorts the rest at the end.
 */
#include "lsp/folding.h"

#include <algorithm>

#include "keywords/keywords.h"
#include "lsp/lexical.h"

namespace tms7::lsp {

namespace {

struct Collector {
    std::vector<FoldingRange> ranges;
    void add(std::size_t first, std::size_t last, FoldingKind kind = FoldingKind::region) {
        // Callers may pass a block with nothing to hide: an IF at 4 with its ENDIF at 5 arrives as
        // 4 to 4 and is dropped.
        if (last > first) ranges.push_back({static_cast<std::uint32_t>(first), static_cast<std::uint32_t>(last), kind});
    }
    std::vector<FoldingRange> sorted() {
        // Of two ranges with the same first line the longer comes first, so an outer block
        // precedes the inner one. The list is moved out, so this must be the last call.
        std::stable_sort(ranges.begin(), ranges.end(), [](const FoldingRange& a, const FoldingRange& b) {
            return a.first_line != b.first_line ? a.first_line < b.first_line : a.last_line > b.last_line;
        });
        return std::move(ranges);
    }
};

void comment_runs(const std::vector<LexLine>& lines, Collector& out) {
    std::size_t start = 0;
    bool in_run = false;
    // Goes one step past the last line so that a run reaching the end of the text is closed as
    // well.
    for (std::size_t i = 0; i <= lines.size(); ++i) {
        bool comment = i < lines.size() && lines[i].kind == LineKind::comment;
        if (comment && !in_run) start = i;
        if (!comment && in_run) out.add(start, i - 1, FoldingKind::comment);
        in_run = comment;
    }
}

// The keyword alone is not enough: a token of the line must also have the role of a macro
// definition.
bool starts_definition(const LexLine& line) {
    return is_keyword_class(line, KC_MACRO) &&
           std::any_of(line.tokens.begin(), line.tokens.end(),
                       [](const LexToken& t) { return t.role == TokenRole::macro_definition; });
}

// The branches of one conditional block [first, last] (0-based, `last` its
// ENDIF or the text's last line): split at the ELSE lines of its own level.
void conditional_branches(const std::vector<LexLine>& lines, std::size_t first, std::size_t last, bool closed,
                          Collector& out) {
    // Counts the nested blocks open at a line, so that only an ELSE at depth 0 splits this one.
    // With IF at 10, ELSE at 14 and ENDIF at 20 the branches are 10 to 13 and 14 to 19.
    int depth = 0;
    std::size_t start = first;
    for (std::size_t i = first + 1; i <= last && i < lines.size(); ++i) {
        if (is_keyword_class(lines[i], KC_IF)) depth += 1;
        else if (is_keyword_class(lines[i], KC_ENDIF) && depth > 0) depth -= 1;
        else if (depth == 0 && is_keyword_class(lines[i], KC_ELSE) && (i < last || !closed)) {
            out.add(start, i - 1);
            start = i;
        }
    }
    out.add(start, closed ? last - 1 : last);
}

}  // namespace

std::vector<FoldingRange> folding_ranges(std::string_view text) { return folding_ranges(text, {}, FACT_NONE); }

std::vector<FoldingRange> folding_ranges(std::string_view text, std::span<const FactBlock> blocks, std::uint32_t file) {
    std::vector<LexLine> lines = lex_source(text);
    Collector out;
    comment_runs(lines, out);
    const std::size_t last_line = lines.empty() ? 0 : lines.size() - 1;
    // One block of this file is enough to rely on the facts alone; the keyword scan below is then
    // skipped.
    bool from_facts = std::any_of(blocks.begin(), blocks.end(), [&](const FactBlock& b) { return b.file == file; });
    if (from_facts) {
        for (const FactBlock& b : blocks) {
            if (b.file != file || b.first_line == 0) continue;
            // Facts count lines from 1, and a last line of 0 marks a block never closed. A block
            // from 5 to 9 becomes 4 to 8 and folds 4 to 7, leaving its closing line visible.
            std::size_t first = b.first_line - 1;
            bool closed = b.last_line != 0;
            std::size_t last = closed ? std::min<std::size_t>(b.last_line - 1, last_line) : last_line;
            if (b.kind == FactBlock::Kind::conditional) conditional_branches(lines, first, last, closed, out);
            else out.add(first, closed ? last - 1 : last);
        }
        return out.sorted();
    }
    bool defining = false;
    std::size_t macro_start = 0;
    // The start lines of the open branches, innermost last; an ELSE ends the top one and puts its
    // own line in its place.
    std::vector<std::size_t> ifs;
    std::size_t module_start = 0;
    bool in_module = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LexLine& line = lines[i];
        // A definition ends at its end keyword or at the next macro keyword, and that line is not
        // examined further, so definitions do not nest here.
        if (defining && (is_keyword_class(line, KC_ENDMAC) || is_keyword_class(line, KC_MACRO))) {
            out.add(macro_start, i - 1);
            defining = false;
            continue;
        }
        if (!defining && starts_definition(line)) {
            defining = true;
            macro_start = i;
            continue;
        }
        // Conditionals are followed inside macro bodies too, whereas the module keywords further
        // down are ignored there.
        if (is_keyword_class(line, KC_IF)) {
            ifs.push_back(i);
        } else if (is_keyword_class(line, KC_ELSE) && !ifs.empty()) {
            out.add(ifs.back(), i - 1);
            ifs.back() = i;
        } else if (is_keyword_class(line, KC_ENDIF) && !ifs.empty()) {
            out.add(ifs.back(), i - 1);
            ifs.pop_back();
        } else if (defining) {
            continue;
        } else if (is_keyword_class(line, KC_NAME) || is_keyword_class(line, KC_MODULE)) {
            // A second NAME or MODULE before the module's end keeps the first start.
            if (!in_module) module_start = i;
            in_module = true;
        } else if (is_keyword_class(line, KC_ENDMOD) || is_keyword_class(line, KC_END)) {
            // When END follows ENDMOD, the module is already closed and no second range is added.
            if (in_module) out.add(module_start, i - 1);
            in_module = false;
        }
    }
    // Whatever is still open at the end of the text, as happens while typing, folds down to the
    // last line.
    if (defining) out.add(macro_start, last_line);
    for (std::size_t start : ifs) out.add(start, last_line);
    if (in_module) out.add(module_start, last_line);
    return out.sorted();
}

}  // namespace tms7::lsp
