/*
 * Lays source lines out in columns and can prove the result harmless by assembling the text before
 * and after. Each line goes through format_with, which rebuilds it from its lexed fields, lexes
 * the result again and gives it up unless both read the same. format_source turns the lines that
 * changed into small edits, and apply_line_edits puts such edits back into a text. format_checked
 * joins these steps: it hands out edits only if two in-memory assembler runs agree on exit code
 * and object bytes. The runs take the source and its includes from a memory platform that fetches
 * an include when it is first opened.
 */
#include "lsp/format.h"

#include <algorithm>

#include "driver/driver.h"
#include "platform/memory_platform.h"

namespace tms7::lsp {

namespace {

constexpr std::size_t MAX_COLUMNS = 254;  // the assembler reads no further
// A body line's directives may insert any text: growing such a line is left
// to lines that stay this short, so that an expansion keeps its room.
constexpr std::size_t BODY_LINE_LIMIT = 200;

// An empty string counts as a gap too, so fields that touch each other pass.
bool is_gap(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

std::string_view part(std::string_view text, const LexField& f) { return text.substr(f.column, f.length); }

std::string_view trim_end(std::string_view s) {
    std::size_t end = s.find_last_not_of(" \t");
    return end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1);
}

// Compares what the two lines say, not where: field and token texts must match, while columns may
// differ because moving fields is the purpose. Comment tokens are left out, and trailing blanks of
// the comment are ignored since the layout may drop them.
bool same_reading(std::string_view a_text, const LexLine& a, std::string_view b_text, const LexLine& b) {
    if (a.kind != b.kind || a.error != b.error || a.keyword_index != b.keyword_index) return false;
    if (part(a_text, a.label) != part(b_text, b.label) || part(a_text, a.operation) != part(b_text, b.operation) ||
        part(a_text, a.operands) != part(b_text, b.operands) ||
        trim_end(part(a_text, a.comment)) != trim_end(part(b_text, b.comment))) {
        return false;
    }
    auto significant = [](const LexLine& l) {
        std::vector<LexToken> tokens;
        for (const auto& t : l.tokens) {
            if (t.role != TokenRole::comment) tokens.push_back(t);
        }
        return tokens;
    };
    auto ta = significant(a);
    auto tb = significant(b);
    if (ta.size() != tb.size()) return false;
    for (std::size_t i = 0; i < ta.size(); ++i) {
        if (ta[i].role != tb[i].role || ta[i].token_class != tb[i].token_class ||
            a_text.substr(ta[i].column, ta[i].length) != b_text.substr(tb[i].column, tb[i].length)) {
            return false;
        }
    }
    return true;
}

// Returns the new text even when it equals the old one; minimal_edit filters that case for
// format_source. Nothing is returned when the line must stay as it is. The checks before the
// layout make sure the fields account for the whole line, so that rebuilding it from them loses no
// text.
std::optional<std::string> format_with(Lexer& lexer, std::string_view text, const LexLine& line,
                                       const FormatOptions& options) {
    if (line.kind == LineKind::empty) {
        // A line of blanks alone becomes empty; one already empty has nothing to change.
        if (!text.empty() && is_gap(text)) return std::string();
        return std::nullopt;
    }
    if (line.kind != LineKind::statement || line.error || line.too_long || line.has_nul ||
        line.read_length != text.size()) {
        return std::nullopt;
    }
    // The fields in order, with nothing but blanks and tabs around them.
    std::vector<LexField> fields;
    for (const LexField* f : {&line.label, &line.operation, &line.operands, &line.comment}) {
        if (f->present()) fields.push_back(*f);
    }
    if (fields.empty()) return std::nullopt;
    std::size_t at = 0;
    for (const LexField& f : fields) {
        // The order test comes first because the columns are unsigned: with a field starting
        // before `at`, the subtraction would wrap around.
        if (f.column < at || !is_gap(text.substr(at, f.column - at))) return std::nullopt;
        at = f.end();
    }
    if (!is_gap(text.substr(at))) return std::nullopt;
    // A tab inside a field would expand to other blanks at another column.
    for (const LexField* f : {&line.label, &line.operation, &line.operands}) {
        if (part(text, *f).find('\t') != std::string_view::npos) return std::nullopt;
    }
    std::string_view comment = part(text, line.comment);
    std::string_view kept_comment = line.in_macro_body ? comment : trim_end(comment);
    std::string result = lay_out_source_line(part(text, line.label), part(text, line.operation),
                                             part(text, line.operands), trim_end(kept_comment), options.columns,
                                             options.tabs);
    // trim_end was applied for the layout, so the blanks are put back here. A comment of blanks
    // alone gets none back.
    if (kept_comment.size() > trim_end(kept_comment).size() && !trim_end(kept_comment).empty()) {
        // A body line keeps its comment's trailing blanks: a backslash before
        // them is read as a directive, and a last one is not.
        result += kept_comment.substr(trim_end(kept_comment).size());
    }
    std::size_t width = expanded_width(result);
    bool has_directives = std::any_of(line.tokens.begin(), line.tokens.end(),
                                      [](const LexToken& t) { return t.role == TokenRole::macro_parameter; });
    if (width > MAX_COLUMNS) return std::nullopt;
    // A line already beyond the limit may still be laid out, as long as it grows no wider than it
    // was: from 210 to 205 columns passes, from 195 to 205 does not.
    if (has_directives && width > BODY_LINE_LIMIT && width > expanded_width(text)) return std::nullopt;
    // The new text is lexed in the same macro body state as the old, otherwise the two readings
    // could not be compared.
    LexLine again = lexer.line(result, line.in_macro_body);
    if (!same_reading(text, line, result, again)) return std::nullopt;
    return result;
}

// One lexer per thread, kept between calls, so threads never share its state.
Lexer& shared_lexer() {
    thread_local Lexer lexer;
    return lexer;
}

// Cuts the common start and end off both texts. "A  B" becoming "A    B" has a common prefix of 3
// and a suffix of 1, which leaves an insertion of two blanks at column 3 with length 0.
std::optional<LineEdit> minimal_edit(std::uint32_t line, std::string_view before, std::string_view after) {
    if (before == after) return std::nullopt;
    std::size_t prefix = 0;
    while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
    std::size_t suffix = 0;
    // The suffix may not reach into the prefix. Without these bounds a run of equal blanks would
    // be counted from both sides and the length would wrap below zero.
    while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
           before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
        ++suffix;
    }
    return LineEdit{line, static_cast<std::uint32_t>(prefix), static_cast<std::uint32_t>(before.size() - prefix - suffix),
                    std::string(after.substr(prefix, after.size() - prefix - suffix))};
}

// A memory platform that asks the caller for the files it lacks.
class CheckPlatform : public MemoryPlatform {
public:
    explicit CheckPlatform(const IncludeReader& reader) : reader_(reader) {}
    // Names are compared without regard to case before the reader is asked, so a file already
    // held, the source included, is not replaced. A fetched text is stored in `files`, where the
    // base class and later openings find it.
    std::unique_ptr<TextInput> open_input(const std::string& name, int& error) override {
        bool known = std::any_of(files.begin(), files.end(), [&](const auto& f) {
            return f.first.size() == name.size() &&
                   std::equal(name.begin(), name.end(), f.first.begin(), [](char a, char b) {
                       return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                   });
        });
        if (!known && reader_) {
            if (auto text = reader_(name)) files[name] = std::move(*text);
        }
        return MemoryPlatform::open_input(name, error);
    }

private:
    // Held by reference: the reader must outlive the platform, as the parameter of assemble_object
    // does.
    const IncludeReader& reader_;
};

struct ObjectRun {
    int exit_code = 0;
    std::string object;
    bool missing_file = false;
};

// The size test also keeps the iterator arithmetic below from stepping before the start of the
// name.
bool has_extension(const std::string& name, std::string_view extension) {
    if (name.size() < extension.size()) return false;
    return std::equal(extension.begin(), extension.end(), name.end() - static_cast<std::ptrdiff_t>(extension.size()),
                      [](char a, char b) {
                          return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                      });
}

// Each call builds its own platform, so nothing the first run wrote can be taken for output of the
// second.
ObjectRun assemble_object(std::string_view text, const IncludeReader& includes, const std::string& source_name) {
    CheckPlatform memory(includes);
    memory.files[source_name] = std::string(text);
    Platform platform = memory.platform(source_name);
    // The run has no user to answer a question.
    platform.options.never_prompt = true;
    platform.options.quiet = true;
    ObjectRun run;
    run.exit_code = run_assembler(platform);
    // Recognised by the wording of the console message, so this text must stay in step with the
    // assembler's.
    run.missing_file = memory.console_output.find("Could not open") != std::string::npos;
    // Output files land in the same `files` as the inputs and are told apart by extension.
    // `object` stays empty when none was written.
    for (const auto& [name, content] : memory.files) {
        if (has_extension(name, ".r12")) run.object = content;
    }
    return run;
}

}  // namespace

