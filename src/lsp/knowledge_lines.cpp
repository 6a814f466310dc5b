// Fields of a source line and the arguments of a macro call.
#include "lsp/knowledge_lines.h"

#include <algorithm>

#include "keywords/keywords.h"
#include "lsp/knowledge_text.h"

namespace tms7::lsp {

namespace {

using Size = std::uint32_t;

// Returns the length of the text when only blanks are left, which callers compare with the end.
Size skip_blanks(std::string_view s, Size at) {
    while (at < s.size() && blank_char(s[at])) ++at;
    return at;
}

Size skip_name(std::string_view s, Size at) {
    while (at < s.size() && name_char(s[at])) ++at;
    return at;
}

// Whether the operation word takes no operand field, so that a blank after it
// starts the comment; nothing when it is no keyword.
std::optional<bool> without_operands(std::string_view word) {
    // Answered without the table, as `=` does take an operand.
    if (word == "=") return false;
    // Without this test the resize below would cut a longer word to six characters, and `LSTCNDX`
    // would pass for `LSTCND`.
    if (word.size() > 6) return std::nullopt;
    std::string padded = upper_text(word);
    // The keyword names are compared over a fixed six characters, so `IF` needs four blanks after
    // it to match.
    padded.resize(6, ' ');
    for (const Keyword& k : keyword_table) {
        if (padded == std::string_view(k.keyword_name, 6)) return k.keyword_format == 0;
    }
    return std::nullopt;
}

// Whether the '>' at `at` is a token of its own that closes an argument in
// angle brackets: followed by a comma, a blank or the end of the line.
bool closes_bracket(std::string_view s, Size at) {
    if (at > 0 && (s[at - 1] == '<' || s[at - 1] == '>')) return false;  // part of <> or >>
    if (at + 1 >= s.size()) return false;  // what follows is not typed yet
    char next = s[at + 1];
    return next == ',' || blank_char(next);
}

CursorField at(LineField field, Size word_start) {
    CursorField f;
    f.field = field;
    f.word_start = word_start;
    return f;
}

// The operand field from `start` to the cursor.
CursorField operand_field(std::string_view s, Size start, bool macro_call, CursorField f) {
    f.operand_start = start;
    bool in_string = false, in_bracket = false;
    int depth = 0;
    Size argument_start = start;
    for (Size p = start; p < s.size(); ++p) {
        char c = s[p];
        if (c == '\'') {
            in_string = !in_string;  // a doubled quote leaves and enters again
            continue;
        }
        if (in_string) continue;
        // Between angle brackets commas, blanks and parentheses are plain text, so `<a, b>` is one
        // argument.
        if (in_bracket) {
            if (c == '>' && closes_bracket(s, p)) in_bracket = false;
            continue;
        }
        if (blank_char(c)) {
            // The first blank outside strings and brackets ends the operands, and the rest up to
            // the cursor is comment.
            f.field = LineField::comment;
            f.word_start = static_cast<Size>(s.size());
            return f;
        }
        // Only a `<` at the very start of an argument opens a bracket; further on it is an
        // ordinary character.
        if (macro_call && p == argument_start && c == '<') in_bracket = true;
        if (c == '(') ++depth;
        if (c == ')' && depth > 0) --depth;
        // Parentheses protect a comma in an expression but not in a macro call: after `(1,` the
        // index is 1 for a macro and still 0 for a directive.
        if (c == ',' && (macro_call || depth == 0)) {
            ++f.operand_index;
            argument_start = p + 1;
        }
    }
    // Walks back from the cursor over the name being typed, never past the start of the field, so
    // that a completion can replace the whole word.
    Size word = static_cast<Size>(s.size());
    while (word > start && name_char(s[word - 1])) --word;
    f.field = in_string ? LineField::string : LineField::operand;
    f.word_start = word;
    return f;
}

}  // namespace

// Reads the line only up to the cursor, so reaching the end of the text means the cursor stands
// right there. The first column decides about comment, include line and label before an operation
// is looked for.
CursorField cursor_field(std::string_view s) {
    const Size end = static_cast<Size>(s.size());
    if (end == 0) return at(LineField::label, 0);
    if (s[0] == '*') return at(LineField::comment, end);
    if (s[0] == '$') return at(LineField::include, 1);
    Size i = 0;
    if (!blank_char(s[0])) {
        if (!name_start(s[0])) return at(LineField::none, end);
        i = skip_name(s, 0);
        // No blank or colon has followed yet, so the label is still being typed.
        if (i == end) return at(LineField::label, 0);
        Size after = skip_blanks(s, i);
        // The colon may stand after blanks, and the operation may follow it directly, as in
        // `LOOP:ADD`.
        if (after < end && s[after] == ':') {
            i = after + 1;
        } else if (after == i) {
            return at(LineField::none, end);  // the label runs into something else
        } else {
            i = after;
        }
    }
    Size m = skip_blanks(s, i);
    if (m == end) return at(LineField::mnemonic, end);
    Size j;
    if (s[m] == '#') {
        // The `#` stays part of the operation, so a macro call is compared with a name that
        // includes it.
        j = skip_name(s, m + 1);
    } else if (s[m] == '=') {
        j = m + 1;
    } else if (name_start(s[m])) {
        j = skip_name(s, m);
    } else {
        return at(LineField::none, end);
    }
    // The cursor touches the word, which is therefore still open, even if it already spells a full
    // mnemonic.
    if (j == end) return at(LineField::mnemonic, m);
    CursorField f;
    f.operation = std::string(s.substr(m, j - m));
    const bool macro_call = s[m] == '#';
    if (!macro_call) {
        std::optional<bool> bare = without_operands(f.operation);
        if (!bare) {
            f.field = LineField::none;
            f.word_start = end;
            return f;
        }
        if (*bare) {
            // With no operand field, a blank starts the comment directly; anything else glued to
            // the word is nothing known.
            f.field = blank_char(s[j]) ? LineField::comment : LineField::none;
            f.word_start = end;
            return f;
        }
    }
    // Skipping no blanks is fine too: in `=40` the operand starts right after the sign.
    return operand_field(s, skip_blanks(s, j), macro_call, std::move(f));
}

std::optional<MacroSignature> macro_signature(std::string_view name, const FactMacro& macro,
                                              std::string_view before_cursor) {
    CursorField f = cursor_field(before_cursor);
    // Inside a string the cursor is still within an argument. The name must match exactly, case
    // and `#` included.
    if ((f.field != LineField::operand && f.field != LineField::string) || f.operation != name) return std::nullopt;
    std::vector<std::string> parameters = macro.parameters;
    if (parameters.empty()) {
        // Without declared parameters the list is inferred from the body: if `\0` and `\2` occur,
        // `\0`, `\1` and `\2` are shown. It stays -1, and the list empty, when no digit follows a
        // backslash.
        int highest = -1;
        for (const std::string& line : macro.head) {
            for (std::size_t i = 0; i + 1 < line.size(); ++i) {
                if (line[i] != '\\') continue;
                char c = line[i + 1];
                if (c >= '0' && c <= '9') highest = std::max(highest, c - '0');
                ++i;  // a directive's character is never the start of another
            }
        }
        for (int k = 0; k <= highest; ++k) parameters.push_back("\\" + std::to_string(k));
    }
    MacroSignature sig;
    sig.label = std::string(name);
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        sig.label += k == 0 ? " " : ",";
        // Taken after the separator, so the offsets cover just the parameter, the end excluded: in
        // `#M x,y` they are 3 to 4 and 5 to 6.
        auto start = static_cast<std::uint32_t>(sig.label.size());
        sig.label += parameters[k];
        sig.parameters.emplace_back(start, static_cast<std::uint32_t>(sig.label.size()));
    }
    // Not limited to the number of parameters, so it can point past the last one.
    sig.active_parameter = f.operand_index;
    // Arguments are numbered 0 to 9, one digit after the backslash, so index 10 is the eleventh.
    if (f.operand_index >= 10) {
        sig.documentation = "Only ten arguments are kept; this one is ignored.";
    } else {
        sig.documentation = "Argument " + std::to_string(f.operand_index) + ", `\\" +
                            std::to_string(f.operand_index) + "` in the body.";
    }
    return sig;
}

}  // namespace tms7::lsp
