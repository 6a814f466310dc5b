// Command-line options of tms7sim.
#include "sim/options.h"

#include "common/numbers.h"
#include "common/tool_front.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Each id ties a row of SIM_OPTIONS to its case in apply(). An option needs all three: apply() has
// no default case, so an id without a case would be accepted and do nothing.
enum SimOptionId {
    CHIP, MODE, ORIGIN, ACIA, CYCLES, UNTIL, MAX_OUTPUT, TRACE, TRACE_SOURCE, CALL, SET, EXPECT, STRICT,
    DEBUG_INFO, NO_DEBUG_INFO, SYMBOLS, COVERAGE, COVERAGE_APPEND, PROFILE, PROFILE_FOLDED,
};

constexpr ToolOption SIM_OPTIONS[] = {
    {CHIP, "chip", 0, OptionValue::required, "NAME",
     "TMS7000 (default), TMS7001, TMS7002, TMS7020, TMS7040,\nTMS7041, TMS7042, TMS70C00, TMS70C02, TMS70C20, TMS70C40,\n"
     "TMS70C42, TMS70C46"},
    {MODE, "mode", 0, OptionValue::required, "MODE", "single-chip, peripheral, full or microprocessor (default)"},
    {ORIGIN, "origin", 0, OptionValue::required, "ADDR", "where a binary image starts (default: it ends at 0xFFFF)"},
    {ACIA, "acia", 0, OptionValue::required, "ADDR[,INTn]",
     "MC6850-compatible serial port at ADDR (status/control)\nand ADDR+1 (data), fed from standard input, writing to\n"
     "standard output, its interrupt on INT1 or INT3"},
    {CYCLES, "cycles", 0, OptionValue::required, "N", "stop after N machine cycles"},
    {UNTIL, "until", 0, OptionValue::required, "ADDR", "stop when the program counter reaches ADDR (repeatable)"},
    {MAX_OUTPUT, "max-output", 0, OptionValue::required, "N", "stop after N bytes went out of the serial port"},
    {TRACE, "trace", 0, OptionValue::optional, "FILE",
     "one line per instruction (to standard error without FILE,\nto standard output with -)"},
    {TRACE_SOURCE, "trace-source", 0, OptionValue::none, "",
     "trace lines end with the source line of the instruction\n(implies --trace; needs debug information)"},
    {CALL, "call", 0, OptionValue::required, "ADDR",
     "unit-test mode: call the routine at ADDR and stop when it\nreturns (default limit 10M cycles)"},
    {SET, "set", 0, OptionValue::required, "R5=0x12,A=3,@0x2000=0x55",
     "set registers (A, B, SP, ST, PC, Rn, Pn) and memory\n(@ADDR) before the run"},
    {EXPECT, "expect", 0, OptionValue::required, "A=0x15,@0x2001=0", "check them when the run stops"},
    {STRICT, "strict", 0, OptionValue::none, "", "an undefined opcode is an error, not a warning"},
    {DEBUG_INFO, "debug-info", 0, OptionValue::required, "FILE",
     "the linked debug information (default: the first image's\nname with .dbg, when that file exists)"},
    {NO_DEBUG_INFO, "no-debug-info", 0, OptionValue::none, "", "do not read debug information"},
    {SYMBOLS, "symbols", 0, OptionValue::required, "FILE",
     "names from a tms7link map or NAME EQU value lines"},
    {COVERAGE, "coverage", 0, OptionValue::required, "FILE",
     "write the lines executed as an lcov tracefile (needs the\ndebug information)"},
    {COVERAGE_APPEND, "coverage-append", 0, OptionValue::none, "",
     "add this run's counts to the --coverage file there"},
    {PROFILE, "profile", 0, OptionValue::required, "FILE", "write cycles and calls per routine as a table"},
    {PROFILE_FOLDED, "folded", 0, OptionValue::required, "FILE",
     "write the cycles per path of calls as folded stacks,\nthe input of flame-graph tools"},
};

// Parsing, help, version and usage errors all draw on this one description, so a row added to
// SIM_OPTIONS reaches the parser and the help text together.
constexpr ToolDescription SIM_TOOL = {
    .name = "tms7sim",
    .synopsis = "[OPTIONS] IMAGE...",
    .about = "Runs ROM images as tms7link writes them (Intel HEX .hex/.ihx, S-records\n"
             ".s19/.s28/.srec/.mot, anything else binary; - reads a binary image from\n"
             "standard input) on a simulated TMS7000.\n",
    .options = SIM_OPTIONS,
    .operands = "images",
    .closing = "Addresses and values: 0xF000, 0F000H, $F000 or decimal. With debug information\n"
               "or symbols, addresses (--call, --until, @ADDR) may also be NAME, NAME+N, NAME-N,\n"
               "MODULE.NAME or FILE:LINE. Counts (--cycles, --max-output) may end in K, M, G:\n"
               "thousands, millions, billions (5M, 2G).\n"
               "\n"
               "Exit code 0 when the run stopped as asked, 1 when an expectation failed or the\n"
               "routine did not return, 2 for bad input or options.\n",
};

