// The debugger's commands: a table of names, abbreviations, help texts and
// handlers over a Debugger, reading one line at a time and writing what it
// has to say to a sink, so that the terminal program and the tests drive the
// same code. The program's serial output goes to the same sink, each of its
// lines marked with "| " so that it stands apart from the debugger's lines.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbg/engine.h"
#include "sim/host.h"
#include "sim/program_names.h"

namespace tms7::dbg {

using OutputSink = std::function<void(std::string_view)>;

// The serial port of a debugging session: input queued by the `input`
// command and --input, output handed to `on_output` as it is sent.
class ConsoleHost : public sim::SimHost {
public:
    void feed(std::string_view bytes) { input_.append(bytes); }
    // While the program runs in the foreground of a terminal: the keys typed
    // since the last call (empty for none), looked at when the program
    // wants a byte and the queue is empty.
    std::function<std::string()> poll_terminal;
    sim::ReceiveResult receive(std::uint8_t& byte, bool may_wait) override;
    bool transmit(std::uint8_t byte) override;
    bool output_failed() const override { return false; }
    void warning(std::string_view text) override;
    std::function<void(std::uint8_t)> on_output;
    std::function<void(std::string_view)> on_warning;

private:
    std::string input_;
    std::size_t position_ = 0;
    unsigned polls_ = 0;
};

class CommandSession {
public:
    // Source lines are read through `names`, which knows where the debug
    // file's relative source paths are looked for.
    CommandSession(Debugger& debugger, const sim::ProgramNames& names, ConsoleHost& host, OutputSink out);

    // Batch mode: errors name the script's line and make the exit code 2.
    void set_batch(bool batch) { batch_ = batch; }
    // --strict: kept across the states that going back restores.
    void set_strict(bool strict);
    // Says where the machine stands (the first words of a session).
    void announce();
    // Runs one line (`number` is its line in the script, for messages).
    // False once the session should end (quit).
    bool execute(std::string_view line, int number = 0);
    // 2 after an error in batch mode, 1 after a failed check, else 0.
    int exit_code() const;
    // The program's serial output, marked apart from the debugger's lines.
    void program_output(std::uint8_t byte);
    // Ends an unfinished line of program output.
    void end_program_line();
    // A breakpoint's condition: EXPR (true when not 0) or EXPR OP EXPR with
    // OP one of == != < <= > >=, in print's expressions. Tried once here, so
    // that a bad one is refused with a message; later it is evaluated
    // where the breakpoint is reached (an error there counts as true).
    bool make_condition(std::string_view text, Condition& condition, std::string& message) const;
    bool test_condition(std::string_view text, bool& result, std::string& message) const;
    // An expression as print takes it.
    bool value_of(std::string_view text, std::int64_t& value, std::string& message) const {
        return parse_expression(text, value, message);
    }
    // Called with true before a command runs the program and with false
    // after it: the terminal program hands the keyboard to the serial port
    // meanwhile.
    void set_run_hook(std::function<void(bool running)> hook) { run_hook_ = std::move(hook); }

    struct Command;
    using Args = std::string_view;

private:
    void say(std::string_view text);
    void error(std::string_view text);
    const Command* find(std::string_view name, std::string& message) const;

