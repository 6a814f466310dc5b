/*
 * Reads a tool's arguments against its option table and lays out its help, version and usage error
 * texts. parse_tool_command_line clears the result and gives the words to a Reader, whose run
 * method sorts them into operands, long options and letter options. A -f file goes through include
 * back into run, so its arguments land where the -f stood. The nested runs share one result and
 * one error text, and the first failure ends them all, leaving what was read before it in the
 * result. The arguments point into the tool's option table, which must outlive them.
 */
#include "common/tool_front.h"

#include <algorithm>

#include "common/version.h"

namespace tms7 {

namespace {

// Eight files may be open inside one another and a ninth fails, which also ends a file that names
// itself.
constexpr int MAX_RESPONSE_FILE_DEPTH = 8;
// Options longer than this in --help get their help on the lines below.
constexpr std::size_t MAX_NAME_COLUMN = 24;

// The words of a -f file: blank-separated, "#" to the end of the line a comment.
std::vector<std::string> response_file_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        // A # ends a word as well as starting a comment: "a#b c" gives the one word "a". There is
        // no quoting, so a word cannot hold a blank or a #.
        if (c == '#') comment = true;
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (comment || blank) {
            if (!word.empty()) words.push_back(std::move(word));
            // A moved-from string has no specified content, so it is emptied before the next word
            // is collected.
            word.clear();
            continue;
        }
        word += c;
    }
    // The last word may have no newline after it.
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

struct Reader {
    const ToolDescription& tool;
    const ResponseFileReader& read_file;
    ToolCommandLine& line;
    std::string& error;
    int depth = 0;

    // Returns false so that callers can write "return fail(...)" and pass the failure straight up
    // through run.
    bool fail(std::string text) {
        error = std::move(text);
        return false;
    }

    bool unknown(std::string_view shown, std::string_view name) {
        std::string text = "unknown option " + std::string(shown);
        std::string_view near = nearest_option(tool, name);
        if (!near.empty()) text += "; did you mean --" + std::string(near) + "?";
        return fail(std::move(text));
    }

    bool needs_value(const ToolOption& option, bool as_letter) {
        std::string shown = as_letter ? std::string("-") + option.letter : "--" + std::string(option.name);
        return fail("option " + shown + " needs a value: " + shown + (as_letter ? " " : "=") +
                    std::string(option.value_name));
    }

    const ToolOption* named(std::string_view name) const {
        for (const ToolOption& option : tool.options) {
            // A letter-only option has an empty name. Without this test "--=x", whose name part is
            // empty, would match it.
            if (!option.name.empty() && option.name == name) return &option;
        }
        return nullptr;
    }

    const ToolOption* lettered(char letter) const {
        for (const ToolOption& option : tool.options) {
            if (option.letter != 0 && option.letter == letter) return &option;
        }
        return nullptr;
    }

    // Reads args[i] as a long option. When the value is the next argument, i is moved onto it, so
    // that the loop in run steps past both.
    bool long_option(const std::vector<std::string>& args, std::size_t& i) {
        std::string_view body = std::string_view(args[i]).substr(2);
        std::size_t equals = body.find('=');
        std::string_view name = body.substr(0, equals);
        bool inline_value = equals != std::string_view::npos;
        std::string_view after = inline_value ? body.substr(equals + 1) : std::string_view();
        if (name == "help" || name == "version") {
            if (inline_value) return fail("option --" + std::string(name) + " takes no value");
            (name == "help" ? line.help : line.version) = true;
            return true;
        }
        const ToolOption* option = named(name);
        if (option == nullptr) return unknown("--" + std::string(name), name);
        // has_value starts as "an = was typed", which is how an optional value tells --trace from
        // --trace=.
        ToolArgument argument{option, std::string(after), inline_value};
        switch (option->value) {
        case OptionValue::none:
            if (inline_value) return fail("option --" + std::string(name) + " takes no value");
            break;
        case OptionValue::optional: break;
        case OptionValue::required:
            // The next argument is taken as it stands, even when it begins with a dash.
            if (!inline_value && tool.separate_values && i + 1 < args.size()) argument.value = args[++i];
            // An empty value counts as missing, so "--output=" fails just as a last "--output"
            // does.
            if (argument.value.empty()) return needs_value(*option, false);
            argument.has_value = true;
            break;
        }
        line.arguments.push_back(std::move(argument));
        return true;
    }

