// tms7dbg's commands over the two-module program of support/two_module_debug.h
// with its debug record: the command session driven in memory, and the tool
// run on a script.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "dbg/commands.h"
#include "dbg/engine.h"
#include "debug/debug_format.h"
#include "image/image.h"
#include "support/link_support.h"
#include "support/two_module_debug.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using namespace tms7::dbg;

fs::path program_folder() { return testing::two_module_folder(); }

// A session in memory over the program; `run` feeds it lines as a script.
struct Session {
    fs::path dir = program_folder();
    Image image;
    sim::ProgramNames names;
    ConsoleHost host;
    std::unique_ptr<Debugger> dbg;
    std::unique_ptr<CommandSession> session;
    std::string out;

    Session() {
        std::string error;
        EXPECT_TRUE(read_intel_hex(testing::read_file(dir / "prog.hex"), image, error)) << error;
        names.install(testing::two_module_debug(), dir.string() + "/");
        dbg = std::make_unique<Debugger>(image, DebugConfig{}, host, &names);
        EXPECT_TRUE(dbg->ok()) << dbg->error();
        dbg->set_cycle_budget(10000000);
        session = std::make_unique<CommandSession>(*dbg, names, host, [this](std::string_view t) { out += t; });
        session->set_batch(true);
    }
    // Runs the lines; what they printed.
    std::string run(const std::string& script) {
        out.clear();
        std::size_t at = 0;
        int number = 0;
        while (at <= script.size()) {
            std::size_t end = script.find('\n', at);
            if (end == std::string::npos) end = script.size();
            if (end == at && at == script.size()) break;
            if (!session->execute(script.substr(at, end - at), ++number)) break;
            at = end + 1;
        }
        return out;
    }
    std::uint16_t pc() const { return dbg->machine().cpu.pc; }
};

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(DebuggerCommands, BreakStepIntoAndOverFinishBacktrace) {
    Session s;
    std::string out = s.run("break main.zsx:10\ncontinue\n");
    EXPECT_TRUE(has(out, "Breakpoint 1 at LOOP (main.zsx:10) at F004H")) << out;
    EXPECT_TRUE(has(out, "Breakpoint 1, LOOP (main.zsx:10) at F004H\n10\tLOOP    CALL    @ADD3\n")) << out;
    out = s.run("step\nbacktrace\n");
    EXPECT_EQ(s.pc(), 0xF100);
    EXPECT_TRUE(has(out, "ADD3 (util.zsx:6) at F100H\n6\tADD3    ADD     %3,A\n")) << out;
    EXPECT_TRUE(has(out, "#0  ADD3 (util.zsx:6) at F100H\n#1  LOOP (main.zsx:10) at F004H, called ADD3\n")) << out;
    out = s.run("finish\n");
    EXPECT_EQ(s.pc(), 0xF007);
    EXPECT_TRUE(has(out, "Run till exit from ADD3")) << out;
    // next goes over the call of the next round; step by line in the same routine.
    out = s.run("next\nnext\nnext\n");
    EXPECT_EQ(s.pc(), 0xF007) << out;
    EXPECT_TRUE(s.dbg->backtrace().empty());
    out = s.run("print A\nprint/x @COUNT\nprint/b A + 1\ninfo registers\n");
    EXPECT_TRUE(has(out, "6 (06H)\n03H\n00000111B\n")) << out;
    EXPECT_TRUE(has(out, "PC = F007H  LOOP+3 (main.zsx:11) at F007H")) << out;
    EXPECT_EQ(s.session->exit_code(), 0) << out;
}

TEST(DebuggerCommands, FileLineWithoutCodeMovesToTheNextLine) {
    Session s;
    std::string out = s.run("break util.zsx:3\ntbreak ADD3+2\ninfo breakpoints\n");
    EXPECT_TRUE(has(out, "Breakpoint 1 at ADD3 (util.zsx:6) at F100H")) << out;
    EXPECT_TRUE(has(out, "Temporary breakpoint 2 at ADD3+2 (util.zsx:7)")) << out;
    EXPECT_TRUE(has(out, "2    tbreak      y    ADD3+2")) << out;
}

