// The linker's options on the toolchain's front end; -f files read in place.
#include "link/link_options.h"

#include "common/printable.h"
#include "common/tool_front.h"

namespace tms7 {

namespace {

// Begins with a space because the --place, --fill and --range errors append it straight after
// their own text.
constexpr const char* NUMBER_FORMS = " (numbers as 0xF000, 0F000H, $F000 or decimal)";

// The ids tie the rows of LINK_OPTIONS to the cases of apply(): a new option needs an id, a row
// and a case, since apply() has no default and accepts an id without a case silently.
enum LinkOptionId { OUTPUT, FORMAT, PLACE, FILL, RANGE, MAP, DEBUG_INFO, DEBUG_INFO_PATH };

constexpr ToolOption LINK_OPTIONS[] = {
    {OUTPUT, "output", 'o', OptionValue::required, "FILE",
     "the image (default: the base name of the first program\nmodule's file + .hex)"},
    {FORMAT, "format", 0, OptionValue::required, "ihex|srec|bin",
     "image format (default from the extension: .hex .ihx\nihex; .s19 .s28 .srec .mot srec; else bin)"},
    {PLACE, "place", 0, OptionValue::required, "SEG[,SEG...]=START[-END]",
     "place these segments one after another from START,\nusing no address above END (default 0xFFFF);\nrepeatable"},
    {FILL, "fill", 0, OptionValue::required, "BYTE", "gap fill of a binary image (default 0xFF)"},
    {RANGE, "range", 0, OptionValue::required, "START-END", "a binary image covers exactly this range"},
    {MAP, "map", 0, OptionValue::required, "FILE",
     "write the map to FILE (- for standard output);\nwithout it no map is made"},
    {DEBUG_INFO, "debug-info", 0, OptionValue::optional, "FILE",
     "write the linked debug file (default: the image's\nbase name + .dbg) from the objects' .d12 files"},
    {DEBUG_INFO_PATH, "debug-info-path", 0, OptionValue::required, "DIR",
     "look for a .d12 file that is not beside its object\nin DIR; repeatable"},
};

constexpr ToolDescription LINK_TOOL = {
    .name = "tms7link",
    .synopsis = "[OPTIONS] OBJECT.r12...",
    .about = "Links object files into a ROM image and a map.\n",
    .options = LINK_OPTIONS,
    .operands = "object names",
    .closing = "Numbers: 0xF000, 0F000H, $F000 or decimal. Exit code 0, or 2 after an error.\n",
    .response_files = true,
};

// Returns false in every case, so a caller can set the message and leave with one return
// statement.
bool fail(std::string& error, std::string message) {
    error = std::move(message);
    return false;
}

// Handles one option in command-line order. A repeated --output, --format, --fill, --range, --map
// or --debug-info replaces the earlier value, while --place and --debug-info-path add to their
// lists.
bool apply(const ToolArgument& argument, LinkOptions& options, std::string& error) {
    const std::string& v = argument.value;
    switch (argument.option->id) {
    case OUTPUT: options.output = v; break;
    case FORMAT:
        options.format = image_format_named(v);
        if (!options.format) return fail(error, "unknown image format '" + v + "': ihex, srec or bin");
        break;
    case PLACE: {
        Placement p;
        if (!parse_placement(v, p)) {
            return fail(error, "bad --place=" + v + ": expected SEG[,SEG...]=START[-END], addresses up to 0xFFFF" +
                                   NUMBER_FORMS);
        }
        // The order of this list matters: place_segments() lays the entries out in turn, and a
        // segment's recorded placement is an index into it.
        options.placements.push_back(std::move(p));
        break;
    }
    case FILL: {
        auto fill = parse_number(v, 0xFF);
        if (!fill) return fail(error, "bad --fill=" + v + ": expected a byte 0..0xFF" + NUMBER_FORMS);
        // The limit 0xFF given to parse_number() is what lets this cast keep the whole value.
        options.fill = static_cast<std::uint8_t>(*fill);
        break;
    }
    case RANGE:
        options.range = parse_address_range(v);
        if (!options.range) {
            return fail(error, "bad --range=" + v + ": expected START-END, addresses up to 0xFFFF" + NUMBER_FORMS);
        }
        break;
    case MAP: options.map = v; break;
    case DEBUG_INFO:
        options.debug_info = true;
        // Without FILE the name stays empty, which the last check of parse_link_arguments() relies
        // on.
        options.debug_file = v;
        break;
    case DEBUG_INFO_PATH: options.debug_dirs.push_back(v); break;
    }
    return true;
}

}  // namespace

// Splits at the first '='. For example, A,B=0xF000-0xF7FF gives segments A and B, first 0xF000 and
// last 0xF7FF. On false the placement may be partly filled, so the caller must discard it.
bool parse_placement(std::string_view text, Placement& placement) {
    placement = Placement{};
    // The original spelling is kept because the layout messages quote it after "--place=".
    placement.text = std::string(text);
    std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return false;
    std::string_view names = text.substr(0, eq);
    std::string_view where = text.substr(eq + 1);
    while (true) {
        std::size_t comma = names.find(',');
        std::string_view name = names.substr(0, comma);
        // Rejects a missing name wherever it occurs: "=0xF000", "A,,B=0xF000" and "A,=0xF000" all
        // fail here.
        if (name.empty()) return false;
        placement.segments.emplace_back(name);
        if (comma == std::string_view::npos) break;
        names.remove_prefix(comma + 1);
    }
    // Any '-' selects the range form, so an unfinished "0xF000-" goes to the range parser and is
    // not taken as an open-ended start.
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

// Adds to the lists already in `options` without clearing them, so the caller should pass a fresh
// object. The first bad value ends the loop, and the options before it stay applied.
bool parse_link_arguments(const std::vector<std::string>& arguments, const OptionFileReader& read_file,
                          LinkOptions& options, std::string& error) {
    ToolCommandLine line;
    if (!parse_tool_command_line(LINK_TOOL, arguments, line, error, read_file)) return false;
    options.help = line.help;
    options.version = line.version;
    for (const ToolArgument& argument : line.arguments) {
        if (argument.option == nullptr) {
            options.objects.push_back(argument.value);
        } else if (!apply(argument, options, error)) {
            return false;
        }
    }
    // A request for help or the version needs no object.
    if (options.objects.empty() && !options.help && !options.version) return fail(error, "no object file given");
    // Must wait until the loop is over, because --output=- may follow --debug-info. An image on
    // standard output has no base name from which to form the debug file's name.
    if (options.debug_info && options.debug_file.empty() && options.output == "-") {
        return fail(error, "the image goes to standard output: name the debug file with --debug-info=FILE");
    }
    return true;
}

std::string link_version_line() { return tool_version_line(LINK_TOOL); }

std::string link_usage() { return tool_usage(LINK_TOOL); }

std::string link_usage_error(const std::string& error) { return usage_error_text(LINK_TOOL.name, error); }

}  // namespace tms7