    bool letter_option(const std::vector<std::string>& args, std::size_t& i) {
        const std::string& arg = args[i];
        char letter = arg[1];
        if (letter == 'h' && arg.size() == 2) {
            line.help = true;
            return true;
        }
        // Where the tool takes option files, -f is theirs and a table entry with the letter f is
        // not looked up.
        bool response_file = tool.response_files && letter == 'f';
        const ToolOption* option = response_file ? nullptr : lettered(letter);
        // Switches cannot be joined: with a switch v, "-vq" is an unknown option rather than -v
        // and -q.
        if (!response_file && (option == nullptr || (option->value == OptionValue::none && arg.size() > 2))) {
            return unknown(arg, std::string_view(arg).substr(1));
        }
        if (option != nullptr && option->value == OptionValue::none) {
            line.arguments.push_back({option, "", false});
            return true;
        }
        // The value is the rest of the argument ("-oFILE") or else the next one ("-o FILE"); i
        // moves only in the second case.
        std::string value = arg.size() > 2 ? arg.substr(2) : i + 1 < args.size() ? args[++i] : std::string();
        if (response_file) {
            if (value.empty()) return fail("option -f needs a value: -f FILE");
            return include(value);
        }
        if (value.empty()) return needs_value(*option, true);
        line.arguments.push_back({option, std::move(value), true});
        return true;
    }

    bool include(const std::string& path) {
        if (depth >= MAX_RESPONSE_FILE_DEPTH) return fail("-f " + path + ": option files nested too deeply");
        std::string text;
        std::string reason = "no option files here";
        // An empty read_file is tested first, since calling an empty std::function throws; the
        // reason set above then stands.
        if (!read_file || !read_file(path, text, reason)) return fail("cannot read option file " + path + ": " + reason);
        depth += 1;
        bool ok = run(response_file_words(text));  // a "--" in the file ends the options of that file only
        depth -= 1;
        return ok;
    }

    bool run(const std::vector<std::string>& args) {
        bool ended = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            // A lone "-" is too short to be an option and becomes an operand. Without letters,
            // "-x" is an operand too.
            bool option = !ended && arg.size() >= 2 && arg[0] == '-' && (tool.letters || arg[1] == '-');
            if (!option) {
                line.arguments.push_back({nullptr, arg, true});
                continue;
            }
            if (arg == "--") {
                ended = true;
                continue;
            }
            if (!(arg[1] == '-' ? long_option(args, i) : letter_option(args, i))) return false;
        }
        return true;
    }
};

// The option as --help shows it: "-o FILE, --output=FILE", "--trace[=FILE]".
std::string shown(const ToolOption& option) {
    std::string text;
    if (option.letter != 0) {
        text = std::string("-") + option.letter;
        if (option.value != OptionValue::none) text += " " + std::string(option.value_name);
        if (!option.name.empty()) text += ", ";
    }
    if (!option.name.empty()) {
        text += "--" + std::string(option.name);
        if (option.value == OptionValue::required) text += "=" + std::string(option.value_name);
        if (option.value == OptionValue::optional) text += "[=" + std::string(option.value_name) + "]";
    }
    return text;
}

}  // namespace

std::vector<std::string> ToolCommandLine::operands() const {
    std::vector<std::string> out;
    for (const ToolArgument& argument : arguments) {
        if (argument.option == nullptr) out.push_back(argument.value);
    }
    return out;
}

bool parse_tool_command_line(const ToolDescription& tool, const std::vector<std::string>& args,
                             ToolCommandLine& line, std::string& error, const ResponseFileReader& read_file) {
    line = ToolCommandLine{};
    Reader reader{tool, read_file, line, error};
    return reader.run(args);
}

