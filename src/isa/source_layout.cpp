/*
 * Places the four fields of an assembly line at their columns and measures text with tabs
 * expanded. The running column follows the width as displayed, not the number of characters, so a
 * field that holds tabs still leaves the later ones aligned.
 */
#include "isa/source_layout.h"

namespace tms7 {

std::size_t expanded_width(std::string_view text, std::size_t column) {
    std::size_t start = column;
    // From column 10 a tab leads to 10 + 8 - 2 = 16, and from 16 on to 24.
    for (char c : text) column = c == '\t' ? column + 8 - column % 8 : column + 1;
    return column - start;
}

std::string lay_out_source_line(std::string_view label, std::string_view operation, std::string_view operands,
                                std::string_view comment, const SourceColumns& columns, bool tabs) {
    std::string line(label);
    std::size_t column = expanded_width(label);
    auto append = [&](std::string_view field) {
        line += field;
        column += expanded_width(field, column);
    };
    auto to_column = [&](std::size_t target) {
        if (column >= target) {
            line += ' ';
            column += 1;
            return;
        }
        if (tabs) {
            // From column 3 to 18 this writes two tabs, reaching 8 and 16; the two columns left
            // become blanks.
            while ((column / 8 + 1) * 8 <= target) {
                line += '\t';
                column = (column / 8 + 1) * 8;
            }
        }
        line.append(target - column, ' ');
        column = target;
    };
    if (operation.empty() && operands.empty() && comment.empty()) return line;
    to_column(columns.operation);
    append(operation);
    if (!operands.empty() || !comment.empty()) to_column(columns.operands);
    append(operands);
    if (!comment.empty()) {
        to_column(columns.comment);
        append(comment);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.pop_back();
    return line;
}

}  // namespace tms7
