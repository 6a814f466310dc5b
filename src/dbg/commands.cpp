// The debugger's command table and its handlers.
#include "dbg/commands.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "common/files.h"
#include "common/numbers.h"
#include "common/printable.h"
#include "debug/debug_index.h"
#include "isa/peripheral_names.h"
#include "sim/bus.h"
#include "sim/trace.h"

namespace tms7::dbg {

namespace {

// digits is the least number of digits and cuts nothing off: hex(0x5, 2) gives "05" and hex(0x123,
// 2) gives "123". A 32-bit value needs at most eight, so the buffer holds it at the widths used
// here.
std::string hex(std::uint32_t value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*X", digits, static_cast<unsigned>(value));
    return text;
}

std::string hex4h(std::uint16_t value) { return hex(value, 4) + "H"; }
std::string hex2h(std::uint8_t value) { return hex(value, 2) + "H"; }

// Returns a view into the caller's text. The words and expressions cut from a command line this
// way stay valid only while that line's string lives; execute keeps it in a local copy for the
// length of the command.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

// The first word of `text` and the rest after it.
std::pair<std::string_view, std::string_view> split_word(std::string_view text) {
    // With the leading blanks gone, the first word is empty only when the whole text is blank,
    // which callers use as their test for a missing argument. "  5  A == 1 " gives "5" and "A ==
    // 1".
    text = trim(text);
    std::size_t end = 0;
    while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end]))) ++end;
    return {text.substr(0, end), trim(text.substr(end))};
}

bool equal_nocase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The character functions are undefined for negative values, which a plain char above 7FH
        // may have; hence the casts to unsigned char here and in the other helpers.
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

std::string lower(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Format 0, the default case, shows decimal and hexadecimal together: 18 gives "18 (12H)" and 300
// gives "300 (012CH)". The width follows the value, not the size of the place it came from.
std::string value_text(std::int64_t value, char format) {
    // A negative value is shown by its low 16 bits, so -1 reads FFFFH in hexadecimal while the
    // decimal form keeps its sign.
    auto bits = static_cast<std::uint32_t>(value < 0 ? (value & 0xFFFF) : value);
    switch (format) {
    case 'x': return hex(bits, bits > 0xFF ? 4 : 2) + "H";
    case 'd': return std::to_string(value);
    case 'b': {
        // Eight digits up to FFH and sixteen above: 5 gives 00000101B, and 256 gives
        // 0000000100000000B.
        int width = bits > 0xFF ? 16 : 8;
        std::string s;
        for (int i = width - 1; i >= 0; --i) s += ((bits >> i) & 1) != 0 ? '1' : '0';
        return s + "B";
    }
    default: return std::to_string(value) + " (" + hex(bits, bits > 0xFF ? 4 : 2) + "H)";
    }
}

// A register name as expressions take it: A B SP ST PC Rn Pn.
enum class Reg : std::uint8_t { none, a, b, sp, st, pc, r, p };
// Sets number only for the Rn and Pn forms, so callers start it at 0. A text that is no register
// gives Reg::none without a message, because callers go on to try it as something else.
Reg register_name(std::string_view text, unsigned& number) {
    if (equal_nocase(text, "A")) return Reg::a;
    if (equal_nocase(text, "B")) return Reg::b;
    if (equal_nocase(text, "SP")) return Reg::sp;
    if (equal_nocase(text, "ST")) return Reg::st;
    if (equal_nocase(text, "PC")) return Reg::pc;
    if (text.size() >= 2 && (text[0] == 'R' || text[0] == 'r' || text[0] == 'P' || text[0] == 'p') &&
        std::all_of(text.begin() + 1, text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        // The digits after the letter are decimal and end at 255. R256 is therefore no register,
        // and the text is left to be looked up as a name.
        auto n = parse_number(text.substr(1), 255);
        if (!n) return Reg::none;
        number = *n;
        return (text[0] == 'R' || text[0] == 'r') ? Reg::r : Reg::p;
    }
    return Reg::none;
}

}  // namespace

// ---- the serial port ----

sim::ReceiveResult ConsoleHost::receive(std::uint8_t& byte, bool may_wait) {
    // The terminal is looked at every 64th time the program finds nothing,
    // or at once when it has nothing else to do, so that polling costs
    // little while keys come as they are typed.
    if (position_ >= input_.size() && poll_terminal && (may_wait || ++polls_ % 64 == 0)) {
        // The order of the condition above matters: the counter advances only when the buffer is
        // empty, a terminal is attached and the program did not say it can wait. With unread input
        // no poll takes place at all.
        feed(poll_terminal());
    }
    // The poll may have brought nothing, so the buffer is looked at again before a byte is taken
    // from it.
    if (position_ >= input_.size()) return sim::ReceiveResult::nothing_yet;
    byte = static_cast<std::uint8_t>(input_[position_++]);
    // Once the last byte is read the buffer is emptied and the position returns to 0 with it. Both
    // must change together, as the position is an index into the buffer.
    if (position_ == input_.size()) {
        input_.clear();
        position_ = 0;
    }
    return sim::ReceiveResult::byte;
}

// Reports success even when no on_output is set; the byte is then dropped and the program runs on.
bool ConsoleHost::transmit(std::uint8_t byte) {
    if (on_output) on_output(byte);
    return true;
}

void ConsoleHost::warning(std::string_view text) {
    if (on_warning) on_warning(text);
}

// ---- the table ----

struct CommandSession::Command {
    std::string_view name;
    // Compared in full by find, not as beginnings, so an alias may be the start of other commands'
    // names: "s" is step although several names begin with it.
    std::vector<std::string_view> aliases;
    std::string_view usage;
    // The list that help prints shows the text up to the first newline, so the first line has to
    // make sense alone.
    std::string_view help;
    // An empty line runs such a command again. The flag also makes execute call run_hook_ before
    // and after the handler, so it belongs on commands that run the program.
    bool repeatable;
    // A handler reports its own errors through the session and returns nothing. The modifier
    // reaches only x and print with content; execute refuses it for the others.
    std::function<void(CommandSession&, Args, std::string_view)> run;  // args, the /modifier
};

// One table serves find, command_names and the help listing. It is built at the first call and
// lives until the program ends, so the pointers that find returns into it stay valid.
struct CommandTable {
    static const std::vector<CommandSession::Command>& get() {
        using S = CommandSession;
        using A = S::Args;
        using M = std::string_view;
        // The lambdas capture nothing and get the session as an argument, so sessions can share
        // the table. Where commands share a handler, the constant passed on picks the variant, as
        // true does for tbreak in cmd_break.
        static const std::vector<S::Command> table = {
            {"break", {"b", "br"}, "break [LOCATION] [if COND]",
             "Stops before the instruction at LOCATION (the current one without it),\n"
             "with a condition only where COND holds (see condition). LOCATION: NAME, NAME+N, MODULE.NAME, FILE:LINE (the next line with code\n"
             "when that one has none), a number or *EXPR.",
             false, [](S& s, A a, M) { s.cmd_break(a, false); }},
            {"condition", {}, "condition N [COND]",
             "Breakpoint or watchpoint N stops only where COND holds (always without\n"
             "COND); a watchpoint's is looked at after the instruction that wrote or read.\n"
             "COND: EXPR, or EXPR == EXPR, and likewise !=, <, <=, >, >=.",
             false, [](S& s, A a, M) { s.cmd_condition(a); }},
            {"ignore", {}, "ignore N COUNT",
             "Breakpoint N goes on at its next COUNT hits (arrivals where its condition\n"
             "holds); ignore N 0 makes it stop at the next one.",
             false, [](S& s, A a, M) { s.cmd_ignore(a); }},
            {"tbreak", {"tb"}, "tbreak [LOCATION]", "A breakpoint deleted when it is first hit.", false,
             [](S& s, A a, M) { s.cmd_break(a, true); }},
            {"delete", {"d"}, "delete [N...]", "Deletes breakpoints and watchpoints N (all of them without N).", false,
             [](S& s, A a, M) { s.cmd_delete(a); }},
            {"disable", {}, "disable N...", "Disables breakpoints or watchpoints N.", false,
             [](S& s, A a, M) { s.cmd_enable(a, false); }},
            {"enable", {}, "enable N...", "Enables breakpoints or watchpoints N.", false,
             [](S& s, A a, M) { s.cmd_enable(a, true); }},
            {"watch", {"wa"}, "watch TARGET",
             "Stops after an instruction changes a byte of TARGET: @ADDR, @NAME, a range\n"
             "@FIRST..LAST (the @ may be left out), A, B, a register Rn, a peripheral\n"
             "register Pn or the chip's name for it (IOCNT0, T1DATA...). The stop shows\n"
             "the old and the new value and the instruction that wrote it.",
             false, [](S& s, A a, M) { s.cmd_watch(a, WatchKind::write); }},
            {"rwatch", {}, "rwatch TARGET", "Stops when an instruction reads TARGET.", false,
             [](S& s, A a, M) { s.cmd_watch(a, WatchKind::read); }},
            {"awatch", {}, "awatch TARGET", "Stops when TARGET is read or written.", false,
             [](S& s, A a, M) { s.cmd_watch(a, WatchKind::access); }},
            {"continue", {"c", "cont", "fg"}, "continue [N]",
             "Runs until a breakpoint, a watchpoint, Ctrl-C or the program's own stop;\n"
             "with N, on until the Nth such stop.",
             true, [](S& s, A a, M) { s.cmd_run(a); }},
            {"run", {"r"}, "run", "Runs the program on from where it stands (as continue).", true,
             [](S& s, A a, M) { s.cmd_run(a); }},
            {"step", {"s"}, "step [N]",
             "Runs to the next source line, into calls (by instruction without lines).", true,
             [](S& s, A a, M) { s.cmd_step(a, false); }},
            {"next", {"n"}, "next [N]", "Runs to the next source line, over calls.", true,
             [](S& s, A a, M) { s.cmd_step(a, true); }},
            {"stepi", {"si"}, "stepi [N]", "Executes N instructions (1 without N), into calls.", true,
             [](S& s, A a, M) { s.cmd_stepi(a, false); }},
            {"nexti", {"ni"}, "nexti [N]", "Executes N instructions, over calls.", true,
             [](S& s, A a, M) { s.cmd_stepi(a, true); }},
            {"finish", {"fin"}, "finish", "Runs until the current routine returns.", true,
             [](S& s, A a, M) { s.cmd_finish(a); }},
            {"until", {"u"}, "until [LOCATION]", "Runs until LOCATION is reached (as next without it).", true,
             [](S& s, A a, M) { s.cmd_until(a, false); }},
            {"advance", {}, "advance LOCATION", "Runs until LOCATION is reached.", false,
             [](S& s, A a, M) { s.cmd_until(a, true); }},
            {"interrupt", {}, "interrupt N", "Requests interrupt N (1 to 5) now; the chip takes it when enabled.",
             false, [](S& s, A a, M) { s.cmd_interrupt(a); }},
            {"reverse-stepi", {"rsi"}, "reverse-stepi [N]", "Goes back N instructions.", true,
             [](S& s, A a, M) { s.cmd_reverse(a, 0); }},
            {"reverse-step", {"rs"}, "reverse-step", "Goes back to the previous source line, into calls.", true,
             [](S& s, A a, M) { s.cmd_reverse(a, 1); }},
            {"reverse-next", {"rn"}, "reverse-next", "Goes back to the previous source line, over calls.", true,
             [](S& s, A a, M) { s.cmd_reverse(a, 2); }},
            {"reverse-finish", {}, "reverse-finish", "Goes back to the call of the current routine.", true,
             [](S& s, A a, M) { s.cmd_reverse(a, 3); }},
            {"reverse-continue", {"rc"}, "reverse-continue",
             "Goes back to the last breakpoint or watched change (the start of the\nrecorded history when none).",
             true, [](S& s, A a, M) { s.cmd_reverse(a, 4); }},
            {"backtrace", {"bt", "where"}, "backtrace [N]",
             "The routines entered and not yet left, innermost first (N of them), each\n"
             "with the line that entered it and the bytes the entry put on the stack.",
             false, [](S& s, A a, M) { s.cmd_backtrace(a); }},
            {"frame", {"f"}, "frame [N]",
             "Selects frame N of the backtrace (0 the innermost): list, info line,\n"
             "info registers and PC, SP, ST in expressions then show that frame.",
             false, [](S& s, A a, M) { s.cmd_frame(a, 0); }},
            {"up", {}, "up [N]", "Selects the frame N (1 without N) outside the selected one.", false,
             [](S& s, A a, M) { s.cmd_frame(a, 1); }},
            {"down", {}, "down [N]", "Selects the frame N (1 without N) inside the selected one.", false,
             [](S& s, A a, M) { s.cmd_frame(a, -1); }},
            {"info", {"i"}, "info WHAT",
             "info breakpoints (b), registers (r), peripherals (p, io), frame, history,\n"
             "line [LOCATION], symbol ADDR, display.", false,
             [](S& s, A a, M) { s.cmd_info(a); }},
            {"x", {}, "x/N[b|w|i] WHERE", "Shows N bytes (b), words (w) or instructions (i) from WHERE.", false,
             [](S& s, A a, M m) { s.cmd_examine(a, m); }},
            {"print", {"p", "inspect"}, "print[/x|/d|/b] EXPR",
             "Shows the value of EXPR: numbers (0x12, 12H, $12, 18, 'A'), names, registers\n"
             "A B SP ST PC Rn Pn, the chip's peripheral registers by name (IOCNT0...),\n"
             "@ADDR or @NAME for a byte of memory, joined by + and -.",
             false, [](S& s, A a, M m) { s.cmd_print(a, m); }},
            {"set", {}, "set TARGET = EXPR",
             "Sets A, B, SP, ST, PC, Rn, Pn, a peripheral register by name (T1DATA...)\nor a byte @ADDR, @NAME.", false,
             [](S& s, A a, M) { s.cmd_set(a); }},
            {"display", {"disp"}, "display [EXPR]", "Shows EXPR after every stop (the list without EXPR).", false,
             [](S& s, A a, M) { s.cmd_display(a); }},
            {"undisplay", {}, "undisplay [N]", "Forgets display N (all without N).", false,
             [](S& s, A a, M) { s.cmd_undisplay(a); }},
            {"list", {"l"}, "list [LOCATION]", "Source lines around LOCATION (the current line without it).", false,
             [](S& s, A a, M) { s.cmd_list(a); }},
            {"disassemble", {}, "disassemble [LOCATION]",
             "Instructions from LOCATION (the current routine without it).", false,
             [](S& s, A a, M) { s.cmd_disassemble(a); }},
            {"cycles", {}, "cycles [reset]",
             "Cycles and instructions since reset and since the mark; reset sets the mark.", false,
             [](S& s, A a, M) { s.cmd_cycles(a); }},
            {"check", {}, "check EXPR == EXPR | check EXPR != EXPR",
             "Compares two values; a failed check shows both and makes the exit code 1.", false,
             [](S& s, A a, M) { s.cmd_check(a); }},
            {"input", {}, "input TEXT",
             "Feeds TEXT to the serial port (C escapes: \\n \\r \\t \\0 \\\\ \\xNN;\nquotes around it are removed).",
             false, [](S& s, A a, M) { s.cmd_input(a); }},
            {"help", {"h", "?"}, "help [COMMAND]", "Lists the commands, or tells about one.", false,
             [](S& s, A a, M) { s.cmd_help(a); }},
            {"quit", {"q", "exit"}, "quit", "Ends the session.", false,
             [](S& s, A, M) { s.quit_ = true; }},
        };
        return table;
    }
};

// Full names only, in table order; aliases are left out.
std::vector<std::string> command_names() {
    std::vector<std::string> names;
    for (const auto& c : CommandTable::get()) names.emplace_back(c.name);
    return names;
}

// Turns the C escapes of text into bytes. On failure it returns false with a message, and bytes
// may hold the part decoded so far, so callers must not use it then. The input command and quoted
// characters in expressions both come through here.
bool decode_escapes(std::string_view text, std::string& bytes, std::string& message) {
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\') {
            bytes += c;
            continue;
        }
        // Steps onto the character after the backslash. A backslash at the very end has none and
        // is an error rather than a literal character.
        if (++i >= text.size()) {
            message = "a backslash ends the text";
            return false;
        }
        switch (text[i]) {
        case 'n': bytes += '\n'; break;
        case 'r': bytes += '\r'; break;
        case 't': bytes += '\t'; break;
        // Just one digit is read: \012 gives a zero byte and then the characters 1 and 2, unlike
        // an octal escape in C.
        case '0': bytes += '\0'; break;
        case 'e': bytes += '\x1B'; break;
        case '\\': bytes += '\\'; break;
        case '"': bytes += '"'; break;
        case '\'': bytes += '\''; break;
        case 'x': {
            std::size_t n = 0;
            unsigned value = 0;
            // At most two digits belong to the escape, so \x414 gives the byte 41H followed by the
            // character 4. One digit is enough: \xA gives 0AH.
            while (n < 2 && i + 1 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                char d = text[++i];
                // A letter's place after A plus 10: for \x1F the value is 1 after the first digit
                // and 1 * 16 + 15 = 31 after the second.
                value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(d))
                                                               ? d - '0'
                                                               : std::toupper(static_cast<unsigned char>(d)) - 'A' + 10);
                ++n;
            }
            if (n == 0) {
                message = "\\x needs one or two hexadecimal digits";
                return false;
            }
            bytes += static_cast<char>(value);
            break;
        }
        default:
            message = std::string("unknown escape \\") + printable_name(std::string_view(&text[i], 1));
            return false;
        }
    }
    return true;
}