    bool parse_expression(std::string_view text, std::int64_t& value, std::string& message) const;
    bool parse_term(std::string_view text, std::int64_t& value, std::string& message) const;
    bool parse_location(std::string_view text, std::uint16_t& address, std::string& message);
    // The address of the LOCATION `args` give (`fallback` without one);
    // nullopt once the error is reported.
    std::optional<std::uint16_t> location_argument(Args args, std::uint16_t fallback);
    // The LOCATION of `args` (the selected frame's without one) with its
    // source line (nullptr for none); nullopt once the error is reported.
    struct LocatedLine {
        std::uint16_t address;
        const LinkedLine* line;
    };
    std::optional<LocatedLine> located_line(Args args);
    // The breakpoint or watchpoint a command's first word numbers; nullopt
    // once the error is reported.
    std::optional<int> point_argument(std::string_view word, std::string_view usage);
    std::optional<std::uint32_t> module_here() const;
    // The address of a register written A, B, Rn, Pn or with the chip's
    // name of a peripheral register (IOCNT0, T1DATA...).
    std::optional<std::uint16_t> register_address(std::string_view text) const;
    // "main.zsx:12", or for a line of a macro expansion the calling line
    // with the macros and their body lines: "main.zsx:12 in #PRINT (macros.zsx:20)".
    std::string place(std::uint16_t address) const;
    std::string where(std::uint16_t address) const;
    // A byte's label, or R10, P2 T1DATA for registers without one.
    std::string byte_name(std::uint16_t address) const;
    std::string watch_name(int id, std::uint16_t address) const;
    std::uint16_t here() const;
    // The source line of `address` ("12\ttext"); in a macro expansion the
    // calling line first, then each body line as "macros.zsx:20\ttext".
    std::string source_line_text(std::uint16_t address) const;
    // The selected frame: 0 the innermost (where the machine stands).
    std::uint16_t frame_pc() const;
    // PC, SP and ST as the selected frame had them: for an outer frame, the
    // return address, SP before the call, and the ST an interrupt saved.
    struct FrameRegisters {
        std::uint16_t pc;
        std::uint8_t sp, st;
        bool saved_st;
    };
    FrameRegisters frame_registers() const;
    std::string frame_line(std::size_t n) const;
    void select_frame(std::size_t n);
    void report(const StopEvent& event);
    void show_displays();
    std::uint64_t count_argument(Args args, bool& ok);

    // Handlers.
    void cmd_help(Args args);
    void cmd_break(Args args, bool temporary);
    void cmd_condition(Args args);
    void cmd_ignore(Args args);
    void cmd_delete(Args args);
    void cmd_enable(Args args, bool on);
    void cmd_watch(Args args, WatchKind kind);
    void cmd_run(Args args);
    void cmd_step(Args args, bool over);
    void cmd_stepi(Args args, bool over);
    void cmd_finish(Args args);
    void cmd_until(Args args, bool advance);
    void cmd_interrupt(Args args);
    void cmd_reverse(Args args, int which);
    void cmd_info(Args args);
    void cmd_backtrace(Args args);
    void cmd_frame(Args args, int direction);
    void cmd_examine(Args args, std::string_view modifier);
    void cmd_print(Args args, std::string_view modifier);
    void cmd_set(Args args);
    void cmd_display(Args args);
    void cmd_undisplay(Args args);
    void cmd_list(Args args);
    void cmd_disassemble(Args args);
    void cmd_cycles(Args args);
    void cmd_check(Args args);
    void cmd_input(Args args);

    void info_breakpoints();
    void info_registers();
    void info_history();
    void info_line(Args args);
    void info_symbol(Args args);
    void info_display();
    void info_peripherals();

    Debugger& dbg_;
    const sim::ProgramNames& names_;
    ConsoleHost& host_;
    OutputSink out_;
    bool batch_ = false;
    int line_number_ = 0;
    int errors_ = 0;
    int failed_checks_ = 0;
    bool program_line_open_ = false;
    bool program_after_cr_ = false;
    bool program_line_cut_ = false;
    std::size_t frame_ = 0;
    std::function<void(bool)> run_hook_;
    std::map<int, std::string> watch_names_;
    std::string last_repeatable_;
    std::vector<std::string> displays_;
    std::uint64_t cycle_mark_ = 0, instruction_mark_ = 0;
    bool quit_ = false;
    bool strict_ = false;
    friend struct CommandTable;
};

// The commands' names and help as `help` lists them (for the manual's tests).
std::vector<std::string> command_names();

// Decodes C escapes (\n \r \t \0 \\ \" \' \xNN \e); false with a message for
// a bad one.
bool decode_escapes(std::string_view text, std::string& bytes, std::string& message);

}  // namespace tms7::dbg