TEST(DebuggerCommands, WatchReportsTheWriteAndReverseContinueGoesBackToIt) {
    Session s;
    std::string out = s.run("watch @COUNT\ncontinue\ncontinue\n");
    // COUNT is an EQU, which names no address: the watch keeps the name it was set by.
    EXPECT_TRUE(has(out, "Watchpoint 1: 2000H (COUNT)\n")) << out;
    EXPECT_TRUE(has(out, "Watchpoint 1: 2000H (COUNT) changed from 00H to 03H by the instruction at LOOP+3 (main.zsx:11) at "
                         "F007H\nStopped at LOOP+6 (main.zsx:12) at F00AH\n12\t        JMP     LOOP\n"))
        << out;
    EXPECT_TRUE(has(out, "changed from 03H to 06H")) << out;
    EXPECT_EQ(s.pc(), 0xF00A);
    // On into the next round, then back to the last write and over it.
    out = s.run("stepi 3\nreverse-continue\nprint @COUNT\nreverse-stepi\nprint @COUNT\ninfo history\n");
    EXPECT_TRUE(has(out, "changed from 03H to 06H")) << out;
    EXPECT_TRUE(has(out, "6 (06H)\nLOOP+3 (main.zsx:11) at F007H\n11\t        STA     @COUNT\n3 (03H)\n")) << out;
    EXPECT_EQ(s.pc(), 0xF007);
    EXPECT_TRUE(has(out, "Recorded from cycle 0")) << out;
    out = s.run("check @COUNT == 3\ncheck A != 6\ncheck @COUNT == 4\n");
    EXPECT_TRUE(has(out, "line 3: check failed: @COUNT == 4: @COUNT is 3 (03H), 4 is 4 (04H)")) << out;
    EXPECT_EQ(s.session->exit_code(), 1);
}

TEST(DebuggerCommands, EmptyLineRepeatsTheLastRunningCommand) {
    Session s;
    s.run("stepi\n\n\n");
    EXPECT_EQ(s.dbg->machine().cpu.instructions, 3u);
    s.run("print A\n\n");  // print is not repeated; the last stepping command is forgotten
    EXPECT_EQ(s.dbg->machine().cpu.instructions, 3u);
    s.run("stepi 2\n\n");
    EXPECT_EQ(s.dbg->machine().cpu.instructions, 7u);
}

TEST(DebuggerCommands, SetDisplayExamineListDisassemble) {
    Session s;
    std::string out = s.run("set R5 = 3\nset @COUNT = 'A'\nprint R5 + @2000H\ndisplay @COUNT\nstepi\n"
                            "x/4b @COUNT\nx/2w 0F000H\nx/2i START\nlist LOOP\ndisassemble ADD3\ninfo line ADD3+2\n"
                            "info symbol 0F005H\ncycles\n");
    EXPECT_TRUE(has(out, "68 (44H)\n")) << out;
    EXPECT_TRUE(has(out, "1: @COUNT = 65 (41H)\n")) << out;
    EXPECT_TRUE(has(out, "2000H: 41 00 00 00\n")) << out;
    EXPECT_TRUE(has(out, "F000H: 5260 0D")) << out;  // MOV %60H,B then LDSP
    EXPECT_TRUE(has(out, "   F000H <START>")) << out;
    EXPECT_TRUE(has(out, "   10\tLOOP    CALL    @ADD3\n")) << out;
    EXPECT_TRUE(has(out, "=> 8\t        LDSP\n")) << out;
    EXPECT_TRUE(has(out, "F100H <ADD3>")) << out;
    EXPECT_TRUE(has(out, "Line 7 of util.zsx is at F102H..F104H (ADD3+2)")) << out;
    EXPECT_TRUE(has(out, "LOOP+1 at F005H in module MAIN")) << out;
    EXPECT_TRUE(has(out, " cycles, 1 instructions since reset")) << out;
    EXPECT_EQ(s.session->exit_code(), 0) << out;
}

TEST(DebuggerCommands, SerialInputAndOutputStandApart) {
    Session s;
    s.session->program_output('h');
    s.session->program_output('i');
    s.session->execute("print 1");
    s.session->program_output('!');
    s.session->program_output('\n');
    EXPECT_EQ(s.out, "| hi\n1 (01H)\n| !\n");  // the program's line cut by the debugger's goes on marked
    std::string bytes, message;
    EXPECT_TRUE(decode_escapes("a\\n\\x41\\t\\\\", bytes, message));
    EXPECT_EQ(bytes, "a\nA\t\\");
    EXPECT_FALSE(decode_escapes("\\q", bytes, message));
    EXPECT_FALSE(decode_escapes("\\x", bytes, message));
}

