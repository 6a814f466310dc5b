// The tms7dis command: its options, its files and its messages.
#include <filesystem>

#include "common/files.h"
#include "common/printable.h"
#include "common/version.h"
#include "dis/disassembler.h"
#include "isa/decode.h"

namespace tms7 {

namespace {

bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// Takes the value of option `name`: "--name=VALUE", "-oVALUE" or the next argument.
bool option_value(const std::vector<std::string>& args, std::size_t& i, std::size_t prefix, std::string& value,
                  std::string& error) {
    const std::string& arg = args[i];
    if (arg.size() > prefix) {
        value = arg.substr(prefix + (arg[prefix] == '=' ? 1 : 0));
    } else if (i + 1 < args.size()) {
        value = args[++i];
    } else {
        value.clear();
    }
    if (value.empty()) return fail(error, "option " + arg.substr(0, prefix) + " needs a value");
    return true;
}

bool apply_option(const std::string& name, const std::string& value, DisOptions& options, std::string& error) {
    if (name == "-o" || name == "--output") {
        options.output_path = value;
    } else if (name == "--format") {
        options.format = image_format_named(value);
        if (!options.format) return fail(error, "unknown image format '" + value + "': bin, ihex or srec");
    } else if (name == "--origin") {
        auto origin = parse_number(value, 0xFFFF);
        if (!origin) return fail(error, "bad --origin=" + value + ": expected an address up to 0xFFFF");
        options.origin = static_cast<std::uint16_t>(*origin);
    } else if (name == "--entry") {
        auto entry = parse_number(value, 0xFFFF);
        if (!entry) return fail(error, "bad --entry=" + value + ": expected an address up to 0xFFFF");
        options.entries.push_back(static_cast<std::uint16_t>(*entry));
    } else if (name == "--data") {
        auto range = parse_address_range(value);
        if (!range || range->first > range->last) {
            return fail(error, "bad --data=" + value + ": expected START-END, addresses up to 0xFFFF, START <= END");
        }
        options.data.push_back(*range);
    } else {
        options.symbols_path = value;
    }
    return true;
}

constexpr const char* VALUE_OPTIONS[] = {"--format", "--origin", "--entry", "--data", "--symbols", "--output"};

bool same_file(const std::string& a, const std::string& b) {
    if (a == b) return true;
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

std::string base_of(const std::string& path) {
    std::size_t slash = path.find_last_of('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    std::size_t dot = file.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

void message(std::string& err, const char* kind, const std::string& text) {
    err += "tms7dis: " + std::string(kind) + ": " + text + "\n";
}

// The image as the options describe it; false with the message in `err`.
bool load_image(const DisOptions& options, Image& image, std::string& err) {
    std::string bytes;
    std::string reason;
    if (!read_whole_file(options.image_path, bytes, reason)) {
        message(err, "error", "cannot read " + printable_name(options.image_path) + ": " + reason);
        return false;
    }
    ImageFormat format = options.format ? *options.format : image_format_for_path(options.image_path);
    if (options.origin && format != ImageFormat::binary) {
        message(err, "error", "--origin applies to binary images only; " + printable_name(options.image_path) +
                                  " is read as Intel HEX or S-records (--format=bin reads it as binary)");
        return false;
    }
    if (!read_image(bytes, format, options.origin, image, reason)) {
        message(err, "error", printable_name(options.image_path) + ": " + reason);
        return false;
    }
    if (image.empty()) {
        message(err, "error", printable_name(options.image_path) + " holds no bytes");
        return false;
    }
    if (format == ImageFormat::binary && !options.origin) {
        std::string doubt = default_placement_doubt(image, image);
        if (!doubt.empty()) message(err, "warning", options.image_path + ": " + doubt);
    }
    return true;
}

bool load_symbols(const DisOptions& options, std::vector<UserSymbol>& symbols, std::string& err) {
    if (options.symbols_path.empty()) return true;
    std::string text;
    std::string reason;
    if (!read_whole_file(options.symbols_path, text, reason)) {
        message(err, "error", "cannot read " + printable_name(options.symbols_path) + ": " + reason);
        return false;
    }
    std::vector<std::string> warnings;
    symbols = read_symbol_file(text, warnings);
    for (const std::string& w : warnings) message(err, "warning", printable_name(options.symbols_path) + ": " + w);
    return true;
}

}  // namespace

bool parse_dis_arguments(const std::vector<std::string>& args, DisOptions& options, std::string& error) {
    bool only_names = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (only_names || arg == "-" || arg.empty() || arg[0] != '-') {
            if (!options.image_path.empty()) return fail(error, "more than one image given: " + printable_name(options.image_path) + " and " +
                                                           printable_name(arg));
            options.image_path = arg;
            continue;
        }
        if (arg == "--") {
            only_names = true;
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
        std::string name;
        if (arg.compare(0, 2, "-o") == 0) name = "-o";
        for (const char* option : VALUE_OPTIONS) {
            std::string o = option;
            if (arg.compare(0, o.size(), o) == 0 && (arg.size() == o.size() || arg[o.size()] == '=')) name = o;
        }
        if (name.empty()) return fail(error, "unknown option " + arg + " (tms7dis --help shows the options)");
        std::string value;
        if (!option_value(args, i, name.size(), value, error)) return false;
        if (!apply_option(name, value, options, error)) return false;
    }
    if (options.image_path.empty() && !options.help && !options.version) {
        return fail(error, "no image given (tms7dis --help shows the usage)");
    }
    return true;
}

const std::string& dis_usage() {
    static const std::string text =
        "usage: tms7dis [OPTIONS] IMAGE\n"
        "Turns a ROM image into source that tms7asm and tms7link turn back into the\n"
        "same bytes at the same addresses.\n"
        "\n"
        "  --format=bin|ihex|srec  image format (default from the extension: .hex .ihx\n"
        "                          ihex; .s19 .s28 .srec .mot srec; else bin)\n"
        "  --origin=ADDR           address of a binary image's first byte (default: the\n"
        "                          image ends at 0xFFFF)\n"
        "  --entry=ADDR            more places where code starts (repeatable)\n"
        "  --data=START-END        bytes that are data whatever the tracing says\n"
        "                          (repeatable)\n"
        "  --symbols=FILE          names for addresses: lines NAME EQU value, or a\n"
        "                          tms7link map\n"
        "  -o FILE, --output=FILE  the source (default: the image's base name + .zsx;\n"
        "                          - for standard output, the default for an image\n"
        "                          read from standard input, IMAGE -)\n"
        "  --help, --version\n"
        "\n"
        "Numbers: 0xF000, 0F000H, $F000 or decimal. Exit code 0, or 2 after an error.\n";
    return text;
}

const std::string& dis_version_line() {
    static const std::string line = "tms7dis (tms7asm toolchain) " + std::string(TOOLCHAIN_VERSION);
    return line;
}

int run_tms7dis(const std::vector<std::string>& args, std::string& out, std::string& err) {
    DisOptions options;
    std::string error;
    if (!parse_dis_arguments(args, options, error)) {
        message(err, "error", error);
        return 2;
    }
    if (options.help) {
        out += dis_usage();
        return 0;
    }
    if (options.version) {
        out += dis_version_line() + "\n";
        return 0;
    }
    Image image;
    DisRequest request;
    if (!load_image(options, image, err) || !load_symbols(options, request.symbols, err)) return 2;
    std::string output = options.output_path;
    if (output.empty()) output = options.image_path == "-" ? "-" : base_of(options.image_path) + ".zsx";
    for (const std::string& input : {options.image_path, options.symbols_path}) {
        if (!input.empty() && output != "-" && input != "-" && same_file(output, input)) {
            message(err, "error", "the source " + printable_name(output) + " would overwrite the input " +
                                      printable_name(input));
            return 2;
        }
    }
    for (std::uint16_t e : options.entries) {
        if (!image.has(e)) message(err, "warning", "--entry=" + hex_word(e) + " lies outside the image; ignored");
    }
    request.image_name = options.image_path;
    request.source_name = output;
    request.trace.entries = options.entries;
    request.trace.data = options.data;
    DisResult result = disassemble(image, request);
    std::string reason;
    if (!write_file_atomically(output, result.source, reason)) {
        message(err, "error", "cannot write " + printable_name(output) + ": " + reason);
        return 2;
    }
    (output == "-" ? err : out) += result.summary;
    return 0;
}

}  // namespace tms7
