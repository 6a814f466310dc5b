// The tms7dbg program.
#include "dbg/dbg_main.h"

#include <memory>

#include "common/diagnostics.h"
#include "common/files.h"
#include "common/printable.h"
#include "common/tool_front.h"
#include "dbg/commands.h"
#include "dbg/dap.h"
#include "dbg/engine.h"
#include "image/image_files.h"
#include "sim/bus.h"
#include "sim/options.h"
#include "sim/program_names.h"

namespace tms7::dbg {

namespace {

// The ids tie the rows of DBG_OPTIONS to the switch in tms7dbg_main. An id without its own case
// there falls to the default branch and is handed to the simulator's option reader, so an option
// that only the debugger knows needs a case of its own.
enum DbgOptionId { CHIP, MODE, ORIGIN, ACIA, SET, STRICT, DEBUG_INFO, NO_DEBUG_INFO, SYMBOLS, CYCLES, INPUT, SCRIPT,
                   BATCH, DAP };

// Parsing, the help text and sim_name all work from this table. The long name of a row that is
// passed on must be one the simulator's reader accepts, since the argument is rebuilt from it.
// SCRIPT has no long name, only -x, and so could not be passed on that way.
constexpr ToolOption DBG_OPTIONS[] = {
    {CHIP, "chip", 0, OptionValue::required, "NAME", "the part, as tms7sim takes it (default TMS7000)"},
    {MODE, "mode", 0, OptionValue::required, "MODE", "single-chip, peripheral, full or microprocessor (default)"},
    {ORIGIN, "origin", 0, OptionValue::required, "ADDR", "where a binary image starts (default: it ends at 0xFFFF)"},
    {ACIA, "acia", 0, OptionValue::required, "ADDR[,INTn]",
     "MC6850-compatible serial port at ADDR and ADDR+1, fed by\nthe input command and --input, its interrupt on INT1 or INT3"},
    {SET, "set", 0, OptionValue::required, "R5=0x12,A=3,@0x2000=0x55",
     "set registers (A, B, SP, ST, PC, Rn, Pn) and memory\n(@ADDR) after reset"},
    {STRICT, "strict", 0, OptionValue::none, "", "an undefined opcode stops the program"},
    {DEBUG_INFO, "debug-info", 0, OptionValue::required, "FILE",
     "the linked debug information (default: the image's\nname with .dbg, when that file exists)"},
    {NO_DEBUG_INFO, "no-debug-info", 0, OptionValue::none, "", "do not read debug information"},
    {SYMBOLS, "symbols", 0, OptionValue::required, "FILE", "names from a tms7link map or NAME EQU value lines"},
    {CYCLES, "cycles", 0, OptionValue::required, "N", "each command runs at most N cycles (default: no limit)"},
    {INPUT, "input", 0, OptionValue::required, "FILE", "feed FILE to the serial port"},
    {SCRIPT, "", 'x', OptionValue::required, "FILE", "run the commands of FILE first"},
    {BATCH, "batch", 0, OptionValue::none, "",
     "run the commands (of -x FILE or standard input) and exit:\n0, 1 when a check failed, 2 after an error"},
    {DAP, "dap", 0, OptionValue::none, "",
     "speak the Debug Adapter Protocol on standard input and\noutput (for editors); the image comes with launch"},
};

constexpr ToolDescription DBG_TOOL = {
    .name = "tms7dbg",
    .synopsis = "[OPTIONS] IMAGE...",
    .about = "Debugs a ROM image as tms7link writes it on a simulated TMS7000: breakpoints,\n"
             "watchpoints, stepping by instruction and by source line, and stepping back.\n"
             "The program starts stopped at its reset vector; help lists the commands.\n",
    .options = DBG_OPTIONS,
    .operands = "images",
    .closing = "Commands come from the terminal, or from standard input or -x FILE when it is\n"
               "not one. The program's serial output is shown as it is sent, each of its lines\n"
               "starting with \"| \".\n"
               "\n"
               "Exit code 0, 1 when a check failed, 2 for bad options, input or commands.\n",
};

// Finds the long name by a linear search and returns it without dashes, which the caller adds.
std::string sim_name(int id) {
    for (const ToolOption& o : DBG_OPTIONS) {
        if (o.id == id) return std::string(o.name);
    }
    return {};
}

// Messages are read as they come; while a continue runs, input is looked at
// between two slices without waiting.
int serve_dap(DbgIo& io) {
    DapAdapter adapter(io.write, io.write_error);
    while (!adapter.done()) {
        // The argument says whether the read may wait: true while nothing runs, false during a
        // continue. An empty optional means the end of input, whereas an empty string still goes
        // on to run_slice, so a continue advances when the client is silent.
        std::optional<std::string> bytes = io.read_bytes(!adapter.running());
        if (!bytes) {
            // Told before the exit code is read, so that a half-read message can still change it
            // to 2. A continue under way is not carried further.
            adapter.end_of_input();
            break;
        }
        // Input is handled before the next slice, so a pause that has arrived takes effect before
        // more cycles run, and a continue that has just been requested gets its first slice
        // without another read.
        adapter.feed(*bytes);
        adapter.run_slice();
    }
    return adapter.exit_code();
}

}  // namespace

// Checks everything that can fail before a session exists, and returns 2 for each such failure;
// after that the session decides the exit code. The image, names and host are declared ahead of
// the debugger and session that are built on them, so they are destroyed later. Keep that order.
int tms7dbg_main(const std::vector<std::string>& args, DbgIo io) {
    auto fail_usage = [&](const std::string& error) {
        io.write_error(usage_error_text("tms7dbg", error));
        return 2;
    };
    auto print = [&](const Diagnostics& diagnostics) { io.write_error(format_diagnostics("tms7dbg", diagnostics)); };
    // Wraps a single message in Diagnostics, so that it is formatted like those of the loaders.
    // Like fail_usage it returns 2, which lets a caller report and leave in one statement.
    auto print_error = [&](const std::string& text) {
        Diagnostics one;
        one.error(text);
        print(one);
        return 2;
    };
    ToolCommandLine line;
    std::string error;
    if (!parse_tool_command_line(DBG_TOOL, args, line, error)) return fail_usage(error);
    if (line.help || line.version) {
        std::string text = line.help ? tool_usage(DBG_TOOL) : tool_version_line(DBG_TOOL);
        if (line.help && !io.line_editing) text += "(Built without line editing: commands are read as plain lines.)\n";
        io.write(text);
        return 0;
    }
    // Looked for before the simulator's reader runs, because here no image is named on the command
    // line. Operands count as arguments too, so --dap with an image gives a size of 2 and is
    // refused.
    for (const ToolArgument& a : line.arguments) {
        if (a.option != nullptr && a.option->id == DAP) {
            if (line.arguments.size() != 1) return fail_usage("--dap takes no other options or images");
            if (!io.read_bytes) return fail_usage("--dap needs a reader of standard input");
            return serve_dap(io);
        }
    }
    // The simulator's options go through its own reader, so that they mean
    // the same in both tools.
    std::vector<std::string> sim_args;
    std::string script_path, input_path;
    bool batch = false;
    std::optional<std::uint64_t> budget;
    for (const ToolArgument& a : line.arguments) {
        if (a.option == nullptr) continue;
        switch (a.option->id) {
        // A repeated option overwrites the earlier value, so the last -x, --input or --cycles
        // counts.
        case SCRIPT: script_path = a.value; break;
        case INPUT: input_path = a.value; break;
        case BATCH: batch = true; break;
        case CYCLES:
            budget = sim::parse_count(a.value);
            if (!budget || *budget == 0) return fail_usage("--cycles needs a count such as 1000000 or 5M");
            break;
        default:
            // A value is joined with "=", giving for instance --origin=0xF000, while an option
            // without one becomes just --strict.
            sim_args.push_back("--" + sim_name(a.option->id) +
                               (a.option->value == OptionValue::none ? std::string() : "=" + a.value));
        }
    }
    // Ends the options, so that an image whose name starts with a dash is still taken as an
    // operand.
    sim_args.push_back("--");
    for (const std::string& operand : line.operands()) sim_args.push_back(operand);
    sim::SimOptions options;
    if (!sim::parse_sim_options(sim_args, options, error)) return fail_usage(error);
    for (const std::string& path : options.images) {
        if (path == "-") return fail_usage("the image cannot come from standard input: the commands may");
    }
    if (options.debug_info_path == "-" || options.symbols_path == "-") {
        return fail_usage("--debug-info and --symbols need a file, not standard input");
    }

    ImageLoad load{options.images, std::nullopt, options.origin, ImageLoad::Doubt::refuse, ""};
    auto image = std::make_unique<Image>();
    Diagnostics loading;
    bool loaded = load_image(load, *image, loading);
    // Printed whether or not loading succeeded, so that messages from a successful load are seen
    // too.
    print(loading);
    if (!loaded) return 2;
    auto names = std::make_unique<sim::ProgramNames>();
    Diagnostics naming;
    // The names must be loaded before those used in the options can be resolved; when loading
    // fails, the second step is skipped.
    bool named = load_program_names(options, *image, *names, naming) &&
                 sim::resolve_option_names(options, *names, naming);
    print(naming);
    if (!named) return 2;

    std::string script;
    if (!script_path.empty()) {
        std::string reason;
        if (!read_whole_file(script_path, script, reason)) {
            return print_error("cannot read the script " + printable_name(script_path) + ": " + reason);
        }
    }
    std::string input;
    if (!input_path.empty()) {
        std::string reason;
        if (!read_whole_file(input_path, input, reason)) {
            return print_error("cannot read the input " + printable_name(input_path) + ": " + reason);
        }
    }

    DebugConfig config;
    config.machine.chip = options.chip;
    config.machine.mode = options.mode;
    config.machine.acia = options.acia;
    ConsoleHost host;
    host.feed(input);
    Debugger debugger(*image, config, host, names.get());
    if (!debugger.ok()) return print_error(debugger.error());
    debugger.set_stop_flag(io.stop_flag);
    if (budget) debugger.set_cycle_budget(*budget);
    // Values from the command line, set on the machine as it stands after
    // reset: changes from outside the program that the history keeps.
    debugger.set_strict(options.strict);
    const std::uint16_t register_file_size = debugger.machine().register_file_size;
    for (const sim::Assignment& a : options.sets) {
        // Keeps the low 8 bits, which suit every target except PC; that case uses a.value instead.
        auto v = static_cast<std::uint8_t>(a.value);
        // The limit comes from the machine as configured: with 128 registers, R127 passes and R128
        // is refused.
        if (a.target == sim::Assignment::REGISTER && a.index >= register_file_size) {
            return print_error("R" + std::to_string(a.index) + " is beyond the register file (R0-R" +
                               std::to_string(register_file_size - 1) + ")");
        }
        // Captured by value, so the change does not depend on the loop's variables.
        debugger.modify([a, v](sim::Machine& machine) {
            switch (a.target) {
            // A and B are the first two register addresses, so A=3 and R0=3 write the same place.
            case sim::Assignment::A: sim::bus_poke(machine, 0, v); break;
            case sim::Assignment::B: sim::bus_poke(machine, 1, v); break;
            case sim::Assignment::SP: machine.cpu.sp = v; break;
            // Only the upper four bits are kept: 0xFF becomes 0xF0.
            case sim::Assignment::ST: machine.cpu.st = v & 0xF0; break;
            case sim::Assignment::PC: machine.cpu.pc = a.value; break;
            case sim::Assignment::REGISTER: sim::bus_poke(machine, a.index, v); break;
            // Peripheral registers start at 0x100, so P5 is poked at 0x105.
            case sim::Assignment::PERIPHERAL: sim::bus_poke(machine, static_cast<std::uint16_t>(0x100 + a.index), v); break;
            case sim::Assignment::MEMORY: sim::bus_poke(machine, a.index, v); break;
            }
        });
    }

    CommandSession session(debugger, *names, host, io.write);
    session.set_batch(batch || !io.interactive);
    // Both callbacks are needed: with either missing, or in batch mode, the host polls no keys and
    // no run hook is set.
    if (io.interactive && !batch && io.run_mode && io.poll_keys) {
        host.poll_terminal = io.poll_keys;
        session.set_run_hook(io.run_mode);
    }
    session.set_strict(options.strict);
    session.announce();

    bool going = true;
    if (!script_path.empty()) {
        int number = 0;
        std::size_t at = 0;
        while (going && at < script.size()) {
            std::size_t end = script.find('\n', at);
            // A last line without a newline runs to the end of the text. For "a\nb", at goes 0, 2,
            // 4 and the loop ends; a final newline adds no empty line.
            if (end == std::string::npos) end = script.size();
            std::string text = script.substr(at, end - at);
            if (!text.empty() && text.back() == '\r') text.pop_back();
            at = end + 1;
            // Blank lines are executed and counted as well, so the number matches the line in the
            // script file.
            going = session.execute(text, ++number);
        }
    }
    // A batch script replaces standard input. Without batch, commands are read after the script,
    // numbered from 1 again, unless the script ended the session.
    if (going && !(batch && !script_path.empty())) {
        int number = 0;
        while (going) {
            std::optional<std::string> text = io.read_line("(tms7dbg) ");
            if (!text) break;
            going = session.execute(*text, ++number);
        }
    }
    session.end_program_line();
    return session.exit_code();
}

}  // namespace tms7::dbg