// Lines no command takes: each gets a message naming its line, none stops
// the session, and the batch's exit code is 2.
TEST(DebuggerCommands, BadLinesGiveMessagesAndExitCodeTwo) {
    const char* const lines[] = {
        "frobnicate", "re", "break nowhere", "break main.zsx:999", "x/0b 0", "x/3q 0", "x/99999999b 0",
        "print", "print 'A", "print @", "print/z 1", "p @@", "set", "set PC = 70000", "set Q = 1", "set R5 = 300",
        "watch", "watch @", "watch @5..1", "rwatch @NOWHERE", "list 0", "info", "info frob", "info symbol",
        "interrupt 9", "interrupt", "delete 77", "enable", "disable x", "check 1 ==", "check 1", "input \\x",
        "continue 0", "step -1", "stepi nothing", "until nowhere", "advance", "finish now", "undisplay 4",
        "cycles now", "help frob", "\x01\xff\xfe", "x/i *99999", "print 1 +", "print 'ab'",
    };
    for (const char* text : lines) {
        SCOPED_TRACE(text);
        Session s;
        std::string out = s.run(std::string("print 1\n") + text + "\n");
        EXPECT_TRUE(has(out, "line 2: error: ")) << out;
        EXPECT_EQ(s.session->exit_code(), 2);
    }
}

TEST(DebuggerCommands, HelpNamesEveryCommand) {
    Session s;
    std::string out = s.run("help\nhelp rsi\nh x\n");
    for (const std::string& name : command_names()) EXPECT_TRUE(has(out, "  " + name)) << name;
    EXPECT_TRUE(has(out, "reverse-stepi [N]  (also rsi)\nGoes back N instructions.\n")) << out;
    EXPECT_TRUE(has(out, "x/N[b|w|i] WHERE\n")) << out;
}

// frame selects a routine of the backtrace: list, info line, info
// registers and PC/SP in expressions then show that routine's place; the
// backtrace shows the return address each call pushed.
TEST(DebuggerCommands, FramesOfTheBacktrace) {
    Session s;
    std::string out = s.run("break ADD3\ncontinue\nbacktrace\nframe 1\ninfo registers\nprint PC\nprint SP\nlist\n"
                            "info line\n");
    EXPECT_TRUE(has(out, "#0  ADD3 (util.zsx:6) at F100H\n#1  LOOP (main.zsx:10) at F004H, called ADD3\n"
                         "    stack R97-R98: F0 07 (return to F007H)\n"))
        << out;
    EXPECT_TRUE(has(out, "#1  LOOP (main.zsx:10) at F004H, called ADD3\n    stack R97-R98: F0 07 (return to F007H)\n"
                         "10\tLOOP    CALL    @ADD3\n"))
        << out;
    EXPECT_TRUE(has(out, "SP = 60H\n")) << out;
    EXPECT_TRUE(has(out, "PC = F007H  LOOP+3 (main.zsx:11) at F007H\n61447 (F007H)\n96 (60H)\n")) << out;
    EXPECT_TRUE(has(out, "=> 10\tLOOP    CALL    @ADD3\n")) << out;
    EXPECT_TRUE(has(out, "Line 10 of main.zsx is at F004H..F006H (LOOP)")) << out;
    // down and up stop at the ends; a frame beyond them is an error; a stop selects frame 0 again.
    out = s.run("down\ndown\nup 9\nframe 0\n");
    EXPECT_TRUE(has(out, "#0  ADD3 (util.zsx:6) at F100H\n6\tADD3    ADD     %3,A\n#0  ADD3")) << out;
    EXPECT_TRUE(has(out, "#1  LOOP (main.zsx:10)")) << out;
    out = s.run("up\nstepi\nprint PC\nframe 2\n");
    EXPECT_TRUE(has(out, "61698 (F102H)\n")) << out;
    EXPECT_TRUE(has(out, "line 4: error: no frame 2 (the outermost is 1)")) << out;
}