// ---- the session ----

CommandSession::CommandSession(Debugger& debugger, const sim::ProgramNames& names, ConsoleHost& host,
                               OutputSink out)
    : dbg_(debugger), names_(names), host_(host), out_(std::move(out)) {
    // Both callbacks hold this session's address, so the session must stay where it is, and must
    // outlive any call the host makes to them.
    host_.on_output = [this](std::uint8_t byte) { program_output(byte); };
    host_.on_warning = [this](std::string_view text) { say("warning: " + std::string(text)); };
}

// A carriage return, a line feed and the pair CR LF each end a line.
void CommandSession::program_output(std::uint8_t byte) {
    // The flag for the next byte is set before any return below. A swallowed carriage return thus
    // still pairs with the line feed after it, and CR LF makes one line end in either case.
    bool after_cr = program_after_cr_;
    program_after_cr_ = byte == '\r';
    if (byte == '\n' && after_cr) return;
    // The end of a line the debugger's own words have already ended.
    bool cut = program_line_cut_;
    program_line_cut_ = false;
    // Only the first byte after the cut is treated so. If the program goes on with text instead,
    // that text starts a new line with its own "| ".
    if ((byte == '\n' || byte == '\r') && cut) return;
    std::string text;
    // The mark is put before the first byte of a line, even when that byte ends it, so an empty
    // line from the program shows as "| ".
    if (!program_line_open_) text = "| ";
    program_line_open_ = true;
    if (byte == '\n' || byte == '\r') {
        text += '\n';
        program_line_open_ = false;
    } else if (byte == '\t' || (byte >= 0x20 && byte < 0x7F)) {
        text += static_cast<char>(byte);
    } else {
        // Other bytes are written as an escape, so that control codes from the program do not act
        // on the user's terminal.
        text += "\\x" + hex(byte, 2);
    }
    out_(text);
}

// Ends a program line that is still open, so that the debugger's text starts in the first column.
// The cut flag makes program_output swallow the line end that the program may send next, which
// would otherwise show as an empty line.
void CommandSession::end_program_line() {
    if (!program_line_open_) return;
    program_line_open_ = false;
    program_line_cut_ = true;
    out_("\n");
}

// The debugger's messages go out through here and not straight to out_, because this is where an
// unfinished line of program output is closed first.
void CommandSession::say(std::string_view text) {
    end_program_line();
    std::string line(text);
    line += '\n';
    out_(line);
}

// Counts the error as well as showing it; in batch use a count above zero decides the exit code.
// The line number is added only when there is one above 0.
void CommandSession::error(std::string_view text) {
    ++errors_;
    if (batch_ && line_number_ > 0) {
        say("line " + std::to_string(line_number_) + ": error: " + std::string(text));
    } else {
        say("error: " + std::string(text));
    }
}

void CommandSession::set_strict(bool strict) {
    // Kept here and passed to the debugger too, so both have to be changed through this method to
    // agree.
    strict_ = strict;
    dbg_.set_strict(strict);
}

int CommandSession::exit_code() const {
    // Errors outrank failed checks: a batch run with one of each gives 2, not 1. Outside batch use
    // errors do not affect the code, but failed checks still do.
    if (batch_ && errors_ > 0) return 2;
    return failed_checks_ > 0 ? 1 : 0;
}

// Finds a command by name, alias or unambiguous beginning, whatever its case. Returns null with a
// message for the caller to show; it reports nothing itself, so the error is counted once.
const CommandSession::Command* CommandSession::find(std::string_view name, std::string& message) const {
    const auto& table = CommandTable::get();
    std::string key = lower(name);
    for (const Command& c : table) {
        // Exact names and aliases are tried over the whole table before beginnings. Otherwise
        // "step" would be ambiguous with stepi and could not be typed.
        if (c.name == key) return &c;
        for (std::string_view alias : c.aliases) {
            if (alias == key) return &c;
        }
    }
    std::vector<const Command*> matches;
    for (const Command& c : table) {
        // Only names count here: "w" finds watch, although the alias where begins with it too,
        // while "co" is ambiguous between condition and continue. The test for an empty key
        // matters because each name starts with the empty text.
        if (!key.empty() && c.name.starts_with(key)) matches.push_back(&c);
    }
    if (matches.size() == 1) return matches[0];
    if (matches.empty()) {
        message = "unknown command \"" + printable_name(name) + "\" (try help)";
    } else {
        message = "ambiguous command \"" + printable_name(name) + "\":";
        for (const Command* c : matches) message += " " + std::string(c->name);
    }
    return nullptr;
}

