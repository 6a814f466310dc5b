// Command-line parsing: Linux-style options with "=VALUE" or a separate
// value, numbers in any of the tools' notations, -f files read in place.
#include "link/link_options.h"

#include "common/version.h"
#include "common/printable.h"

namespace tms7 {

namespace {

constexpr int MAX_OPTION_FILE_DEPTH = 8;
constexpr const char* NUMBER_FORMS = " (numbers as 0xF000, 0F000H, $F000 or decimal)";

// The words of a -f file: blank-separated, "#" to the end of the line a comment.
std::vector<std::string> option_file_words(std::string_view text) {
    std::vector<std::string> words;
    std::string word;
    bool comment = false;
    for (char c : text) {
        if (c == '\n') comment = false;
        if (c == '#') comment = true;
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
        if (comment || blank) {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
            continue;
        }
        word += c;
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

struct Parser {
    const OptionFileReader& read_file;
    LinkOptions& options;
    std::string& error;
    bool only_objects = false;

    bool fail(std::string message) {
        error = std::move(message);
        return false;
    }

    // The value of option `name` from "--name=VALUE", "-nVALUE" or the next argument.
    bool value(const std::vector<std::string>& args, std::size_t& i, std::string_view inline_value, bool has_inline,
               const std::string& name, std::string& out) {
        if (has_inline) {
            out = std::string(inline_value);
        } else if (i + 1 < args.size()) {
            out = args[++i];
        } else {
            return fail("option " + name + " needs a value");
        }
        if (out.empty()) return fail("option " + name + " needs a value");
        return true;
    }

    bool apply(const std::string& name, const std::string& v) {
        if (name == "-o" || name == "--output") {
            options.output = v;
        } else if (name == "--format") {
            options.format = image_format_named(v);
            if (!options.format) return fail("unknown image format '" + v + "': ihex, srec or bin");
        } else if (name == "--place") {
            Placement p;
            if (!parse_placement(v, p)) {
                return fail("bad --place=" + v + ": expected SEG[,SEG...]=START[-END], addresses up to 0xFFFF" +
                            NUMBER_FORMS);
            }
            options.placements.push_back(std::move(p));
        } else if (name == "--fill") {
            auto fill = parse_number(v, 0xFF);
            if (!fill) return fail("bad --fill=" + v + ": expected a byte 0..0xFF" + NUMBER_FORMS);
            options.fill = static_cast<std::uint8_t>(*fill);
        } else if (name == "--range") {
            options.range = parse_address_range(v);
            if (!options.range) {
                return fail("bad --range=" + v + ": expected START-END, addresses up to 0xFFFF" + NUMBER_FORMS);
            }
        } else if (name == "--map") {
            options.map = v;
        } else if (name == "-f") {
            return include(v);
        }
        return true;
    }

    bool include(const std::string& path) {
        if (depth >= MAX_OPTION_FILE_DEPTH) return fail("-f " + printable_name(path) + ": option files nested too deeply");
        std::string text, reason;
        if (!read_file(path, text, reason)) return fail("cannot read option file " + printable_name(path) + ": " + reason);
        // A "--" in the file ends the options of that file only.
        bool outer_only_objects = only_objects;
        depth += 1;
        bool ok = run(option_file_words(text));
        depth -= 1;
        only_objects = outer_only_objects;
        return ok;
    }

    bool run(const std::vector<std::string>& args) {
        static const char* const valued[] = {"-o", "--output", "--format", "--place", "--fill",
                                             "--range", "--map", "-f"};
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& arg = args[i];
            if (only_objects || arg == "-" || arg.empty() || arg[0] != '-') {
                options.objects.push_back(arg);
                continue;
            }
            if (arg == "--") {
                only_objects = true;
                continue;
            }
            if (arg == "--help" || arg == "-h") {
                options.help = true;
                continue;
            }
            if (arg == "--version") {
                options.version = true;
                continue;
            }
            std::string name = arg;
            std::string_view inline_value;
            bool has_inline = false;
            if (arg.starts_with("--")) {
                std::size_t eq = arg.find('=');
                if (eq != std::string::npos) {
                    name = arg.substr(0, eq);
                    inline_value = std::string_view(arg).substr(eq + 1);
                    has_inline = true;
                }
            } else if (arg.size() > 2) {
                name = arg.substr(0, 2);  // -oFILE, -fFILE
                inline_value = std::string_view(arg).substr(2);
                has_inline = true;
            }
            bool known = false;
            for (const char* v : valued) known |= name == v;
            if (!known) return fail("unknown option " + arg + " (tms7link --help lists the options)");
            std::string v;
            if (!value(args, i, inline_value, has_inline, name, v) || !apply(name, v)) return false;
        }
        return true;
    }

    int depth = 0;
};

}  // namespace

bool parse_placement(std::string_view text, Placement& placement) {
    placement = Placement{};
    placement.text = std::string(text);
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view names = text.substr(0, eq);
    std::string_view where = text.substr(eq + 1);
    while (true) {
        std::size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        if (name.empty()) return false;
        placement.segments.emplace_back(name);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    if (where.find('-') != std::string_view::npos) {
        auto range = parse_address_range(where);
        if (!range) return false;
        placement.first = range->first;
        placement.last = range->last;
        return true;
    }
    auto first = parse_number(where, 0xFFFF);
    if (!first) return false;
    placement.first = *first;
    placement.last = 0xFFFF;
    return true;
}

bool parse_link_arguments(const std::vector<std::string>& arguments, const OptionFileReader& read_file,
                          LinkOptions& options, std::string& error) {
    Parser parser{read_file, options, error};
    if (!parser.run(arguments)) return false;
    if (options.objects.empty() && !options.help && !options.version) {
        error = "no object file given (tms7link --help shows the usage)";
        return false;
    }
    return true;
}

const std::string& link_version_line() {
    static const std::string line = "tms7link (tms7asm toolchain) " + std::string(TOOLCHAIN_VERSION);
    return line;
}

std::string link_usage() {
    return "usage: tms7link [OPTIONS] OBJECT.r12...\n"
           "Links object files into a ROM image and a map.\n"
           "\n"
           "  -o FILE, --output=FILE   the image (default: the base name of the first program\n"
           "                           module's file + .hex)\n"
           "  --format=ihex|srec|bin   image format (default from the extension: .hex .ihx ihex;\n"
           "                           .s19 .s28 .srec .mot srec; else bin)\n"
           "  --place=SEG[,SEG...]=START[-END]\n"
           "                           place these segments one after another from START,\n"
           "                           using no address above END (default 0xFFFF); repeatable\n"
           "  --fill=BYTE              gap fill of a binary image (default 0xFF)\n"
           "  --range=START-END        a binary image covers exactly this range\n"
           "  --map=FILE               write the map to FILE (- for standard output);\n"
           "                           without it no map is made\n"
           "  -f FILE                  more options and object names from FILE (# starts a comment)\n"
           "  --help, --version\n"
           "\n"
           "Numbers: 0xF000, 0F000H, $F000 or decimal. Exit code 0, or 2 after an error.\n";
}

}  // namespace tms7