// The limit given to parse_number makes the narrowing lossless: a result is 0 to 0xFFFF, and a
// failed parse comes back as nullopt for the caller to report.
std::optional<std::uint16_t> parse_address(std::string_view text) {
    auto value = parse_number(text, 0xFFFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

bool parse_acia(std::string_view text, AciaPlacement& placement, std::string& error) {
    std::string_view address = text;
    std::string_view line;
    bool has_line = false;
    if (auto comma = text.find(','); comma != std::string_view::npos) {
        address = text.substr(0, comma);
        line = text.substr(comma + 1);
        has_line = true;
    }
    auto base = parse_address(address);
    if (!base) {
        error = "--acia needs an address such as 0x01F0, not \"" + std::string(address) + "\"";
        return false;
    }
    placement.base = *base;
    placement.line = 0;
    if (!has_line) return true;
    // has_line tells "0x01F0," from "0x01F0": both leave `line` empty, but only the first is an
    // error.
    if (line.empty()) {
        error = "--acia: the interrupt line after the comma is missing; give INT1 or INT3, or leave out the comma";
        return false;
    }
    // A bare 1 or 3 is accepted too. Text after a second comma stays in `line`, so "INT1,INT3"
    // matches nothing here and is refused.
    if (equal_ignoring_case(line, "INT1") || line == "1") {
        placement.line = 1;
    } else if (equal_ignoring_case(line, "INT3") || line == "3") {
        placement.line = 3;
    } else {
        error = "--acia: the interrupt line is INT1 or INT3, not \"" + std::string(line) + "\"";
        return false;
    }
    return true;
}

// A byte value: a number up to 0xFF (0xFFFF for PC) or a negative one down to -128.
std::optional<std::uint16_t> parse_value(std::string_view text, bool wide) {
    // A negative byte is stored as its two's complement: -1 becomes 256 - 1 = 0xFF and -128
    // becomes 0x80. "-0" is refused. For PC (`wide`) the minus sign is not handled here and the
    // text goes to parse_number as it is.
    if (!text.empty() && text[0] == '-' && !wide) {
        auto magnitude = parse_number(text.substr(1), 128);
        if (!magnitude || *magnitude == 0) return std::nullopt;
        return static_cast<std::uint16_t>((256 - *magnitude) & 0xFF);
    }
    auto value = parse_number(text, wide ? 0xFFFF : 0xFF);
    if (!value) return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

// Fills target and, where it applies, index or address_name; the value is left to
// parse_assignments. The fixed names must be tested before the Rn and Pn forms, because PC also
// begins with P and would be taken for a peripheral register with the number "C".
bool parse_target(std::string_view name, Assignment& a) {
    if (equal_ignoring_case(name, "A")) a.target = Assignment::A;
    else if (equal_ignoring_case(name, "B")) a.target = Assignment::B;
    else if (equal_ignoring_case(name, "SP")) a.target = Assignment::SP;
    else if (equal_ignoring_case(name, "ST")) a.target = Assignment::ST;
    else if (equal_ignoring_case(name, "PC")) a.target = Assignment::PC;
    else if (name.size() > 1 && name[0] == '@') {
        a.target = Assignment::MEMORY;
        // "@COUNT+1" is kept as the text COUNT+1 with index still 0, since names are not loaded
        // while options are parsed. "@0x2000" goes straight into index.
        if (is_address_name(name.substr(1))) {
            a.address_name = std::string(name.substr(1));
            return true;
        }
        auto address = parse_address(name.substr(1));
        if (!address) return false;
        a.index = *address;
    } else if (name.size() > 1 && (name[0] == 'R' || name[0] == 'r' || name[0] == 'P' || name[0] == 'p')) {
        // The only limit on n is 255. Neither the chip's register file size nor its set of
        // peripheral registers is consulted, as --chip may come later on the command line.
        auto number = parse_number(name.substr(1), 0xFF);
        if (!number) return false;
        a.target = (name[0] == 'R' || name[0] == 'r') ? Assignment::REGISTER : Assignment::PERIPHERAL;
        a.index = static_cast<std::uint16_t>(*number);
    } else {
        return false;
    }
    return true;
}

// Returns false in each case, so that a caller can set the message and leave in one statement.
bool fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

// Any id other than the first three tested ends up in profile_folded, so only the four recording
// options may be passed in. Whether the paths fit together is checked once all arguments are read,
// in parse_sim_options.
void apply_record_option(int id, const std::string& value, RecordOptions& record) {
    if (id == COVERAGE_APPEND) {
        record.coverage_append = true;
    } else {
        (id == COVERAGE ? record.coverage : id == PROFILE ? record.profile : record.profile_folded) = value;
    }
}

// Handles one option, in command-line order. A repeated single-valued option replaces the earlier
// value, while --until, --set and --expect add to their lists and a second --acia is refused. On
// false, what earlier arguments stored stays in `options`.
bool apply(const ToolArgument& argument, SimOptions& options, std::string& error) {
    const std::string& value = argument.value;
    std::string quoted = " \"" + value + "\"";
    std::string name = "--" + std::string(argument.option->name);
    switch (argument.option->id) {
    case CHIP:
        options.chip = find_chip(value);
        // A null chip in SimOptions means the default part, so a failed lookup has to end the
        // parse here; otherwise a mistyped name would quietly run as the default.
        if (options.chip == nullptr) return fail(error, "unknown chip" + quoted + "; known: " + std::string(chip_names()));
        break;
    case MODE: {
        auto mode = memory_mode_named(value);
        if (!mode) return fail(error, "unknown mode" + quoted + "; use single-chip, peripheral, full or microprocessor");
        options.mode = *mode;
        break;
    }
    case CALL:
    case UNTIL:
        // A name or FILE:LINE is kept as typed and resolved once the names are loaded.
        if (is_address_name(value)) {
            if (argument.option->id == UNTIL) {
                options.until_names.push_back(value);
            } else {
                // The last --call wins. A name drops an earlier number here, and a number clears
                // an earlier name further down, so call and call_name are never both set.
                options.call.reset();
                options.call_name = value;
            }
            break;
        }
        // What is left is a number, handled alike for all three options. --origin enters below the
        // name test, so a name given to it fails as a bad address.
        [[fallthrough]];
    case ORIGIN: {
        auto address = parse_address(value);
        if (!address) return fail(error, name + " needs an address up to 0xFFFF, not" + quoted);
        if (argument.option->id == CALL) options.call_name.clear();
        if (argument.option->id == UNTIL) {
            options.until.push_back(*address);
        } else {
            (argument.option->id == ORIGIN ? options.origin : options.call) = *address;
        }
        break;
    }
    case ACIA: {
        // The optional doubles as the record that --acia was already seen.
        if (options.acia) return fail(error, "--acia is given twice; the simulator has one serial port");
        AciaPlacement placement;
        if (!parse_acia(value, placement, error)) return false;
        options.acia = placement;
        break;
    }
    case CYCLES:
    case MAX_OUTPUT: {
        auto count = parse_count(value);
        if (!count) return fail(error, name + " needs a count such as 1000000 or 5M, not" + quoted);
        (argument.option->id == CYCLES ? options.cycles : options.max_output) = *count;
        break;
    }
    case SET:
    case EXPECT: {
        // PC is allowed in --set only; the flag goes on to parse_assignments as allow_pc and also
        // picks the list to append to.
        bool set = argument.option->id == SET;
        if (!parse_assignments(value, set, set ? options.sets : options.expects, error)) {
            error = name + ": " + error;
            return false;
        }
        break;
    }
    case TRACE:
        // Plain --trace and --trace= both arrive with an empty value, and has_value tells them
        // apart. The first is valid and leaves trace_path empty, which means standard error.
        if (argument.has_value && value.empty()) return fail(error, "--trace= needs a file name");
        options.trace = true;
        options.trace_path = value;
        break;
    case TRACE_SOURCE:
        // trace_path is left alone, so --trace-source may stand before or after --trace=FILE with
        // the same result.
        options.trace = true;
        options.trace_source = true;
        break;
    case STRICT: options.strict = true; break;
    case DEBUG_INFO:
        // Of --debug-info and --no-debug-info the later one wins: each undoes what the other set,
        // so a path and no_debug_info never hold together.
        options.debug_info_path = value;
        options.no_debug_info = false;
        break;
    case NO_DEBUG_INFO:
        options.debug_info_path.clear();
        options.no_debug_info = true;
        break;
    case SYMBOLS: options.symbols_path = value; break;
    case COVERAGE:
    case COVERAGE_APPEND:
    case PROFILE:
    case PROFILE_FOLDED: apply_record_option(argument.option->id, value, options.record); break;
    }
    return true;
}

}  // namespace

// The colon is looked for first, so "12:5" is a name although it starts with a digit. Otherwise
// the first character decides: 0F000H is a number but F000H is a name, which is why such a hex
// address needs its leading 0. Empty text is not a name, so apply() passes it on to the number
// parser.
bool is_address_name(std::string_view text) {
    if (text.empty()) return false;
    if (text.find(':') != std::string_view::npos) return true;
    char c = text[0];
    return !((c >= '0' && c <= '9') || c == '$' || c == '-' || c == '+');
}

std::string assignment_name(const Assignment& a) {
    switch (a.target) {
    case Assignment::A: return "A";
    case Assignment::B: return "B";
    case Assignment::SP: return "SP";
    case Assignment::ST: return "ST";
    case Assignment::PC: return "PC";
    case Assignment::REGISTER: return "R" + std::to_string(a.index);
    case Assignment::PERIPHERAL: return "P" + std::to_string(a.index);
    // A nonempty address_name takes precedence over index, so messages show the address as the
    // user typed it.
    case Assignment::MEMORY: return a.address_name.empty() ? "@0x" + hex4(a.index) : "@" + a.address_name;
    }
    // Reached only if target holds a value outside the enum.
    return "?";
}

// Takes the items from left to right and appends each as soon as it is valid, so after an error
// `out` still holds those before the bad one. An empty text or a trailing comma yields an empty
// item, which fails for want of an equals sign.
bool parse_assignments(std::string_view text, bool allow_pc, std::vector<Assignment>& out, std::string& error) {
    while (true) {
        std::size_t comma = text.find(',');
        // Without a comma the position is npos, and substr then takes all the remaining text as
        // the last item.
        std::string_view item = text.substr(0, comma);
        std::size_t equals = item.find('=');
        Assignment a;
        if (equals == std::string_view::npos || !parse_target(item.substr(0, equals), a)) {
            error = "\"" + std::string(item) + "\" is not NAME=VALUE with NAME one of A, B, SP, ST, PC, Rn, Pn, @ADDR";
            return false;
        }
        if (a.target == Assignment::PC && !allow_pc) {
            error = "PC cannot be checked; stop with --until instead";
            return false;
        }
        // Only PC takes 16 bits; a memory target is a single byte, so @0x2000=0x1234 is refused.
        auto value = parse_value(item.substr(equals + 1), a.target == Assignment::PC);
        if (!value) {
            error = "bad value in \"" + std::string(item) + "\" (a byte: 0 to 0xFF, or -1 to -128)";
            return false;
        }
        a.value = *value;
        out.push_back(a);
        if (comma == std::string_view::npos) return true;
        text = text.substr(comma + 1);
    }
}

// "5M" becomes 5 * 1000000 = 5000000. K, M and G are not hex digits, so looking at the last
// character cannot cut a digit off a hex count such as 0x100.
std::optional<std::uint64_t> parse_count(std::string_view text) {
    std::uint64_t scale = 1;
    if (!text.empty()) {
        char last = text.back();
        if (last == 'K' || last == 'k') scale = 1000;
        if (last == 'M' || last == 'm') scale = 1000000;
        if (last == 'G' || last == 'g') scale = 1000000000;
        if (scale != 1) text.remove_suffix(1);
    }
    auto value = parse_number(text);
    if (!value) return std::nullopt;
    return *value * scale;
}

// Applies the arguments one by one, then makes the checks that depend on several options. Those
// must wait until the loop is done, as options may come in any order. After a false return
// `options` may be partly filled.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options, std::string& error) {
    ToolCommandLine line;
    if (!parse_tool_command_line(SIM_TOOL, args, line, error)) return false;
    options.help = line.help;
    options.version = line.version;
    for (const ToolArgument& argument : line.arguments) {
        // An argument without an option is an operand, that is, an image; the order typed is kept,
        // and the first image also names the default debug file.
        if (argument.option == nullptr) {
            options.images.push_back(argument.value);
        } else if (!apply(argument, options, error)) {
            return false;
        }
    }
    // Help and version need no image, so they leave before the checks below. A bad option value
    // beside them is still an error, because the loop has already run.
    if (options.help || options.version) return true;
    if (options.images.empty()) return fail(error, "no image to run");
    if (!check_record_paths(options.record, error)) return false;
    // Only "-" sends the trace to standard output. With an empty path it goes to standard error
    // and can be combined with the serial port.
    if (options.trace && options.trace_path == "-" && options.acia) {
        return fail(error, "--trace=- and the serial port would both write to standard output; trace into a file");
    }
    return true;
}

std::string sim_usage() { return tool_usage(SIM_TOOL); }

std::string sim_version_line() { return tool_version_line(SIM_TOOL); }

std::string sim_usage_error(const std::string& error) { return usage_error_text(SIM_TOOL.name, error); }

}  // namespace tms7::sim