// Runs one line and returns false once the session is to end. Failed commands also return true
// while it goes on, since errors are counted and not returned. The number is kept for error and
// cmd_check to show.
bool CommandSession::execute(std::string_view line, int number) {
    line_number_ = number;
    line = trim(line);
    if (line.empty()) {
        // Nothing to repeat: the last command did not run the program, or there was none yet.
        if (last_repeatable_.empty()) return !quit_;
        line = last_repeatable_;
    }
    // A comment returns before last_repeatable_ is touched, so an empty line after it still
    // repeats the earlier command.
    if (line.front() == '#') return !quit_;
    std::string copy(line);  // `line` may be last_repeatable_, which the command replaces
    auto [word, args] = split_word(copy);
    std::string_view modifier;
    // The modifier is cut from the first word only: "x/8b BUF" gives the word x, the modifier 8b
    // and the arguments BUF. A slash in the arguments, as in a file path, is left alone.
    if (std::size_t slash = word.find('/'); slash != std::string_view::npos) {
        modifier = word.substr(slash + 1);
        word = word.substr(0, slash);
    }
    std::string message;
    const Command* command = find(word, message);
    if (command == nullptr) {
        error(message);
        return !quit_;
    }
    if (!modifier.empty() && command->name != "x" && command->name != "print") {
        error(std::string(command->name) + " takes no /modifier");
        return !quit_;
    }
    // Reached only by a known command with an acceptable modifier, so a mistyped line leaves the
    // repeatable one in place. The whole line is kept, and a repeated "step 3" takes three steps
    // again.
    last_repeatable_ = command->repeatable ? copy : std::string();
    // advance runs the program but is not repeated by an empty line, so the flag alone does not
    // cover it.
    bool runs = command->repeatable || command->name == "advance";
    if (runs && run_hook_) run_hook_(true);
    // The second hook call follows every normal return of the handler, including one after an
    // error in its arguments, so the two calls stay paired.
    command->run(*this, args, modifier);
    if (runs && run_hook_) run_hook_(false);
    return !quit_;
}

// ---- places and values ----

std::optional<std::uint32_t> CommandSession::module_here() const {
    // The module of the selected frame, handed to the name lookups as their context. Without debug
    // data there is none.
    if (names_.index() == nullptr) return std::nullopt;
    return names_.index()->module_at(frame_pc());
}

// Maps a register to its place in memory: A is 0, B is 1, Rn is n and Pn is 100H + n, so P6 is
// 0106H. SP, ST and PC have no such place, and callers must deal with them separately.
std::optional<std::uint16_t> CommandSession::register_address(std::string_view text) const {
    unsigned number = 0;
    switch (register_name(text, number)) {
    case Reg::a: return 0;
    case Reg::b: return 1;
    case Reg::r: return static_cast<std::uint16_t>(number);
    case Reg::p: return static_cast<std::uint16_t>(0x100 + number);
    default: break;
    }
    // Not a numbered register, so the chip's peripheral names are tried. A machine without a chip,
    // or with one that has no table, uses the default chip's names.
    const sim::Machine& m = dbg_.machine();
    const ChipRegisters* chip = m.chip != nullptr ? find_chip_registers(m.chip->name) : nullptr;
    if (chip == nullptr) chip = &default_chip_registers();
    if (const PeripheralRegister* r = find_peripheral_register(chip->peripheral_file, text)) {
        return static_cast<std::uint16_t>(0x100 + r->number);
    }
    return std::nullopt;
}

namespace {

// The last part of a source file's path, as places show it.
std::string file_label(const DebugIndex& index, std::uint32_t file) {
    const auto& files = index.debug().files;
    // An index with no file behind it shows as "?" instead of reading past the list.
    if (file >= files.size()) return "?";
    const std::string& path = files[file].path.empty() ? files[file].name : files[file].path;
    // Both kinds of slash are looked for, so a path recorded on another system is shortened as
    // well. A path without one is shown whole.
    std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Gives the source place of an address, or an empty text when no line is known for it, which
// callers test before they add brackets or choose another form.
std::string CommandSession::place(std::uint16_t address) const {
    const DebugIndex* index = names_.index();
    const LinkedLine* line = index != nullptr ? index->line_at(address) : nullptr;
    if (line == nullptr) return {};
    std::vector<const DebugCall*> chain = index->call_chain(*line);
    if (chain.empty()) return file_label(*index, line->file) + ":" + std::to_string(line->line);
    // Outermost first: the calling line, then each macro with the line of
    // its body that runs (for an outer one, the line calling the inner).
    std::string text = file_label(*index, chain.back()->file) + ":" + std::to_string(chain.back()->line);
    // The chain runs from the innermost call to the outermost, so it is walked backwards. With two
    // calls the result reads: the line calling the outer macro, the outer macro with the line
    // calling the inner one, then the inner macro with the line itself.
    for (std::size_t i = chain.size(); i-- > 0;) {
        std::uint32_t file = i > 0 ? chain[i - 1]->file : line->file;
        std::uint32_t at = i > 0 ? chain[i - 1]->line : line->line;
        text += " in " + chain[i]->macro + " (" + file_label(*index, file) + ":" + std::to_string(at) + ")";
    }
    return text;
}

// Names one byte of memory: a name from the program first, then Rn within this machine's register
// file, then Pn with the chip's name for it. Empty for other addresses, which lets watch_name use
// the typed name.
std::string CommandSession::byte_name(std::uint16_t address) const {
    std::string name = names_.address_name(address);
    if (!name.empty()) return name;
    const sim::Machine& m = dbg_.machine();
    if (address < m.register_file_size) return "R" + std::to_string(address);
    // The peripheral file fills 0100H to 01FFH, so the difference fits a byte: 0106H is P6.
    if (address >= 0x100 && address < 0x200) {
        const ChipRegisters* chip = m.chip != nullptr ? find_chip_registers(m.chip->name) : nullptr;
        if (chip == nullptr) chip = &default_chip_registers();
        auto number = static_cast<std::uint8_t>(address - 0x100);
        const PeripheralRegister* r = find_peripheral_register(chip->peripheral_file, number);
        return "P" + std::to_string(number) + (r != nullptr && !r->names[0].empty() ? " " + std::string(r->names[0]) : "");
    }
    return {};
}

std::string CommandSession::watch_name(int id, std::uint16_t address) const {
    std::string name = byte_name(address);
    if (!name.empty()) return name;
    // Nothing names the address itself, so the name that cmd_watch stored for this watchpoint is
    // used, if it stored one.
    auto it = watch_names_.find(id);
    return it != watch_names_.end() ? it->second : std::string();
}

// Combines what is known into "NAME (FILE:LINE) at F000H". Either of the first two parts may be
// missing, and with neither the bare address remains, so the result is not empty and can be put
// into any message.
std::string CommandSession::where(std::uint16_t address) const {
    std::string name = names_.address_name(address);
    std::string at = place(address);
    std::string text = name;
    if (!at.empty()) text += (text.empty() ? "" : " ") + ("(" + at + ")");
    return text.empty() ? hex4h(address) : text + " at " + hex4h(address);
}

// The source text behind an address, one output line for each level: the outermost calling line
// first, then the lines inside the macros. Empty when the address has no line or no source can be
// read.
std::string CommandSession::source_line_text(std::uint16_t address) const {
    const DebugIndex* index = names_.index();
    if (index == nullptr) return {};
    const LinkedLine* line = index->line_at(address);
    if (line == nullptr) return {};
    std::vector<const DebugCall*> chain = index->call_chain(*line);
    std::string text;
    auto add = [&](std::uint32_t file, std::uint32_t at, bool labelled) {
        auto source = names_.file_line_text(file, at);
        // A line whose source cannot be read is left out, and the other levels are still shown.
        if (!source) return;
        if (!text.empty()) text += '\n';
        text += (labelled ? file_label(*index, file) + ":" : std::string()) + std::to_string(at) +
                (source->empty() ? "" : "\t" + *source);
    };
    for (std::size_t i = chain.size(); i-- > 0;) {
        // The outermost line goes without a file label and the ones inside macros carry theirs,
        // since they may come from other files. Below, the line itself gets a label only when a
        // macro surrounds it.
        add(chain[i]->file, chain[i]->line, i + 1 < chain.size());
    }
    add(line->file, line->line, !chain.empty());
    return text;
}

// Reads a single operand that parse_expression has cut out and trimmed. The order of the tests
// decides what a text means: quoted character, @, register, number, then program name. A program
// name equal to a register's is therefore hidden by the register.
bool CommandSession::parse_term(std::string_view text, std::int64_t& value, std::string& message) const {
    const sim::Machine& m = dbg_.machine();
    if (text.empty()) {
        message = "a value is missing";
        return false;
    }
    // Three characters with a quote at each end stand for the middle one as it is, even a
    // backslash or a quote. Escapes such as '\\n' are longer and are handled next.
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') {
        value = static_cast<unsigned char>(text[1]);
        return true;
    }
    if (text.front() == '\'') {
        std::string bytes;
        if (text.size() >= 3 && text.back() == '\'' && decode_escapes(text.substr(1, text.size() - 2), bytes, message) &&
            bytes.size() == 1) {
            value = static_cast<unsigned char>(bytes[0]);
            return true;
        }
        // Replaces whatever decode_escapes said, so that every malformed character gets the same
        // message.
        message = "a character is written 'A' or '\\n', not " + printable_name(text);
        return false;
    }
    if (text.front() == '@') {
        std::uint16_t address = 0;
        std::string note;
        // A register after the @ means the register's own byte, so @R5 equals R5. Anything else
        // must resolve to an address. The @ binds to this term alone: with 41H stored at BUF,
        // @BUF+1 is 42H and not the byte after BUF.
        if (auto r = register_address(text.substr(1))) {
            address = *r;
        } else if (!names_.resolve(text.substr(1), module_here(), address, note, message)) {
            return false;
        }
        value = sim::bus_peek(m, address);
        return true;
    }
    unsigned number = 0;
    // SP, ST and PC come from the selected frame. The registers below are read from memory as it
    // is now, whichever frame is selected.
    FrameRegisters regs = frame_registers();
    switch (register_name(text, number)) {
    case Reg::sp: value = regs.sp; return true;
    case Reg::st: value = regs.st; return true;
    case Reg::pc: value = regs.pc; return true;
    default: break;
    }
    // A, B, Rn, Pn and the chip's names mean the byte they hold here, whereas a program name
    // further down stands for its value, usually an address.
    if (auto address = register_address(text)) {
        value = sim::bus_peek(m, *address);
        return true;
    }
    // Hexadecimal with an H has to start with a decimal digit, so 0FFH is a number while FFH goes
    // on to the names.
    if (auto n = parse_number(text)) {
        value = *n;
        return true;
    }
    if (names_.index() != nullptr) {
        std::string why;
        if (auto v = names_.index()->resolve(text, module_here(), why)) {
            value = *v;
            return true;
        }
        message = why;
        return false;
    }
    message = "\"" + printable_name(text) + "\" is neither a number nor a register (no names are loaded)";
    return false;
}

// Adds and subtracts terms from left to right in 64 bits; there are no brackets and no other
// operators. value is written only on success, so a caller's default survives a failure.
bool CommandSession::parse_expression(std::string_view text, std::int64_t& value, std::string& message) const {
    text = trim(text);
    if (text.empty()) {
        message = "an expression is missing";
        return false;
    }
    std::int64_t total = 0;
    int sign = 1;
    std::size_t i = 0;
    // A sign before the first term is taken here, since the loop below expects a term to begin at
    // i.
    if (text[0] == '-') {
        sign = -1;
        i = 1;
    } else if (text[0] == '+') {
        i = 1;
    }
    while (true) {
        // A term runs to the next + or - outside quotes.
        std::size_t start = i;
        bool quoted = false;
        while (i < text.size()) {
            char c = text[i];
            if (c == '\'') quoted = !quoted;
            // A sign at the very start of a term does not end it, so the term is not cut to
            // nothing there. Inside quotes signs are plain characters: '+'+1 is the character's
            // code 43 plus 1, or 44.
            if (!quoted && (c == '+' || c == '-') && i > start) break;
            // Skips the escaped character, so that the quote in '\\'' does not close the text
            // early. If the backslash is last, i can pass the end by one, which the min below
            // allows for.
            if (quoted && c == '\\') ++i;
            ++i;
        }
        std::int64_t term = 0;
        if (!parse_term(trim(text.substr(start, std::min(i, text.size()) - start)), term, message)) return false;
        total += sign * term;
        // The end of the text ends the sum. A trailing sign does not get this far unnoticed: in
        // "5+" the next round finds an empty term, and parse_term reports the missing value.
        if (i >= text.size()) break;
        sign = text[i] == '-' ? -1 : 1;
        ++i;
    }
    value = total;
    return true;
}

// Reads a place in the program: nothing for the machine's current PC, *EXPR for a computed
// address, anything else through the name lookup. It can print a note, so it is for commands and
// not for conditions tested while the program runs.
bool CommandSession::parse_location(std::string_view text, std::uint16_t& address, std::string& message) {
    text = trim(text);
    if (text.empty()) {
        address = dbg_.machine().cpu.pc;
        return true;
    }
    if (text.front() == '*') {
        std::int64_t value = 0;
        if (!parse_expression(text.substr(1), value, message)) return false;
        // An expression may be negative or exceed 16 bits. It is refused here, because the cast
        // below would quietly turn 10000H into 0.
        if (value < 0 || value > 0xFFFF) {
            message = "the address " + std::to_string(value) + " lies outside 0000H-FFFFH";
            return false;
        }
        address = static_cast<std::uint16_t>(value);
        return true;
    }
    std::string note;
    if (!names_.resolve(text, module_here(), address, note, message)) return false;
    // The lookup may succeed with a remark about the place it chose, which the user sees before
    // the command's own output.
    if (!note.empty()) say(note);
    return true;
}

// Like parse_location, but the caller chooses what an empty argument means, and a failure is
// already reported when nothing comes back. Callers then simply return, so the error is not
// counted twice.
std::optional<std::uint16_t> CommandSession::location_argument(Args args, std::uint16_t fallback) {
    if (trim(args).empty()) return fallback;
    std::uint16_t address = 0;
    std::string message;
    if (parse_location(args, address, message)) return address;
    error(message);
    return std::nullopt;
}

// Defaults to the selected frame, which is how list and info line follow up and down. The line
// inside may be null, so callers have to test it as well as the result.
std::optional<CommandSession::LocatedLine> CommandSession::located_line(Args args) {
    auto address = location_argument(args, frame_pc());
    if (!address) return std::nullopt;
    const DebugIndex* index = names_.index();
    return LocatedLine{*address, index != nullptr ? index->line_at(*address) : nullptr};
}

// Accepts the number of an existing breakpoint or watchpoint, as both kinds are looked through. An
// empty word shows the usage. The error is reported here, and the caller only returns.
std::optional<int> CommandSession::point_argument(std::string_view word, std::string_view usage) {
    auto id = parse_number(word, 0x7FFFFFFF);
    auto known = [&](const auto& points) {
        return std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.id == static_cast<int>(*id); });
    };
    // id is tested first because the lambda reads it. The limit of 7FFFFFFFH above keeps the cast
    // to int in range.
    if (id && (known(dbg_.breakpoints()) || known(dbg_.watchpoints()))) return static_cast<int>(*id);
    error(word.empty() ? std::string(usage) : "no breakpoint " + printable_name(word));
    return std::nullopt;
}