std::optional<std::string> format_line(std::string_view text, const LexLine& line, const FormatOptions& options) {
    return format_with(shared_lexer(), text, line, options);
}

// The index `i` is used for the lexed lines and the line texts alike, so both splits must agree on
// where lines end. A range reaching past the last line is cut off there.
std::vector<LineEdit> format_source(std::string_view text, const FormatOptions& options, LineRange range) {
    std::vector<LexLine> lines = lex_source(text);
    std::vector<std::string_view> texts = split_source_lines(text);
    std::vector<LineEdit> edits;
    Lexer& lexer = shared_lexer();
    for (std::size_t i = range.first; i < lines.size() && i <= range.last; ++i) {
        if (lines[i].kind == LineKind::unread) continue;
        auto laid = format_with(lexer, texts[i], lines[i], options);
        if (!laid) continue;
        if (auto edit = minimal_edit(static_cast<std::uint32_t>(i), texts[i], *laid)) edits.push_back(std::move(*edit));
    }
    return edits;
}

// Edits are first indexed by line number, so they may come in any order. A second edit of the same
// line would replace the first.
std::string apply_line_edits(std::string_view text, const std::vector<LineEdit>& edits) {
    std::vector<const LineEdit*> by_line;
    for (const auto& e : edits) {
        if (by_line.size() <= e.line) by_line.resize(e.line + 1, nullptr);
        by_line[e.line] = &e;
    }
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::uint32_t n = 0;; ++n) {
        std::size_t stop = text.find('\n', start);
        std::size_t end = stop == std::string_view::npos ? text.size() : stop;
        // A carriage return belongs to the line end, not the content: it is copied after the
        // edited line, and edit columns never cover it.
        std::size_t content_end = end > start && text[end - 1] == '\r' ? end - 1 : end;
        std::string_view line = text.substr(start, content_end - start);
        const LineEdit* e = n < by_line.size() ? by_line[n] : nullptr;
        // An edit that does not fit within its line is skipped and the line copied unchanged.
        if (e != nullptr && e->column + e->length <= line.size()) {
            out += line.substr(0, e->column);
            out += e->text;
            out += line.substr(e->column + e->length);
        } else {
            out += line;
        }
        out += text.substr(content_end, end - content_end);
        // The last line has no newline to copy. A text ending in a newline yields one more, empty
        // line here, so its end is kept exactly.
        if (stop == std::string_view::npos) break;
        out += '\n';
        start = stop + 1;
    }
    return out;
}

