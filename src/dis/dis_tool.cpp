// The tms7dis command: its options, its files and its messages.
#include "common/diagnostics.h"
#include "common/files.h"
#include "common/printable.h"
#include "common/tool_front.h"
#include "dis/disassembler.h"
#include "image/image_files.h"
#include "isa/decode.h"

namespace tms7 {

namespace {

// Turns the tms7dis command line into DisOptions and runs the disassembly from them. run_tms7dis
// loads the image, then the symbols, makes sure the output is not one of the inputs, and only then
// disassembles and writes the source. Messages are appended to the caller's out and err strings,
// and an error ends the run with 2. The option ids tie the DIS_OPTIONS table to the switch in
// apply_option.
enum DisOptionId { FORMAT, ORIGIN, ENTRY, DATA, SYMBOLS, OUTPUT };

// A new option needs an id, an entry here and a case in apply_option; without the case it would be
// accepted and have no effect, as the switch has no default.
constexpr ToolOption DIS_OPTIONS[] = {
    {FORMAT, "format", 0, OptionValue::required, "bin|ihex|srec",
     "image format (default from the extension: .hex .ihx\nihex; .s19 .s28 .srec .mot srec; else bin)"},
    {ORIGIN, "origin", 0, OptionValue::required, "ADDR",
     "address of a binary image's first byte (default: the\nimage ends at 0xFFFF)"},
    {ENTRY, "entry", 0, OptionValue::required, "ADDR", "more places where code starts (repeatable)"},
    {DATA, "data", 0, OptionValue::required, "START-END",
     "bytes that are data whatever the tracing says\n(repeatable)"},
    {SYMBOLS, "symbols", 0, OptionValue::required, "FILE",
     "names for addresses: lines NAME EQU value, a\ntms7link map or its debug file (.dbg)"},
    {OUTPUT, "output", 'o', OptionValue::required, "FILE",
     "the source (default: the image's base name + .zsx;\n- for standard output, the default for an image\n"
     "read from standard input, IMAGE -)"},
};

constexpr ToolDescription DIS_TOOL = {
    .name = "tms7dis",
    .synopsis = "[OPTIONS] IMAGE",
    .about = "Turns a ROM image into source that tms7asm and tms7link turn back into the\n"
             "same bytes at the same addresses.\n",
    .options = DIS_OPTIONS,
    .operands = "the image",
    .closing = "Numbers: 0xF000, 0F000H, $F000 or decimal. Exit code 0, or 2 after an error.\n",
};

// Returns false so that a caller can set the error and give up in one statement.
bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// ENTRY and DATA add to their lists each time they are applied; the other options overwrite, so
// the last value applied stays.
bool apply_option(int id, const std::string& value, DisOptions& options, std::string& error) {
    switch (id) {
    case OUTPUT: options.output_path = value; break;
    case FORMAT:
        options.format = image_format_named(value);
        if (!options.format) return fail(error, "unknown image format '" + value + "': bin, ihex or srec");
        break;
    case ORIGIN: {
        // The limit of 0xFFFF is what makes the cast to 16 bits below lossless.
        auto origin = parse_number(value, 0xFFFF);
        if (!origin) return fail(error, "bad --origin=" + value + ": expected an address up to 0xFFFF");
        options.origin = static_cast<std::uint16_t>(*origin);
        break;
    }
    case ENTRY: {
        auto entry = parse_number(value, 0xFFFF);
        if (!entry) return fail(error, "bad --entry=" + value + ": expected an address up to 0xFFFF");
        options.entries.push_back(static_cast<std::uint16_t>(*entry));
        break;
    }
    case DATA: {
        auto range = parse_address_range(value);
        // Equal ends are accepted and reversed ones refused: 0x10-0x10 passes, 0x11-0x10 does not.
        if (!range || range->first > range->last) {
            return fail(error, "bad --data=" + value + ": expected START-END, addresses up to 0xFFFF, START <= END");
        }
        options.data.push_back(*range);
        break;
    }
    case SYMBOLS: options.symbols_path = value; break;
    }
    return true;
}

void message(std::string& err, Severity severity, std::string text, Place where = {}) {
    err += format_diagnostic(DIS_TOOL.name, {severity, std::move(where), std::move(text)});
}

// With no symbols path there is nothing to do and that counts as success. Otherwise the text's
// opening, not the file's extension, decides which reader gets it. Damage in a debug file is an
// error, while the other reader reports only through warnings.
bool load_symbols(const DisOptions& options, std::vector<UserSymbol>& symbols, std::string& err) {
    if (options.symbols_path.empty()) return true;
    std::string text;
    std::string reason;
    if (!read_whole_file(options.symbols_path, text, reason)) {
        message(err, Severity::error, "cannot read " + printable_name(options.symbols_path) + ": " + reason);
        return false;
    }
    std::vector<std::string> warnings;
    if (is_linked_debug_text(text)) {
        std::string damage;
        if (!read_debug_symbols(text, printable_name(options.symbols_path), symbols, warnings, damage)) {
            message(err, Severity::error, damage);
            return false;
        }
    } else {
        symbols = read_symbol_file(text, warnings);
    }
    for (std::string& w : warnings) {
        // The place is worked out in its own statement because the next one moves the warning
        // away; inside one call, the order in which the arguments are evaluated would not be
        // certain.
        Place where = place_in_file(options.symbols_path, w);
        message(err, Severity::warning, std::move(w), std::move(where));
    }
    return true;
}

}  // namespace

bool parse_dis_arguments(const std::vector<std::string>& args, DisOptions& options, std::string& error) {
    ToolCommandLine line;
    if (!parse_tool_command_line(DIS_TOOL, args, line, error)) return false;
    options.help = line.help;
    options.version = line.version;
    for (const ToolArgument& argument : line.arguments) {
        if (argument.option != nullptr) {
            if (!apply_option(argument.option->id, argument.value, options, error)) return false;
            continue;
        }
        if (!options.image_path.empty()) {
            return fail(error, "more than one image given: " + options.image_path + " and " + argument.value);
        }
        options.image_path = argument.value;
    }
    // An image is required unless help or the version is asked for, since run_tms7dis answers
    // those before it loads anything.
    if (options.image_path.empty() && !options.help && !options.version) return fail(error, "no image given");
    return true;
}

std::string dis_usage() { return tool_usage(DIS_TOOL); }

std::string dis_version_line() { return tool_version_line(DIS_TOOL); }

int run_tms7dis(const std::vector<std::string>& args, std::string& out, std::string& err) {
    DisOptions options;
    std::string error;
    if (!parse_dis_arguments(args, options, error)) {
        err += usage_error_text(DIS_TOOL.name, error);
        return 2;
    }
    if (options.help || options.version) {
        out += options.help ? dis_usage() : dis_version_line();
        return 0;
    }
    Image image;
    DisRequest request;
    Diagnostics loading;
    ImageLoad load{{options.image_path}, options.format, options.origin};
    bool loaded = load_image(load, image, loading);
    // Printed before the result is tested, so that diagnostics from a successful load are shown
    // too.
    err += format_diagnostics(DIS_TOOL.name, loading);
    if (!loaded || !load_symbols(options, request.symbols, err)) return 2;
    std::string output = options.output_path;
    // An image read from standard input has no file name to build on, so its source goes to
    // standard output by default.
    if (output.empty()) output = options.image_path == "-" ? "-" : path_base_name(options.image_path) + ".zsx";
    // Must come before the write, which would otherwise replace an input. It covers the default
    // output name as well as a given one; "-" is skipped because it stands for a stream and not a
    // file.
    for (const std::string& input : {options.image_path, options.symbols_path}) {
        if (!input.empty() && output != "-" && input != "-" && same_file(output, input)) {
            message(err, Severity::error, "the source " + printable_name(output) + " would overwrite the input " +
                                              printable_name(input));
            return 2;
        }
    }
    // An entry outside the image is only worth a warning, and the run goes on.
    for (std::uint16_t e : options.entries) {
        if (!image.has(e)) message(err, Severity::warning, "--entry=" + hex_word(e) + " lies outside the image; ignored");
    }
    request.image_name = options.image_path;
    request.source_name = output;
    request.trace.entries = options.entries;
    request.trace.data = options.data;
    DisResult result = disassemble(image, request);
    std::string reason;
    // The summary is added only once the source has been written. With "-" as output it goes to
    // err, so that it does not mix with the source on standard output.
    if (!write_file_atomically(output, result.source, reason)) {
        message(err, Severity::error, "cannot write " + printable_name(output) + ": " + reason);
        return 2;
    }
    (output == "-" ? err : out) += result.summary;
    return 0;
}

}  // namespace tms7