// The repeat count of a command: 1 when none is typed, otherwise an expression, so "step R5" works
// too. Zero and negative values are refused, which means that the loops using the count run at
// least once and have a stop to report.
std::uint64_t CommandSession::count_argument(Args args, bool& ok) {
    ok = true;
    if (trim(args).empty()) return 1;
    std::int64_t value = 0;
    std::string message;
    if (!parse_expression(args, value, message) || value < 1) {
        // message is empty when the expression was read but its value was below 1; otherwise it
        // holds the reason from the parser.
        error(message.empty() ? "the count must be 1 or more" : message);
        ok = false;
        return 0;
    }
    return static_cast<std::uint64_t>(value);
}

// ---- frames ----

namespace {

// What an entry pushes: two bytes of return address, and for an interrupt the status register
// below them. The frame methods use this to step back from the SP after the entry to the SP before
// it.
std::uint8_t entry_bytes(const Frame& f) { return f.kind == FrameKind::interrupt ? 3 : 2; }

}  // namespace

// In IDLE the PC is already past the instruction that waits: the stop is
// shown at the IDLE.
std::uint16_t CommandSession::here() const {
    const sim::Machine& m = dbg_.machine();
    return m.cpu.idle ? m.cpu.instruction_pc : m.cpu.pc;
}

std::uint16_t CommandSession::frame_pc() const {
    const auto& frames = dbg_.backtrace();
    // Frame 0 is where the machine stands. A selection beyond the present backtrace is treated the
    // same way, so the index below stays within the list.
    if (frame_ == 0 || frame_ > frames.size()) return here();
    // The list has its innermost entry last: with three entries, frame 1 is element 2 and frame 3
    // is element 0. The result is the instruction that made the entry, so the source shown is the
    // calling line and not the one after it.
    return frames[frames.size() - frame_].from;
}

// PC, SP and ST as the selected frame has them. Unlike frame_pc, the PC here is the address the
// routine returns to. The last member tells whether the ST belongs to that frame or is only the
// current one.
CommandSession::FrameRegisters CommandSession::frame_registers() const {
    const sim::Machine& m = dbg_.machine();
    const auto& frames = dbg_.backtrace();
    if (frame_ == 0 || frame_ > frames.size()) return {m.cpu.pc, m.cpu.sp, m.cpu.st, true};
    const Frame& f = frames[frames.size() - frame_];
    // f.sp is the value after the entry. An interrupt that left SP at 23H had it at 20H before.
    // The cast keeps the result within the 8-bit stack pointer.
    auto sp = static_cast<std::uint8_t>(f.sp - entry_bytes(f));
    if (f.kind == FrameKind::interrupt) {
        // The status register was pushed first and so lies two bytes below the top: at 21H when
        // the entry left SP at 23H, with the return address in 22H and 23H.
        return {f.return_address, sp, static_cast<std::uint8_t>(m.memory[static_cast<std::uint8_t>(f.sp - 2)]), true};
    }
    return {f.return_address, sp, m.cpu.st, false};
}

// A number beyond the outermost frame selects the outermost one; nothing is printed.
void CommandSession::select_frame(std::size_t n) { frame_ = std::min(n, dbg_.backtrace().size()); }

// A line of the backtrace: the place of frame n, how it entered the next
// one, and the bytes that entry put on the stack.
std::string CommandSession::frame_line(std::size_t n) const {
    const auto& frames = dbg_.backtrace();
    const sim::Machine& m = dbg_.machine();
    if (n == 0 || n > frames.size()) {
        std::string text = "#0  " + where(here());
        // What the innermost routine itself has pushed.
        if (!frames.empty() && m.cpu.sp != frames.back().sp) {
            auto first = static_cast<std::uint8_t>(frames.back().sp + 1);
            text += "\n    pushed R" + std::to_string(first) + (first == m.cpu.sp ? "" : "-R" + std::to_string(m.cpu.sp)) + ":";
            for (std::uint8_t a = first;; ++a) {
                text += " " + hex(static_cast<std::uint8_t>(m.memory[a]), 2);
                if (a == m.cpu.sp) break;
            }
        }
        return text;
    }
    const Frame& f = frames[frames.size() - n];
    const char* how = f.kind == FrameKind::call ? "called " : f.kind == FrameKind::trap ? "trapped into " : "interrupted by ";
    std::string target = names_.address_name(f.target);
    std::string text = "#" + std::to_string(n) + "  " + where(f.from) + ", " + how +
                       (target.empty() ? hex4h(f.target) : target);
    // The lowest byte of this entry: for a call with f.sp at 23H it is R34, and the listing shows
    // R34-R35. For an interrupt it is R33, which holds the saved ST printed further down.
    auto first = static_cast<std::uint8_t>(f.sp - entry_bytes(f) + 1);
    text += "\n    stack R" + std::to_string(first) + "-R" + std::to_string(f.sp) + ":";
    for (std::uint8_t a = first;; ++a) {
        text += " " + hex(static_cast<std::uint8_t>(m.memory[a]), 2);
        // Ends on equality after the byte is shown. An ordered comparison would go wrong when the
        // 8-bit address passes from 255 to 0.
        if (a == f.sp) break;
    }
    text += " (";
    if (f.kind == FrameKind::interrupt) text += "ST " + hex2h(static_cast<std::uint8_t>(m.memory[first])) + ", ";
    text += "return to " + hex4h(f.return_address) + ")";
    return text;
}