// The chip's names of its peripheral registers stand for them wherever a
// register does; info peripherals lists them with their values.
TEST(DebuggerCommands, PeripheralRegistersByTheChipsNames) {
    Session s;
    std::string out = s.run("set IOCNT0 = 5\nprint/x IOCNT0\nprint @iocnt0 + 1\nx/2b IOCNT0\nset @T1DATA = 9\n"
                            "print P2\nwatch T1DATA\nwatch R20\ninfo breakpoints\ninfo peripherals\n");
    // T1DATA takes the reload value and reads the decrementer, which a stopped timer keeps at 0.
    EXPECT_TRUE(has(out, "05H\n6 (06H)\n0100H: 05 00\n0 (00H)\n")) << out;
    EXPECT_TRUE(has(out, "Watchpoint 1: 0102H (P2 T1DATA)\nWatchpoint 2: 0014H (R20)\n")) << out;
    EXPECT_TRUE(has(out, "1    watch       y    0102H (P2 T1DATA)")) << out;
    EXPECT_TRUE(has(out, "Peripheral registers of the TMS7000:\nP0   0100H  IOCNT0              05H  interrupt enables")) << out;
    EXPECT_TRUE(has(out, "P2   0102H  T1DATA              00H")) << out;
    EXPECT_TRUE(has(out, "Interrupts disabled (ST I clear): INT1 on, INT2 on, INT3 off\n")) << out;
    EXPECT_TRUE(has(out, "Timer 1: stopped, value 0, reload 9, prescaler 0\n")) << out;
    EXPECT_EQ(s.session->exit_code(), 0) << out;
    // A name of another part of the family is no register of this one.
    out = s.run("print SCTL1\n");
    EXPECT_TRUE(has(out, "error: ")) << out;
}

// print of a lone name of data shows the byte there beside its value; a
// name of code, or a sum, only the value.
TEST(DebuggerCommands, PrintOfADataNameShowsItsByte) {
    Session s;
    std::string out = s.run("set @COUNT = 7\nprint COUNT\nprint/x COUNT\nprint COUNT+0\nprint LOOP\n");
    EXPECT_EQ(out, "8192 (2000H); @COUNT = 7 (07H)\n2000H; @COUNT = 07H\n8192 (2000H)\n61444 (F004H)\n");
}

// A carriage return, a line feed and CR LF each end a line of the program's output.
TEST(DebuggerCommands, ProgramLinesEndAtCrLfOrBoth) {
    Session s;
    for (char c : std::string("a\r\nb\rc\n\x01")) s.session->program_output(static_cast<std::uint8_t>(c));
    s.session->end_program_line();
    EXPECT_EQ(s.out, "| a\n| b\n| c\n| \\x01\n");
    // A line the debugger's words cut short ends there: its CR LF adds no empty line.
    s.out.clear();
    for (char c : std::string("12")) s.session->program_output(static_cast<std::uint8_t>(c));
    s.session->execute("print 1");
    for (char c : std::string("\r\n34\r")) s.session->program_output(static_cast<std::uint8_t>(c));
    EXPECT_EQ(s.out, "| 12\n1 (01H)\n| 34\n");
}

testing::ToolRun dbg(const fs::path& dir, const std::string& arguments) {
    return testing::run_tool(TMS7_DBG_PATH, dir, arguments);
}