FormatCheck format_checked(std::string_view text, const IncludeReader& includes, const FormatOptions& options,
                           LineRange range, const std::string& source_name) {
    FormatCheck check;
    std::vector<LineEdit> edits = format_source(text, options, range);
    // With nothing to change, the source is accepted without being assembled, even if it has
    // errors.
    if (edits.empty()) {
        check.accepted = true;
        return check;
    }
    std::string formatted = apply_line_edits(text, edits);
    ObjectRun before = assemble_object(text, includes, source_name);
    if (before.missing_file) {
        check.refusal = "not every include file could be read, so the result cannot be checked";
        return check;
    }
    // Two runs without an object would compare equal and prove nothing, so this is refused before
    // the second run.
    if (before.object.empty()) {
        check.refusal = "the source gives no object file, so the result cannot be checked";
        return check;
    }
    ObjectRun after = assemble_object(formatted, includes, source_name);
    if (after.exit_code != before.exit_code || after.object != before.object || after.missing_file) {
        check.refusal = "the formatted source would assemble to other object bytes";
        return check;
    }
    check.accepted = true;
    check.edits = std::move(edits);
    return check;
}

FormatCheck format_checked(std::string_view text, const std::map<std::string, std::string>& includes,
                           const FormatOptions& options, LineRange range, const std::string& source_name) {
    // The lambda refers to the caller's map, which is enough because the reader is used only
    // during this call.
    IncludeReader reader = [&includes](const std::string& name) -> std::optional<std::string> {
        auto found = includes.find(name);
        if (found != includes.end()) return found->second;
        for (const auto& [file, content] : includes) {
            if (file.size() == name.size() &&
                std::equal(file.begin(), file.end(), name.begin(), [](char a, char b) {
                    return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
                })) {
                return content;
            }
        }
        return std::nullopt;
    };
    return format_checked(text, reader, options, range, source_name);
}

}  // namespace tms7::lsp