// Direction 0 selects by number, 1 moves outward and -1 inward. info frame calls it with no
// argument and direction 0, which keeps the selection and just shows it again.
void CommandSession::cmd_frame(Args args, int direction) {
    std::size_t n = frame_;
    if (!trim(args).empty()) {
        auto value = parse_number(trim(args), 0xFFFF);
        if (!value) {
            error("frame takes the number of a frame (backtrace shows them), not \"" + printable_name(trim(args)) + "\"");
            return;
        }
        if (direction == 0) n = *value;
        else if (direction > 0) n += *value;
        else n = *value > n ? 0 : n - *value;
    } else if (direction != 0) {
        n = direction > 0 ? n + 1 : (n == 0 ? 0 : n - 1);
    }
    if (n > dbg_.backtrace().size()) {
        // A number that names no frame is an error, while up beyond the end stops at the outermost
        // frame. In both cases frame_ remains a valid selection.
        if (direction == 0) {
            error("no frame " + std::to_string(n) + " (the outermost is " + std::to_string(dbg_.backtrace().size()) + ")");
            return;
        }
        n = dbg_.backtrace().size();
    }
    frame_ = n;
    // Printed after frame_ is set, because the source line below is looked up through frame_pc.
    say(frame_line(n));
    std::string source = source_line_text(frame_pc());
    if (!source.empty()) say(source);
}

// ---- stops ----

void CommandSession::announce() {
    frame_ = 0;
    say("Stopped at reset: " + where(dbg_.machine().cpu.pc));
    std::string source = source_line_text(dbg_.machine().cpu.pc);
    if (!source.empty()) say(source);
}

// The common end of the commands that run the program: it says why the stop came, then shows the
// source line and the displays. Going back to frame 0 first matters, as an earlier selection
// refers to a backtrace that may be gone and would colour the displays.
void CommandSession::report(const StopEvent& event) {
    frame_ = 0;
    std::uint16_t pc = here();
    std::string place = where(pc);
    switch (event.kind) {
    case StopKind::breakpoint: say("Breakpoint " + std::to_string(event.id) + ", " + place); break;
    case StopKind::watchpoint:
        // The address is the byte that was touched, which for a range may differ from its first
        // one. Two places are shown: the instruction that touched it here, and where the program
        // now stands below.
        say("Watchpoint " + std::to_string(event.id) + ": " + hex4h(event.address) +
            (watch_name(event.id, event.address).empty() ? "" : " (" + watch_name(event.id, event.address) + ")") +
            (event.read ? " read, value " + hex2h(event.new_value) + ", by the instruction at "
                        : " changed from " + hex2h(event.old_value) + " to " + hex2h(event.new_value) +
                              " by the instruction at ") +
            where(event.instruction_pc));
        say("Stopped at " + place);
        break;
    case StopKind::program_stop: {
        std::string why = "the program stopped";
        switch (event.machine_reason) {
        case sim::StopReason::idle: why = "IDLE that no interrupt can end"; break;
        case sim::StopReason::undefined_opcode: why = "undefined opcode (--strict)"; break;
        case sim::StopReason::input_exhausted: why = "the program waits for serial input"; break;
        case sim::StopReason::output_error: why = "the serial output could not be written"; break;
        default: break;
        }
        say("Program stopped: " + why + ", " + place);
        break;
    }
    case StopKind::cycle_limit: say("Stopped after the cycle budget, " + place); break;
    case StopKind::interrupted: say("Interrupted, " + place); break;
    case StopKind::history_start: say("At the start of the recorded history, " + place); break;
    case StopKind::no_frame: say("No routine to finish, " + place); break;
    case StopKind::step_done:
    // A finished step needs no reason, so just the place is printed.
    case StopKind::none: say(place); break;
    }
    std::string source = source_line_text(pc);
    if (!source.empty()) say(source);
    show_displays();
}

// Evaluates the stored texts anew each time, so they follow the machine and the selected frame. An
// expression that can no longer be read shows its message in place of a value, and this is not
// counted as an error.
void CommandSession::show_displays() {
    for (std::size_t i = 0; i < displays_.size(); ++i) {
        std::int64_t value = 0;
        std::string message;
        std::string shown = parse_expression(displays_[i], value, message) ? value_text(value, 0) : message;
        say(std::to_string(i + 1) + ": " + displays_[i] + " = " + shown);
    }
}

// ---- handlers ----

void CommandSession::cmd_help(Args args) {
    if (!trim(args).empty()) {
        std::string message;
        // Uses the same lookup as execute, so aliases and short forms work here, and an ambiguous
        // one lists its candidates.
        const Command* c = find(split_word(args).first, message);
        if (c == nullptr) {
            error(message);
            return;
        }
        std::string text = std::string(c->usage);
        if (!c->aliases.empty()) {
            text += "  (also";
            for (std::string_view a : c->aliases) text += " " + std::string(a);
            text += ")";
        }
        say(text);
        say(c->help);
        return;
    }
    say("Commands (any unambiguous beginning of a name will do; an empty line repeats\n"
        "the last command that runs the program):");
    for (const Command& c : CommandTable::get()) {
        std::string text = "  " + std::string(c.usage);
        std::string first(c.help.substr(0, c.help.find('\n')));
        // Pads the usage to 28 characters so that the help texts line up. A longer usage is
        // followed by two blanks instead, since resize would cut it.
        if (text.size() < 28) text.resize(28, ' ');
        else text += "  ";
        say(text + first);
    }
}

void CommandSession::cmd_break(Args args, bool temporary) {
    // LOCATION [if COND]: the condition starts at the word "if".
    std::string_view location = trim(args), condition_text;
    for (std::size_t at = 0; at < location.size(); ++at) {
        bool word_start = at == 0 || std::isspace(static_cast<unsigned char>(location[at - 1]));
        // "if" counts only as a word of its own, so a name such as DIFF is not split. With "break
        // if A == 1" the part before it is empty, and the breakpoint goes to the current PC.
        if (word_start && location.size() - at >= 2 && equal_nocase(location.substr(at, 2), "if") &&
            (at + 2 == location.size() || std::isspace(static_cast<unsigned char>(location[at + 2])))) {
            condition_text = trim(location.substr(at + 2));
            location = trim(location.substr(0, at));
            if (condition_text.empty()) {
                error("break LOCATION if COND: the condition is missing");
                return;
            }
            break;
        }
    }
    auto address = location_argument(location, dbg_.machine().cpu.pc);
    if (!address) return;
    std::string message;
    Condition condition;
    // The condition is checked before the breakpoint is added. A mistake in it thus leaves no
    // unconditional breakpoint behind.
    if (!condition_text.empty() && !make_condition(condition_text, condition, message)) {
        error(message);
        return;
    }
    int id = dbg_.add_breakpoint(*address, {}, temporary);
    // The text is passed along with the test because info breakpoints prints it back to the user.
    if (condition) dbg_.set_condition(id, std::move(condition), std::string(condition_text));
    say(std::string(temporary ? "Temporary breakpoint " : "Breakpoint ") + std::to_string(id) + " at " +
        where(*address) + (condition_text.empty() ? "" : " if " + std::string(condition_text)));
}

void CommandSession::cmd_condition(Args args) {
    auto [word, text] = split_word(args);
    auto id = point_argument(word, "condition N [COND]");
    if (!id) return;
    Condition condition;
    std::string message;
    // An empty text skips this and leaves condition empty, which is how "condition 2" removes the
    // condition of point 2.
    if (!text.empty() && !make_condition(text, condition, message)) {
        error(message);
        return;
    }
    dbg_.set_condition(*id, std::move(condition), std::string(text));
    bool watch = std::any_of(dbg_.watchpoints().begin(), dbg_.watchpoints().end(),
                             [&](const Watchpoint& w) { return w.id == *id; });
    std::string name = (watch ? "Watchpoint " : "Breakpoint ") + std::to_string(*id);
    say(text.empty() ? name + " now stops always" : name + " stops if " + std::string(text));
}

void CommandSession::cmd_ignore(Args args) {
    auto [word, text] = split_word(args);
    auto id = point_argument(word, "ignore N COUNT");
    if (!id) return;
    auto count = parse_number(text);
    if (!count) {
        error("ignore N COUNT: the count is a number of hits, not \"" + printable_name(text) + "\"");
        return;
    }
    // point_argument accepts watchpoints as well. The number is known to exist by now, so a
    // refusal here is put down to its being a watchpoint.
    if (!dbg_.set_ignore_count(*id, *count)) {
        error("ignore counts are for breakpoints; " + std::to_string(*id) + " is a watchpoint");
        return;
    }
    std::string name = "Breakpoint " + std::to_string(*id);
    say(*count == 0   ? name + " stops at its next hit"
        : *count == 1 ? name + " goes on at its next hit"
                      : name + " goes on at its next " + std::to_string(*count) + " hits");
}

// Evaluates a comparison, or a lone expression that holds when it is not zero. Returns false when
// the text cannot be read, which is different from result being false. It changes nothing in the
// session, as conditions call it while the program runs.
bool CommandSession::test_condition(std::string_view text, bool& result, std::string& message) const {
    text = trim(text);
    // The first comparison outside quotes divides the two sides.
    static const std::string_view operators[] = {"==", "!=", "<=", ">=", "<", ">"};
    std::size_t at = std::string_view::npos;
    std::string_view op;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size() && at == std::string_view::npos; ++i) {
        if (text[i] == '\'') quoted = !quoted;
        if (quoted) {
            // Skips an escaped character, so that a quote written as '\\'' does not end the quoted
            // part and expose an operator inside it.
            if (text[i] == '\\') ++i;
            continue;
        }
        for (std::string_view o : operators) {
            if (text.substr(i, o.size()) == o) {
                at = i;
                op = o;
                break;
            }
        }
    }
    std::int64_t a = 0, b = 0;
    if (at == std::string_view::npos) {
        if (!parse_expression(text, a, message)) return false;
        result = a != 0;
        return true;
    }
    if (!parse_expression(text.substr(0, at), a, message) || !parse_expression(text.substr(at + op.size()), b, message)) {
        return false;
    }
    // Both sides are signed 64-bit values. Registers and memory bytes read as 0 to 255, so a byte
    // holding FFH equals 255 and not -1.
    result = op == "==" ? a == b : op == "!=" ? a != b : op == "<=" ? a <= b : op == ">=" ? a >= b
                                                                                : op == "<" ? a < b : a > b;
    return true;
}

bool CommandSession::make_condition(std::string_view text, Condition& condition, std::string& message) const {
    bool result = false;
    // A trial evaluation, made for its message: a bad name or a missing value is reported when the
    // condition is typed and not at the first hit. The result itself is ignored.
    if (!test_condition(text, result, message)) return false;
    // Keeps a copy of the text, since the view belongs to the command line. It also keeps this
    // session's address, so a point with a condition must not be tested after the session is gone.
    condition = [this, copy = std::string(text)](const sim::Machine&) {
        bool holds = true;
        std::string why;
        // A condition that can no longer be evaluated counts as true. The program then stops and
        // the user notices, instead of the point being passed over in silence.
        return !test_condition(copy, holds, why) || holds;
    };
    return true;
}