TEST(DebuggerTool, RunsAScriptInBatch) {
    fs::path dir = program_folder();
    testing::write_file(dir / "ok.cmd",
                        "break util.zsx:7\ncontinue\nbt\nfinish\ncheck @COUNT == 0\nnext\ncheck @COUNT == 3\n");
    testing::ToolRun run = dbg(dir, "--batch -x ok.cmd prog.hex");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Stopped at reset: START (main.zsx:7) at F000H\n7\tSTART   MOV     %60H,B\n")) << run.out;
    EXPECT_TRUE(has(run.out, "Breakpoint 1, ADD3+2 (util.zsx:7) at F102H\n")) << run.out;
    EXPECT_EQ(run.err, "");

    testing::write_file(dir / "fail.cmd", "stepi 3\ncheck A == 5\n");
    run = dbg(dir, "--batch -x fail.cmd prog.hex");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    EXPECT_TRUE(has(run.out, "line 2: check failed: A == 5: A is 0 (00H), 5 is 5 (05H)")) << run.out;

    testing::write_file(dir / "bad.cmd", "stepi\nfly away\ncheck A == 7\nquit\nprint 1\n");
    run = dbg(dir, "--batch -x bad.cmd prog.hex");
    EXPECT_EQ(run.exit_code, 2) << run.out;
    EXPECT_TRUE(has(run.out, "line 2: error: unknown command \"fly\"")) << run.out;
    EXPECT_TRUE(has(run.out, "line 3: check failed")) << run.out;  // the script goes on after an error
    EXPECT_FALSE(has(run.out, "1 (01H)")) << run.out;             // but not past quit

    // Commands from standard input; its end ends the session.
    run = dbg(dir, "prog.hex < fail.cmd");
    EXPECT_EQ(run.exit_code, 1) << run.out;
    run = dbg(dir, "prog.hex < /dev/null");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
}

// A macro whose expansion has several instructions and a CALL, built by the
// real assembler and linker with their debug information: next takes the
// macro call as one statement both ways, step goes into it line by line and
// on into the routine, and the backtrace names the CALL's line.
TEST(DebuggerTool, NextTakesAMacroCallAsOneStatementAndStepGoesIntoIt) {
    fs::path dir = testing::test_directory();
    testing::write_file(dir / "mac.zsx",
                        "        NAME    MAC\n"       // 1
                        "        MACRO   #TWICE\n"    // 2
                        "        INC     R20\n"       // 3
                        "        CALL    @BUMP\n"     // 4
                        "        INC     R20\n"       // 5
                        "        ENDMAC\n"            // 6
                        "        ORG     0F000H\n"    // 7
                        "START   MOV     %60H,B\n"    // 8
                        "        LDSP\n"              // 9
                        "        CLR     R20\n"       // 10
                        "LOOP    #TWICE\n"            // 11
                        "        MOV     R20,A\n"     // 12
                        "        JMP     LOOP\n"      // 13
                        "BUMP    INC     R21\n"       // 14
                        "        RETS\n"              // 15
                        "        ORG     0FFFEH\n"
                        "        DATA    START\n"
                        "        END     START\n");
    ASSERT_EQ(testing::run_tool(TMS7_ASM_PATH, dir, "--quiet --no-prompt --debug-info mac.zsx,mac,mac,X").exit_code, 0);
    ASSERT_EQ(testing::run_tool(TMS7_LINK_PATH, dir, "--debug-info -o mac.hex mac.r12").exit_code, 0);
    testing::write_file(dir / "s.cmd",
                        "break LOOP\ncontinue\nnext\ncheck R20 == 2\ncheck R21 == 1\ncheck PC == LOOP+7\n"
                        "reverse-next\ncheck PC == LOOP\ncheck R20 == 0\nreverse-next\ncheck PC == START+3\n"
                        "next\ncheck PC == LOOP\nnext\ncheck PC == LOOP+7\ncontinue\n"
                        "step\ncheck PC == LOOP+2\nstep\ncheck PC == BUMP\nbacktrace\nstep\nstep\ncheck PC == LOOP+5\n");
    testing::ToolRun run = dbg(dir, "--batch -x s.cmd mac.hex");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "LOOP+7 (mac.zsx:12) at F00CH\n12\t        MOV     R20,A\n")) << run.out;
    // A stop inside the expansion names the calling line and the macro's body line, and shows both.
    EXPECT_TRUE(has(run.out, "LOOP+2 (mac.zsx:11 in #TWICE (mac.zsx:4)) at F007H\n11\tLOOP    #TWICE\n"
                             "mac.zsx:4\t        CALL    @BUMP\n"))
        << run.out;
    EXPECT_TRUE(has(run.out, "#1  LOOP+2 (mac.zsx:11 in #TWICE (mac.zsx:4)) at F007H, called BUMP\n")) << run.out;
}