std::string tool_usage(const ToolDescription& tool) {
    std::string out;
    std::string_view synopsis = tool.synopsis;
    for (bool first = true;; first = false) {
        std::size_t end = synopsis.find('\n');
        out += (first ? "usage: " : "       ") + std::string(tool.name) + " " + std::string(synopsis.substr(0, end)) +
               "\n";
        if (end == std::string_view::npos) break;
        synopsis.remove_prefix(end + 1);
    }
    if (!tool.about.empty()) out += "\n" + std::string(tool.about);

    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const ToolOption& option : tool.options) rows.emplace_back(shown(option), option.help);
    if (tool.response_files) rows.emplace_back("-f FILE", "more arguments from FILE (# starts a comment)");
    rows.emplace_back(tool.letters ? "-h, --help" : "--help", "print this help and exit");
    rows.emplace_back("--version", "print the version and exit");
    // The rows hold views of their help texts, so this string has to live until the rows are
    // written out.
    std::string ends = "ends the options: later arguments are " + std::string(tool.operands);
    rows.emplace_back("--", ends);
    std::size_t width = 0;
    for (const auto& [names, help] : rows) {
        // Longer names do not widen the column. They exceed width below, and their help starts on
        // the next line.
        if (names.size() <= MAX_NAME_COLUMN) width = std::max(width, names.size());
    }
    out += "\n";
    for (const auto& [names, help] : rows) {
        // Two blanks before the names and two after the column: with a width of 10, help text
        // starts after 14 characters.
        std::string indent(width + 4, ' ');
        std::string_view rest = help;
        if (names.size() > width) {
            out += "  " + names + "\n" + indent;
        } else {
            out += "  " + names + std::string(width + 2 - names.size(), ' ');
        }
        for (;;) {
            std::size_t end = rest.find('\n');
            out += std::string(rest.substr(0, end)) + "\n";
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
            out += indent;
        }
    }
    if (!tool.closing.empty()) out += "\n" + std::string(tool.closing);
    return out;
}

std::string tool_version_line(const ToolDescription& tool) {
    std::string_view own = tool.version.empty() ? TOOLCHAIN_VERSION : tool.version;
    return std::string(tool.name) + " " + std::string(own) + " (tms7asm toolchain " + std::string(TOOLCHAIN_VERSION) +
           ")\n";
}

std::string usage_error_text(std::string_view tool, std::string_view error) {
    std::string name(tool);
    return name + ": error: " + std::string(error) + "\nTry '" + name + " --help' for more information.\n";
}

// Counts a swap of neighbours as one edit, so "hlep" is 1 away from "help" instead of 2. The
// strings may be empty; the distance is then the length of the other.
std::size_t edit_distance(std::string_view a, std::string_view b) {
    // Three rows of the classic table suffice, with the swap looking two back.
    std::vector<std::size_t> before(b.size() + 1), previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
                current[j] = std::min(current[j], before[j - 2] + 1);
            }
        }
        // The two swaps move each row back by one and leave the oldest in current, where the next
        // round overwrites it.
        std::swap(before, previous);
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::string_view nearest_option(const ToolDescription& tool, std::string_view typed) {
    if (typed.empty()) return {};
    // Up to four characters allow one edit and longer words two; otherwise short words would match
    // almost anything.
    std::size_t allowed = typed.size() <= 4 ? 1 : 2;
    std::string_view best;
    std::size_t best_distance = allowed + 1;
    auto consider = [&](std::string_view name) {
        if (name.empty()) return;
        std::size_t d = edit_distance(typed, name);
        // Strictly less, so of equally near names the first in the table wins, and table options
        // come before help and version.
        if (d < best_distance) {
            best = name;
            best_distance = d;
        }
    };
    for (const ToolOption& option : tool.options) consider(option.name);
    consider("help");
    consider("version");
    return best;
}

}  // namespace tms7