void CommandSession::cmd_delete(Args args) {
    if (trim(args).empty()) {
        // The numbers are collected before anything is removed, because removal changes the lists
        // being walked.
        std::vector<int> ids;
        for (const Breakpoint& b : dbg_.breakpoints()) ids.push_back(b.id);
        for (const Watchpoint& w : dbg_.watchpoints()) ids.push_back(w.id);
        for (int id : ids) dbg_.remove(id);
        say("Deleted " + std::to_string(ids.size()) + (ids.size() == 1 ? " breakpoint" : " breakpoints"));
        return;
    }
    for (Args rest = args; !trim(rest).empty();) {
        auto [word, tail] = split_word(rest);
        rest = tail;
        auto id = parse_number(word, 0x7FFFFFFF);
        // An unknown number is reported and the loop goes on, so "delete 1 99 2" still deletes 1
        // and 2.
        if (!id || !dbg_.remove(static_cast<int>(*id))) error("no breakpoint or watchpoint " + printable_name(word));
    }
}

void CommandSession::cmd_enable(Args args, bool on) {
    // Unlike delete, an empty list does not mean all the points; it is an error.
    if (trim(args).empty()) {
        error(std::string(on ? "enable" : "disable") + " needs the number of a breakpoint or watchpoint");
        return;
    }
    for (Args rest = args; !trim(rest).empty();) {
        auto [word, tail] = split_word(rest);
        rest = tail;
        auto id = parse_number(word, 0x7FFFFFFF);
        if (!id || !dbg_.enable(static_cast<int>(*id), on)) {
            error("no breakpoint or watchpoint " + printable_name(word));
        }
    }
}

void CommandSession::cmd_watch(Args args, WatchKind kind) {
    std::string_view text = trim(args);
    std::string message;
    std::uint16_t first = 0, last = 0;
    // A register, a peripheral register by its number or the chip's name
    // for it, or a byte or range of memory by address or name (with or
    // without @: a name is where its value points).
    auto address_of = [&](std::string_view part, std::uint16_t& address) {
        part = trim(part);
        if (auto r = register_address(part)) {
            address = *r;
            return true;
        }
        std::string note;
        if (names_.resolve(part, module_here(), address, note, message)) return true;
        // For an empty part the lookup's own message is replaced by a list of the accepted forms.
        // Other failures keep the reason the lookup gave.
        if (part.empty()) message = "watch takes @ADDR, @NAME, @FIRST..LAST, A, B, Rn, Pn or a peripheral register's name";
        return false;
    };
    std::string_view body = !text.empty() && text.front() == '@' ? text.substr(1) : text;
    // Without dots the position is npos, and the first part is then the whole text. The range is
    // inclusive: "@20H..23H" covers four bytes.
    std::size_t dots = body.find("..");
    if (!address_of(body.substr(0, dots), first)) {
        error(message);
        return;
    }
    // A single target is a range of one byte, so both forms go through the same checks and the
    // same call.
    last = first;
    if (dots != std::string_view::npos && !address_of(body.substr(dots + 2), last)) {
        error(message);
        return;
    }
    if (last < first) {
        error("the range " + printable_name(text) + " ends before it starts");
        return;
    }
    int id = dbg_.add_watchpoint(first, last, kind);
    if (id == 0) {
        error("this watchpoint cannot be set");
        return;
    }
    std::string range = first == last ? hex4h(first) : hex4h(first) + ".." + hex4h(last);
    // A watch set by a name that names no address (an EQU) keeps the name it was given.
    std::string typed(trim(body.substr(0, dots)));
    // Stored under the watchpoint's number only when the address has no name of its own and the
    // text was not a plain number, which would say no more than the address already does.
    if (byte_name(first).empty() && !typed.empty() && !parse_number(typed)) watch_names_[id] = typed;
    std::string name = watch_name(id, first);
    say("Watchpoint " + std::to_string(id) + ": " + range + (name.empty() ? "" : " (" + name + ")"));
}

void CommandSession::cmd_run(Args args) {
    bool ok = true;
    std::uint64_t count = count_argument(args, ok);
    if (!ok) return;
    StopEvent event;
    for (std::uint64_t i = 0; i < count; ++i) {
        event = dbg_.cont();
        // "continue 3" passes two breakpoint or watchpoint stops and reports the third. Any other
        // stop, such as the program's own or an interruption, ends the count at once.
        if (event.kind != StopKind::breakpoint && event.kind != StopKind::watchpoint) break;
    }
    report(event);
}

void CommandSession::cmd_step(Args args, bool over) {
    bool ok = true;
    std::uint64_t count = count_argument(args, ok);
    if (!ok) return;
    StopEvent event;
    for (std::uint64_t i = 0; i < count; ++i) {
        event = over ? dbg_.next() : dbg_.step();
        // A step cut short by a breakpoint or any other cause ends the repetition, so "step 10"
        // does not run on past it. Only the last stop is reported.
        if (event.kind != StopKind::step_done) break;
    }
    report(event);
}

void CommandSession::cmd_stepi(Args args, bool over) {
    bool ok = true;
    std::uint64_t count = count_argument(args, ok);
    if (!ok) return;
    // Here the debugger counts the instructions itself, so there is one call and no loop.
    report(over ? dbg_.nexti(count) : dbg_.stepi(count));
}

void CommandSession::cmd_finish(Args args) {
    if (!trim(args).empty()) {
        error("finish takes no argument");
        return;
    }
    const auto& frames = dbg_.backtrace();
    // Printed before the run, since the last entry is the routine being finished and the run is
    // meant to remove it. With no entry the debugger is still asked, and report explains the
    // outcome.
    if (!frames.empty()) say("Run till exit from " + where(frames.back().target));
    report(dbg_.finish());
}

void CommandSession::cmd_until(Args args, bool advance) {
    // This is where the two commands differ: until without a location acts as next, advance
    // insists on one.
    if (trim(args).empty()) {
        if (advance) {
            error("advance needs a location");
            return;
        }
        report(dbg_.next());
        return;
    }
    // The fallback of 0 is not used, as an empty argument has been dealt with above.
    if (auto address = location_argument(args, 0)) report(dbg_.until(*address));
}

void CommandSession::cmd_interrupt(Args args) {
    auto level = parse_number(trim(args), 0xFF);
    // Reading the number limits it to a byte; which levels exist is decided by raise_interrupt,
    // whose refusal gives the same message.
    if (!level || !dbg_.raise_interrupt(static_cast<int>(*level))) {
        error("interrupt takes a level from 1 to 5, not \"" + printable_name(trim(args)) + "\"");
        return;
    }
    say("INT" + std::to_string(*level) + " requested");
}

// which follows the command table: 0 instructions, 1 line into calls, 2 line over calls, 3 the
// call of the routine, 4 the last stop. Only the first accepts a count.
void CommandSession::cmd_reverse(Args args, int which) {
    if (which != 0 && !trim(args).empty()) {
        error("this command takes no argument");
        return;
    }
    bool ok = true;
    std::uint64_t count = which == 0 ? count_argument(args, ok) : 1;
    if (!ok) return;
    switch (which) {
    case 0: report(dbg_.reverse_stepi(count)); break;
    case 1: report(dbg_.reverse_step()); break;
    case 2: report(dbg_.reverse_next()); break;
    case 3: report(dbg_.reverse_finish()); break;
    default: report(dbg_.reverse_continue()); break;
    }
}

void CommandSession::cmd_backtrace(Args args) {
    // One more than the recorded entries, because frame 0 is the place where the machine stands
    // and is not an entry.
    std::size_t shown = dbg_.backtrace().size() + 1;
    if (!trim(args).empty()) {
        auto n = parse_number(trim(args), 0xFFFF);
        if (!n || *n == 0) {
            error("backtrace takes the number of frames to show, not \"" + printable_name(trim(args)) + "\"");
            return;
        }
        shown = std::min<std::size_t>(shown, *n);
    }
    for (std::size_t n = 0; n < shown; ++n) say(frame_line(n));
}

void CommandSession::cmd_info(Args args) {
    auto [what, rest] = split_word(args);
    std::string w = lower(what);
    // Accepts any beginning of a topic with at least the given length. The topics start with
    // different letters, so one letter is enough and the order of the tests does not matter.
    auto is = [&](std::string_view name, std::size_t shortest) {
        return w.size() >= shortest && name.starts_with(w);
    };
    if (w.empty()) error("info what? breakpoints, registers, peripherals, frame, history, line, symbol or display");
    else if (is("breakpoints", 1) || is("watchpoints", 1)) info_breakpoints();
    else if (is("registers", 1)) info_registers();
    else if (is("peripherals", 1) || w == "io") info_peripherals();
    else if (is("frame", 1)) cmd_frame("", 0);
    else if (is("history", 1)) info_history();
    else if (is("line", 1)) info_line(rest);
    else if (is("symbol", 1)) info_symbol(rest);
    else if (is("display", 1)) info_display();
    else error("info " + printable_name(what) + "? breakpoints, registers, peripherals, frame, history, line, symbol or display");
}

void CommandSession::info_breakpoints() {
    if (dbg_.breakpoints().empty() && dbg_.watchpoints().empty()) {
        say("No breakpoints or watchpoints.");
        return;
    }
    say("Num  Type        Enb  Where");
    for (const Breakpoint& b : dbg_.breakpoints()) {
        std::string line = std::to_string(b.id);
        // The paddings of 5, 12 and 5 characters match the heading above; a change to one needs
        // the other.
        line.resize(5, ' ');
        line += b.temporary ? "tbreak      " : "breakpoint  ";
        line += b.enabled ? "y    " : "n    ";
        line += where(b.address);
        if (b.hits > 0) line += ", hit " + std::to_string(b.hits) + (b.hits == 1 ? " time" : " times");
        say(line);
        if (!b.condition_text.empty()) say("        stop only if " + b.condition_text);
        if (!b.hit_text.empty()) say("        stop only at hits " + b.hit_text);
        if (b.ignore > 0) {
            say("        go on at the next " + (b.ignore == 1 ? std::string("hit") : std::to_string(b.ignore) + " hits"));
        }
    }
    for (const Watchpoint& w : dbg_.watchpoints()) {
        std::string line = std::to_string(w.id);
        line.resize(5, ' ');
        line += w.kind == WatchKind::write ? "watch       " : w.kind == WatchKind::read ? "rwatch      " : "awatch      ";
        line += w.enabled ? "y    " : "n    ";
        line += w.first == w.last ? hex4h(w.first) : hex4h(w.first) + ".." + hex4h(w.last);
        // The name is that of the first byte, even when the watchpoint covers a range.
        std::string name = watch_name(w.id, w.first);
        if (!name.empty()) line += " (" + name + ")";
        say(line);
        if (!w.condition_text.empty()) say("        stop only if " + w.condition_text);
    }
}