// The example firmware as its Makefile builds it, stopped in its timer
// interrupt: the backtrace goes through the interrupt (with the ST it saved)
// and the call made inside the #PRINT expansion; the interrupted frame's ST
// is the saved one, and the serial output comes marked as it is sent.
TEST(DebuggerTool, BacktraceThroughTheFirmwaresTimerInterrupt) {
    fs::path dir = testing::test_directory();
    fs::path firmware = fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware";
    fs::copy(firmware / "src", dir / "src", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::copy(firmware / "include", dir / "include", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    for (const char* name : {"main", "lib"}) {
        ASSERT_EQ(testing::run_tool(TMS7_ASM_PATH, dir,
                                    std::string("--quiet --no-prompt --include-dir=include --debug-info src/") + name +
                                        ".zsx," + name + "," + name + ",X")
                      .exit_code,
                  0);
    }
    ASSERT_EQ(testing::run_tool(TMS7_LINK_PATH, dir,
                                "--place=CODE,TABLES=0xF000-0xFFF7 --place=STK=0x0040-0x007F --debug-info "
                                "-o firmware.hex main.r12 lib.r12")
                  .exit_code,
              0);
    testing::write_file(dir / "s.cmd", "break TIMER\ncontinue\nbacktrace\nprint ST\nframe 1\nprint ST\n"
                                       "info peripherals\nbreak main.zsx:20\n");
    testing::ToolRun run = dbg(dir, "--batch -x s.cmd --acia=0x1F0 firmware.hex");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "| TMS7000 ex")) << run.out;
    EXPECT_TRUE(has(run.out, "Breakpoint 1, TIMER (main.zsx:30)")) << run.out;
    EXPECT_TRUE(has(run.out, ", interrupted by TIMER\n    stack R")) << run.out;
    EXPECT_TRUE(has(run.out, "(ST 10H, return to F")) << run.out;
    EXPECT_TRUE(has(run.out, "(main.zsx:20 in #PRINT (macros.zsx:")) << run.out;
    EXPECT_TRUE(has(run.out, "0 (00H)\n#1  ")) << run.out;   // the handler runs with ST 0
    EXPECT_TRUE(has(run.out, "\n16 (10H)\n")) << run.out;    // what it interrupted had I set
    EXPECT_TRUE(has(run.out, "INT2 on")) << run.out;
    EXPECT_TRUE(has(run.out, "Timer 1: running, value ")) << run.out;
    EXPECT_TRUE(has(run.out, "Breakpoint 2 at RESET+21 (main.zsx:20 in #PRINT (macros.zsx:18)) at ")) << run.out;

    // A run that ends for its cycle budget (or Ctrl-C) just as the interrupt
    // is taken keeps the interrupt's frame.
    testing::write_file(dir / "c.cmd", "break TIMER\ncontinue\ncycles\n");
    run = dbg(dir, "--batch -x c.cmd --acia=0x1F0 firmware.hex");
    std::size_t end = run.out.find(" cycles, ");
    ASSERT_NE(end, std::string::npos) << run.out;
    std::size_t start = run.out.rfind('\n', end) + 1;
    testing::write_file(dir / "b.cmd", "continue\nbacktrace\n");
    run = dbg(dir, "--batch -x b.cmd --acia=0x1F0 --cycles=" + run.out.substr(start, end - start) + " firmware.hex");
    EXPECT_TRUE(has(run.out, "Stopped after the cycle budget, TIMER (main.zsx:30)")) << run.out;
    EXPECT_TRUE(has(run.out, ", interrupted by TIMER\n")) << run.out;
}

TEST(DebuggerTool, BadCommandLinesAndFiles) {
    fs::path dir = program_folder();
    struct Case {
        std::string args;
        std::string err;
    };
    const Case cases[] = {
        {"", "no image"},
        {"--frob prog.hex", "--frob"},
        {"-x missing.cmd prog.hex", "cannot read the script"},
        {"--input=missing.txt prog.hex", "cannot read the input"},
        {"missing.hex", "missing.hex"},
        {"--cycles=0 prog.hex", "--cycles"},
        {"- ", "standard input"},
        {"--chip=TMS9999 prog.hex", "TMS9999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        testing::ToolRun run = dbg(dir, c.args + " < /dev/null");
        EXPECT_EQ(run.exit_code, 2) << run.out;
        EXPECT_TRUE(has(run.err, c.err)) << run.err;
    }
    testing::ToolRun help = dbg(dir, "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_TRUE(has(help.out, "usage: tms7dbg")) << help.out;
}

}  // namespace
}  // namespace tms7
