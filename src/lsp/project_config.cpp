/*
 * Reads the project's settings from a small TOML-like text in a single pass and collects errors
 * with line and column instead of stopping at the first. The reader goes line by line: a header in
 * brackets sets the current table, and a pair is read as a key and a typed value, then matched to
 * a field of the configuration. A failed line is skipped and reading goes on after it, so the
 * result holds what could be read even when there are errors. Both the text and the error list
 * must outlive the reader.
 */
#include "lsp/project_config.h"

#include <cctype>
#include <limits>
#include <variant>

namespace tms7::lsp {
namespace {

using Value = std::variant<std::string, std::int64_t, std::vector<std::string>>;

// One position moves through the text, and `line_` and `line_start_` must move with it for errors
// to point to the right place. For that reason a line end is stepped over in next_line alone; the
// other methods stop in front of it.
class Reader {
public:
    Reader(std::string_view text, std::vector<ConfigError>& errors) : text_(text), errors_(errors) {}

    ProjectConfig read() {
        ProjectConfig config;
        while (at_ < text_.size()) {
            skip_blanks();
            if (at_ >= text_.size()) break;
            char c = text_[at_];
            if (c == '\n') {
                next_line();
                continue;
            }
            if (c == '#') {
                skip_to_line_end();
                continue;
            }
            if (c == '[') {
                read_table();
            } else {
                read_pair(config);
            }
            // After a good table or pair only blanks or a comment may follow on the line. After a
            // failure the rest is skipped without a second complaint, and the flag is cleared for
            // the next line.
            if (!failed_line_) expect_line_end();
            skip_to_line_end();
            failed_line_ = false;
        }
        return config;
    }

private:
    // Records the first error of a line and ignores later ones until read() clears the flag. The
    // column is 1-based in bytes: with `at_` 4 bytes past `line_start_` it is 5.
    void error(std::string text) {
        if (failed_line_) return;
        errors_.push_back({line_, static_cast<std::uint32_t>(at_ - line_start_ + 1), std::move(text)});
        failed_line_ = true;
    }
    void next_line() {
        ++at_;
        ++line_;
        line_start_ = at_;
    }
    // A carriage return counts as a blank, so files with CRLF line ends need no special case.
    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\r')) ++at_;
    }
    // Blanks, comments and line ends (inside an array).
    void skip_space_and_lines() {
        // Goes round once per line, as comments and empty lines may stand between the items of an
        // array. Using next_line keeps the line count right for errors after the array.
        for (;;) {
            skip_blanks();
            if (at_ < text_.size() && text_[at_] == '#') {
                while (at_ < text_.size() && text_[at_] != '\n') ++at_;
            }
            if (at_ < text_.size() && text_[at_] == '\n') {
                next_line();
                continue;
            }
            return;
        }
    }
    void skip_to_line_end() {
        while (at_ < text_.size() && text_[at_] != '\n') ++at_;
    }
    void expect_line_end() {
        skip_blanks();
        if (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '#') error("unexpected text after the value");
    }
    static bool key_char(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-';
    }
    // Returns an empty string after reporting an error, so callers must test `failed_line_` before
    // using the key. A dot ends the key, so format.comment cannot be written as one; it needs the
    // table.
    std::string read_key() {
        std::size_t start = at_;
        while (at_ < text_.size() && key_char(text_[at_])) ++at_;
        if (at_ == start) error("a key or table name was expected");
        return std::string(text_.substr(start, at_ - start));
    }
    void read_table() {
        ++at_;
        skip_blanks();
        std::string name = read_key();
        if (failed_line_) return;
        skip_blanks();
        if (at_ >= text_.size() || text_[at_] != ']') {
            error("']' was expected");
            return;
        }
        ++at_;
        if (name != "commands" && name != "format") {
            error("unknown table [" + name + "]");
            return;
        }
        // Set only once the header is complete and known. No header leads back to the top level,
        // so include, modules and chip must come before the first table: chip below [format] would
        // be read as format.chip, an unknown key.
        table_ = name;
    }
    // Expects to stand on the opening quote and ends just after the closing one. On failure `out`
    // may hold part of the string, so callers drop it when the result is false.
    bool read_string(std::string& out) {
        if (at_ >= text_.size() || text_[at_] != '"') {
            error("a string in double quotes was expected");
            return false;
        }
        ++at_;
        while (at_ < text_.size() && text_[at_] != '"' && text_[at_] != '\n') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash at the very end of the text is treated like one before a line end:
            // neither is a known escape, and the text is not read past its end.
            char e = at_ < text_.size() ? text_[at_] : '\n';
            if (e == '"' || e == '\\') out += e;
            else if (e == 'n') out += '\n';
            else if (e == 't') out += '\t';
            else {
                error("unknown escape in a string");
                return false;
            }
            ++at_;
        }
        if (at_ >= text_.size() || text_[at_] != '"') {
            error("the string is not closed on its line");
            return false;
        }
        ++at_;
        return true;
    }
    bool read_value(Value& value) {
        if (at_ >= text_.size() || text_[at_] == '\n') {
            error("a value was expected");
            return false;
        }
        char c = text_[at_];
        if (c == '"') {
            std::string s;
            if (!read_string(s)) return false;
            value = std::move(s);
            return true;
        }
        if (c == '[') {
            ++at_;
            std::vector<std::string> items;
            for (;;) {
                skip_space_and_lines();
                // Tested before each item, which allows an empty array and a comma after the last
                // item, as in ["a", ].
                if (at_ < text_.size() && text_[at_] == ']') break;
                std::string s;
                if (!read_string(s)) return false;
                items.push_back(std::move(s));
                skip_space_and_lines();
                if (at_ < text_.size() && text_[at_] == ',') {
                    ++at_;
                    continue;
                }
                if (at_ < text_.size() && text_[at_] == ']') break;
                error("',' or ']' was expected in the array");
                return false;
            }
            ++at_;
            value = std::move(items);
            return true;
        }
        if (c == '+' || c == '-' || std::isdigit(static_cast<unsigned char>(c)) != 0) {
            bool negative = c == '-';
            if (c == '+' || c == '-') ++at_;
            std::int64_t n = 0;
            std::size_t start = at_;
            while (at_ < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[at_])) != 0 || text_[at_] == '_')) {
                if (text_[at_] != '_') {
                    // Checked before multiplying, because signed overflow is undefined. While n is
                    // at most (max - 9) / 10, n * 10 plus any digit still fits. Underscores only
                    // separate digits, so 1_000 is 1000.
                    if (n > (std::numeric_limits<std::int64_t>::max() - 9) / 10) {
                        error("the number is too large");
                        return false;
                    }
                    n = n * 10 + (text_[at_] - '0');
                }
                ++at_;
            }
            if (at_ == start) {
                error("a number was expected");
                return false;
            }
            value = negative ? -n : n;
            return true;
        }
        error("a string, a number or an array of strings was expected");
        return false;
    }
    void read_pair(ProjectConfig& config) {
        std::size_t key_at = at_;
        std::string key = read_key();
        if (failed_line_) return;
        skip_blanks();
        if (at_ >= text_.size() || text_[at_] != '=') {
            error("'=' was expected after the key");
            return;
        }
        ++at_;
        skip_blanks();
        // An array may end on a later line, so the line, its start and the value's offset are
        // saved first. Errors about the value's type then point to where it begins, not to where
        // reading stopped.
        std::uint32_t value_line = line_;
        std::size_t value_at = at_, value_line_start = line_start_;
        Value value;
        if (!read_value(value)) return;
        // Keys are known by their full name: comment under [format] becomes "format.comment",
        // while a key before the first table keeps its plain name.
        std::string full = table_.empty() ? key : table_ + "." + key;
        auto fail_at = [&](std::size_t where, std::uint32_t line, std::size_t start, std::string text) {
            errors_.push_back({line, static_cast<std::uint32_t>(where - start + 1), std::move(text)});
            failed_line_ = true;
        };
        auto want_string = [&](std::string& target) {
            if (auto* s = std::get_if<std::string>(&value)) target = *s;
            else fail_at(value_at, value_line, value_line_start, "\"" + full + "\" takes a string");
        };
        auto want_list = [&](std::vector<std::string>& target) {
            if (auto* s = std::get_if<std::vector<std::string>>(&value)) target = *s;
            else fail_at(value_at, value_line, value_line_start, "\"" + full + "\" takes an array of strings");
        };
        // Both limits are included, so 0 and 256 are refused. On a refusal the target keeps the
        // value it had.
        auto want_column = [&](std::uint32_t& target) {
            auto* n = std::get_if<std::int64_t>(&value);
            if (n != nullptr && *n >= 1 && *n <= 255) target = static_cast<std::uint32_t>(*n);
            else fail_at(value_at, value_line, value_line_start, "\"" + full + "\" takes a column from 1 to 255");
        };
        // Checked before the value is assigned, so the first of two equal keys stands.
        if (config.raw.count(full) != 0) {
            fail_at(key_at, value_line, value_line_start, "\"" + full + "\" is given twice");
            return;
        }
        if (full == "include") want_list(config.include_dirs);
        else if (full == "modules") want_list(config.modules);
        else if (full == "chip") want_string(config.chip);
        else if (full == "commands.assemble") want_string(config.assemble_command);
        else if (full == "commands.link") want_string(config.link_command);
        else if (full == "commands.simulate") want_string(config.simulate_command);
        else if (full == "format.operation") want_column(config.operation_column);
        else if (full == "format.operands") want_column(config.operand_column);
        else if (full == "format.comment") want_column(config.comment_column);
        else {
            // The value has already been read at this point, so an unknown key with an array over
            // several lines gives one error and not one for each line.
            fail_at(key_at, value_line, value_line_start, "unknown key \"" + full + "\"");
            return;
        }
        std::string text;
        if (auto* s = std::get_if<std::string>(&value)) text = *s;
        else if (auto* n = std::get_if<std::int64_t>(&value)) text = std::to_string(*n);
        else {
            // A list is kept as a single text with its items separated by line ends: ["a", "b"]
            // becomes a and b on two lines.
            for (const std::string& item : std::get<std::vector<std::string>>(value)) text += (text.empty() ? "" : "\n") + item;
        }
        config.raw[full] = text;
    }

    std::string_view text_;
    std::vector<ConfigError>& errors_;
    std::size_t at_ = 0;
    std::uint32_t line_ = 1;
    std::size_t line_start_ = 0;
    bool failed_line_ = false;
    std::string table_;
};

}  // namespace

// The errors are appended to the caller's list. An empty text gives a default configuration and no
// errors.
ProjectConfig parse_project_config(std::string_view text, std::vector<ConfigError>& errors) {
    return Reader(text, errors).read();
}

}  // namespace tms7::lsp