void CommandSession::info_registers() {
    const sim::Machine& m = dbg_.machine();
    FrameRegisters regs = frame_registers();
    // A and B are the first two bytes of the register file. They are read as they are now, also
    // for an outer frame, because an entry does not save them.
    auto a = static_cast<std::uint8_t>(m.memory[0]);
    auto b = static_cast<std::uint8_t>(m.memory[1]);
    if (frame_ > 0) say("Frame " + std::to_string(frame_) + ": PC is where it returns to, SP as before the entry");
    say("A  = " + hex2h(a) + "  B  = " + hex2h(b) + "  SP = " + hex2h(regs.sp));
    std::string flags;
    auto flag = [&](std::uint8_t bit, const char* name) {
        if ((regs.st & bit) == 0) return;
        flags += flags.empty() ? "" : ", ";
        flags += name;
    };
    flag(sim::ST_C, "carry");
    flag(sim::ST_N, "negative");
    flag(sim::ST_Z, "zero");
    flag(sim::ST_I, "interrupts enabled");
    // For an outer frame entered by a call the ST shown is the current one, and the note says so.
    // An interrupt pushed its ST, so there the saved value appears without the note.
    say("ST = " + hex2h(regs.st) + "  (" + (flags.empty() ? std::string("no flags") : flags) + ")" +
        (regs.saved_st ? "" : ", as it is now: a call does not save it"));
    say("PC = " + hex4h(regs.pc) + "  " + where(regs.pc));
}

// The chip's named registers with their values, then what they mean for
// the interrupts and the timers.
void CommandSession::info_peripherals() {
    const sim::Machine& m = dbg_.machine();
    const ChipRegisters* chip = m.chip != nullptr ? find_chip_registers(m.chip->name) : nullptr;
    if (chip == nullptr) chip = &default_chip_registers();
    say("Peripheral registers of the " + std::string(chip->name) + ":");
    for (const PeripheralRegister& r : peripheral_registers(chip->peripheral_file)) {
        std::string names;
        for (std::string_view n : r.names) {
            // A register may have several names; the empty places in the list are skipped and the
            // rest joined by slashes.
            if (!n.empty()) names += (names.empty() ? "" : "/") + std::string(n);
        }
        std::string line = "P" + std::to_string(r.number);
        line.resize(5, ' ');
        line += hex4h(static_cast<std::uint16_t>(0x100 + r.number)) + "  " + names;
        if (line.size() < 32) line.resize(32, ' ');
        line += hex2h(sim::bus_peek(m, static_cast<std::uint16_t>(0x100 + r.number))) + "  " + std::string(r.role);
        say(line);
    }
    const sim::Peripherals& p = m.peripherals;
    // These two peripheral files have the second control register in use here, with interrupts 4
    // and 5 and a second timer. For the others these are left out.
    bool second = chip->peripheral_file == PeripheralFile::tms7001 || chip->peripheral_file == PeripheralFile::tms70cx2;
    std::string text = std::string("Interrupts ") + ((m.cpu.st & sim::ST_I) != 0 ? "enabled (ST I set):" : "disabled (ST I clear):");
    auto level = [&](int n, std::uint8_t control, int bit) {
        // Each level has an enable bit with its flag one bit higher. With iocnt0 at 0DH, binary
        // 1101, INT1 is on without a flag, INT2 is on with its flag set, and INT3 is off.
        bool on = (control >> bit & 1) != 0, flag = (control >> (bit + 1) & 1) != 0;
        text += " INT" + std::to_string(n) + " " + (on ? "on" : "off") + (flag ? " (flag set)" : "") + ",";
    };
    level(1, p.iocnt0, 0);
    level(2, p.iocnt0, 2);
    level(3, p.iocnt0, 4);
    if (second) {
        level(4, p.iocnt1, 0);
        level(5, p.iocnt1, 2);
    }
    // Every level ends with a comma, so the last one is removed before the line is shown.
    text.pop_back();
    say(text);
    auto timer = [&](int n, const sim::Timer& t) {
        say("Timer " + std::to_string(n) + ": " + (t.running ? "running" : "stopped") + ", value " +
            std::to_string(sim::timer_value(t, m.cpu.cycles)) + ", reload " + std::to_string(t.reload) +
            ", prescaler " + std::to_string(t.prescale) +
            (t.running && t.next_underflow != sim::NEVER
                 ? ", next underflow at cycle " + std::to_string(t.next_underflow)
                 : std::string()));
    };
    timer(1, p.timer1);
    if (second) timer(2, p.timer2);
}

void CommandSession::info_history() {
    HistoryInfo h = dbg_.history();
    const sim::Machine& m = dbg_.machine();
    say("Recorded from cycle " + std::to_string(h.oldest_cycle) + " (instruction " +
        std::to_string(h.oldest_instruction) + ") to cycle " + std::to_string(h.newest_cycle) + " (instruction " +
        std::to_string(h.newest_instruction) + ")");
    say("Now at cycle " + std::to_string(m.cpu.cycles) + " (instruction " + std::to_string(m.cpu.instructions) +
        "); " + std::to_string(h.snapshots) + " snapshots, " + std::to_string(h.bytes / 1024) + " KB");
}

void CommandSession::info_line(Args args) {
    auto located = located_line(args);
    if (!located) return;
    auto [address, line] = *located;
    if (line == nullptr) {
        say("No line is known for " + where(address));
        return;
    }
    std::string place = names_.line_place(address);
    // line_place ends in a colon and the line number, which has been printed already. The cut is
    // at the last colon, so one earlier in a path does no harm.
    say("Line " + std::to_string(line->line) + " of " + place.substr(0, place.rfind(':')) +
        " is at " + hex4h(static_cast<std::uint16_t>(line->address)) +
        (line->last != line->address ? ".." + hex4h(static_cast<std::uint16_t>(line->last)) : std::string()) + " (" +
        (names_.address_name(static_cast<std::uint16_t>(line->address)).empty()
             ? hex4h(static_cast<std::uint16_t>(line->address))
             : names_.address_name(static_cast<std::uint16_t>(line->address))) +
        ")");
}

void CommandSession::info_symbol(Args args) {
    std::int64_t value = 0;
    std::string message;
    if (!parse_expression(args, value, message)) {
        error(message);
        return;
    }
    // The lookup is by address, so the low 16 bits of the value are used.
    auto address = static_cast<std::uint16_t>(value);
    std::string name = names_.address_name(address);
    if (name.empty()) {
        say("No symbol matches " + hex4h(address));
        return;
    }
    std::string text = name + " at " + hex4h(address);
    if (const DebugIndex* index = names_.index()) {
        // The module number is checked against the list before it is used as an index; without a
        // module the name and address are shown alone.
        if (auto module = index->module_at(address); module && *module < index->debug().modules.size()) {
            text += " in module " + index->debug().modules[*module].name;
        }
    }
    say(text);
}

void CommandSession::info_display() {
    // The positions shown here are the numbers that undisplay takes, counted from 1.
    if (displays_.empty()) say("No displays.");
    for (std::size_t i = 0; i < displays_.size(); ++i) say(std::to_string(i + 1) + ": " + displays_[i]);
}

// The modifier is an optional count followed by at most one letter: "16w" is sixteen words, "w" is
// one word, "16" is sixteen bytes and an empty one is a single byte.
void CommandSession::cmd_examine(Args args, std::string_view modifier) {
    std::uint64_t count = 1;
    char format = 'b';
    std::size_t digits = 0;
    while (digits < modifier.size() && std::isdigit(static_cast<unsigned char>(modifier[digits]))) ++digits;
    if (digits > 0) {
        auto n = parse_number(modifier.substr(0, digits), 0x10000);
        if (!n || *n == 0) {
            error("x/N: N from 1 to 65536");
            return;
        }
        count = *n;
    }
    std::string_view rest = modifier.substr(digits);
    if (rest.size() > 1 || (rest.size() == 1 && rest != "b" && rest != "w" && rest != "i")) {
        error("x/N[b|w|i]: not /" + printable_name(modifier));
        return;
    }
    if (!rest.empty()) format = rest[0];
    std::uint16_t address = 0;
    std::string message;
    std::string_view where_text = trim(args);
    // WHERE is an address already, so the @ adds nothing and is dropped. "x @BUF+1" therefore
    // starts at the byte after BUF, which differs from @BUF+1 in print.
    if (!where_text.empty() && where_text.front() == '@') where_text.remove_prefix(1);
    // A register gives the place where it lies, so "x/4 R5" shows R5 to R8 and not the memory that
    // R5 points to.
    if (auto r = register_address(where_text)) {
        address = *r;
    } else if (!parse_location(where_text, address, message)) {
        std::int64_t value = 0;
        std::string second;
        // The last attempt, for expressions the location lookup does not take. If it fails as
        // well, the location's message is shown and this one is dropped.
        if (!parse_expression(where_text, value, second)) {
            error(message);
            return;
        }
        address = static_cast<std::uint16_t>(value);
    }
    const sim::Machine& m = dbg_.machine();
    if (format == 'i') {
        for (std::uint64_t i = 0; i < count; ++i) {
            std::uint8_t length = 1;
            std::string text = sim::instruction_text(m, address, length);
            std::string name = names_.address_name(address);
            std::string line = std::string(address == m.cpu.pc ? "=> " : "   ") + hex4h(address);
            if (!name.empty()) line += " <" + name + ">";
            if (line.size() < 24) line.resize(24, ' ');
            say(line + " " + text);
            // Moves on by at least one byte, so the listing advances even if a length of 0 came
            // back. The cast takes the address from FFFFH on to 0000H.
            address = static_cast<std::uint16_t>(address + std::max<std::uint8_t>(length, 1));
        }
        return;
    }
    std::size_t step = format == 'w' ? 2 : 1;
    std::size_t per_row = format == 'w' ? 8 : 16;
    for (std::uint64_t i = 0; i < count;) {
        std::string line = hex4h(address) + ":";
        // A row covers 16 bytes, or 4 words of two bytes each. i counts units across the rows, so
        // the last row may be shorter.
        for (std::size_t k = 0; k < per_row / step && i < count; ++k, ++i) {
            std::uint8_t high = sim::bus_peek(m, address);
            if (format == 'w') {
                std::uint8_t low = sim::bus_peek(m, static_cast<std::uint16_t>(address + 1));
                // The byte at the lower address is the high half: 12H followed by 34H shows as
                // 1234.
                line += " " + hex(static_cast<std::uint32_t>(high << 8 | low), 4);
            } else {
                line += " " + hex(high, 2);
            }
            address = static_cast<std::uint16_t>(address + step);
        }
        say(line);
    }
}

void CommandSession::cmd_print(Args args, std::string_view modifier) {
    char format = 0;
    if (modifier == "x" || modifier == "d" || modifier == "b") {
        format = modifier[0];
    } else if (!modifier.empty()) {
        error("print takes /x, /d or /b, not /" + printable_name(modifier));
        return;
    }
    std::int64_t value = 0;
    std::string message;
    if (!parse_expression(args, value, message)) {
        error(message);
        return;
    }
    // A lone name of data (no code there) is most often asked for its
    // byte: that is shown beside the name's value.
    std::string_view text = trim(args);
    std::string extra;
    const DebugIndex* index = names_.index();
    unsigned number = 0;
    // True only for a lone program name. Registers and numbers are excluded because their own
    // value is the answer, and a sign, blank, quote or @ means that a larger expression was typed.
    bool name = !text.empty() && (std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_') &&
                text.find_first_of("+- '@") == std::string_view::npos && !register_address(text) &&
                register_name(text, number) == Reg::none && !parse_number(text);
    if (name && index != nullptr && value >= 0 && value <= 0xFFFF) {
        const LinkedLine* line = index->line_at(static_cast<std::uint32_t>(value));
        // With a code line at the address the name is a label, and only its address is shown. For
        // data at 0200H holding 41H the line reads "512 (0200H); @BUF = 65 (41H)".
        if (line == nullptr || line->kind != DebugKind::code) {
            extra = "; @" + std::string(text) + " = " +
                    value_text(sim::bus_peek(dbg_.machine(), static_cast<std::uint16_t>(value)), format);
        }
    }
    say(value_text(value, format) + extra);
}

void CommandSession::cmd_set(Args args) {
    std::string_view text = trim(args);
    if (text.starts_with("var ")) text = trim(text.substr(4));
    // Splits at the first equals sign; what follows it is read as an expression.
    std::size_t equals = text.find('=');
    if (equals == std::string_view::npos) {
        error("set TARGET = VALUE, such as set R5 = 3 or set @BUF = 'A'");
        return;
    }
    std::string_view target = trim(text.substr(0, equals));
    std::int64_t value = 0;
    std::string message;
    if (!parse_expression(text.substr(equals + 1), value, message)) {
        error(message);
        return;
    }
    // A value set by hand is a change from outside the program: the engine
    // applies it and keeps it in its history.
    unsigned number = 0;
    Reg reg = register_name(target, number);
    bool wide = reg == Reg::pc;
    // PC takes 0 to FFFFH. The others are bytes and also take negative numbers from -128, so "set
    // A = -1" stores FFH. Nothing is changed when the value does not fit.
    if (value < (wide ? 0 : -128) || value > (wide ? 0xFFFF : 0xFF)) {
        error(std::to_string(value) + " does not fit " + printable_name(target));
        return;
    }
    auto byte = static_cast<std::uint8_t>(value & 0xFF);
    auto poke = [this, byte](std::uint16_t address) {
        // The closure takes address and byte by value, so it does not depend on this call's
        // variables when the debugger applies it.
        dbg_.modify([address, byte](sim::Machine& m) { sim::bus_poke(m, address, byte); });
    };
    switch (reg) {
    case Reg::a: poke(0); return;
    case Reg::b: poke(1); return;
    // SP, ST and PC are fields of the processor and not bytes on the bus, so they are set directly
    // while the rest go through poke.
    case Reg::sp: dbg_.modify([byte](sim::Machine& m) { m.cpu.sp = byte; }); return;
    case Reg::st: dbg_.modify([byte](sim::Machine& m) { m.cpu.st = byte; }); return;
    case Reg::pc: {
        auto pc = static_cast<std::uint16_t>(value);
        dbg_.modify([pc](sim::Machine& m) { m.cpu.pc = pc; });
        return;
    }
    case Reg::r: poke(static_cast<std::uint16_t>(number)); return;
    case Reg::p: poke(static_cast<std::uint16_t>(0x100 + number)); return;
    case Reg::none: break;
    }
    // Peripheral registers by the chip's name come last among the registers, as register_name
    // knows only the numbered forms.
    if (auto address = register_address(target)) {
        poke(*address);
        return;
    }
    // A bare program name is refused: it stands for an address, and the byte there has to be
    // written as @NAME.
    if (target.empty() || target.front() != '@') {
        error("set takes A, B, SP, ST, PC, Rn, Pn, a peripheral register's name, @ADDR or @NAME, not \"" +
              printable_name(target) + "\"");
        return;
    }
    std::uint16_t address = 0;
    std::string note;
    if (auto r = register_address(target.substr(1))) {
        address = *r;
    } else if (!names_.resolve(target.substr(1), module_here(), address, note, message)) {
        error(message);
        return;
    }
    poke(address);
}

void CommandSession::cmd_display(Args args) {
    std::string_view text = trim(args);
    if (text.empty()) {
        show_displays();
        return;
    }
    std::int64_t value = 0;
    std::string message;
    // Evaluated once before it is stored, so an expression that cannot be read is refused here and
    // does not come back at every stop.
    if (!parse_expression(text, value, message)) {
        error(message);
        return;
    }
    displays_.emplace_back(text);
    say(std::to_string(displays_.size()) + ": " + std::string(text) + " = " + value_text(value, 0));
}

void CommandSession::cmd_undisplay(Args args) {
    if (trim(args).empty()) {
        displays_.clear();
        return;
    }
    auto n = parse_number(trim(args), 0xFFFF);
    if (!n || *n == 0 || *n > displays_.size()) {
        error("no display " + printable_name(trim(args)));
        return;
    }
    // The displays are numbered by position, so those after the removed one move down: after
    // "undisplay 1" the former 2 is 1.
    displays_.erase(displays_.begin() + static_cast<std::ptrdiff_t>(*n - 1));
}

void CommandSession::cmd_list(Args args) {
    auto located = located_line(args);
    if (!located) return;
    auto [address, line] = *located;
    if (line == nullptr) {
        error("no source line is known for " + where(address));
        return;
    }
    // The index exists here, because a line was found through it. This second lookup is for the
    // arrow, which marks the selected frame's line and may lie outside the listing.
    const LinkedLine* current = names_.index()->line_at(frame_pc());
    std::uint32_t first = line->line > 5 ? line->line - 5 : 1;
    bool any = false;
    for (std::uint32_t n = first; n < first + 10; ++n) {
        auto text = names_.file_line_text(line->file, n);
        // A line that cannot be had ends the listing, as at the end of the file. If that happens
        // with the first one, nothing was shown and the error below explains it.
        if (!text) break;
        any = true;
        bool here = current != nullptr && current->file == line->file && current->line == n;
        say(std::string(here ? "=> " : "   ") + std::to_string(n) + (text->empty() ? "" : "\t" + *text));
    }
    if (!any) error("the source of " + names_.line_place(address) + " cannot be read");
}

void CommandSession::cmd_disassemble(Args args) {
    auto located = location_argument(args, dbg_.machine().cpu.pc);
    if (!located) return;
    std::uint16_t address = *located;
    // Without a location: from the label that holds the current instruction.
    if (trim(args).empty() && names_.index() != nullptr) {
        SymbolOffset s = names_.index()->symbol_at(address);
        // Goes back to the label only when it is less than 256 bytes away. A PC at F012H with an
        // offset of 12H starts at F000H; a more distant label is ignored and the listing starts at
        // the PC itself.
        if (s.symbol != nullptr && s.offset < 0x100) address = static_cast<std::uint16_t>(address - s.offset);
    }
    // Up to 32 instructions; with source lines, until the code of the lines ends.
    const sim::Machine& m = dbg_.machine();
    bool lines = !names_.line_place(address).empty();
    for (int i = 0; i < 32; ++i) {
        // The first instruction is shown in any case. When it had a source line, the first address
        // without one ends the listing, so data or unused memory after the code is not decoded.
        if (i > 0 && lines && names_.line_place(address).empty()) break;
        std::uint8_t length = 1;
        std::string text = sim::instruction_text(m, address, length);
        std::string name = names_.address_name(address);
        std::string line = std::string(address == m.cpu.pc ? "=> " : "   ") + hex4h(address);
        if (!name.empty()) line += " <" + name + ">";
        if (line.size() < 24) line.resize(24, ' ');
        say(line + " " + text);
        std::uint16_t next = static_cast<std::uint16_t>(address + std::max<std::uint8_t>(length, 1));
        // A smaller address means that the 16-bit address has wrapped past FFFFH, where the
        // listing ends.
        if (next < address) break;
        address = next;
    }
}

void CommandSession::cmd_cycles(Args args) {
    const sim::Machine& m = dbg_.machine();
    if (lower(trim(args)) == "reset") {
        // Both marks are taken at the same moment, so the two differences printed later cover the
        // same stretch of the run.
        cycle_mark_ = m.cpu.cycles;
        instruction_mark_ = m.cpu.instructions;
        say("Cycle count mark set at cycle " + std::to_string(m.cpu.cycles));
        return;
    }
    if (!trim(args).empty()) {
        error("cycles takes nothing or reset");
        return;
    }
    std::string text = std::to_string(m.cpu.cycles) + " cycles, " + std::to_string(m.cpu.instructions) +
                       " instructions since reset";
    // After going back in time the machine may stand before the mark. The differences are unsigned
    // and would wrap, so they are left out then, as they are while no mark has been set.
    if (m.cpu.cycles >= cycle_mark_ && (cycle_mark_ != 0 || instruction_mark_ != 0)) {
        text += "; " + std::to_string(m.cpu.cycles - cycle_mark_) + " cycles, " +
                std::to_string(m.cpu.instructions - instruction_mark_) + " instructions since the mark";
    }
    say(text);
}

// A check that holds prints nothing. One that fails is counted in failed_checks_ and not as an
// error, whereas a check that cannot be read is an error, and in batch use exit_code ranks that
// higher.
void CommandSession::cmd_check(Args args) {
    std::string_view text = trim(args);
    std::size_t op = text.find("==");
    bool equal = true;
    if (op == std::string_view::npos) {
        op = text.find("!=");
        // Decided together with the new search; if that finds nothing either, the test below
        // reports the usage and equal is not used.
        equal = false;
    }
    if (op == std::string_view::npos) {
        error("check EXPR == EXPR or check EXPR != EXPR");
        return;
    }
    std::string_view left = trim(text.substr(0, op)), right = trim(text.substr(op + 2));
    std::int64_t a = 0, b = 0;
    std::string message;
    if (!parse_expression(left, a, message) || !parse_expression(right, b, message)) {
        error(message);
        return;
    }
    // Covers both operators at once: equal values satisfy == and different values satisfy !=.
    if ((a == b) == equal) return;
    ++failed_checks_;
    std::string where_text = batch_ && line_number_ > 0 ? "line " + std::to_string(line_number_) + ": " : "";
    say(where_text + "check failed: " + std::string(text) + ": " + std::string(left) + " is " + value_text(a, 0) +
        ", " + std::string(right) + " is " + value_text(b, 0));
}

void CommandSession::cmd_input(Args args) {
    std::string_view text = trim(args);
    // The quotes keep blanks at the ends of the text, which trim would otherwise remove. They are
    // taken off only as a pair, so a single quote mark at one end is sent as typed.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') text = text.substr(1, text.size() - 2);
    std::string bytes, message;
    if (!decode_escapes(text, bytes, message)) {
        error("input: " + message);
        return;
    }
    // Reached only when the whole text was decoded, so a bad escape near the end does not send the
    // part before it.
    host_.feed(bytes);
}

}  // namespace tms7::dbg
