// tms7sim in the program's names: addresses given as names and source
// lines, a trace and a summary that name them, expectations by name, and
// the debug information's faults (damaged, stale, missing names), over the
// two-module program of support/two_module_debug.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "debug/debug_format.h"
#include "sim/options.h"
#include "support/link_support.h"
#include "support/two_module_debug.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;
using tms7::testing::ToolRun;

using testing::two_module_debug;

fs::path program_folder() { return testing::two_module_folder(); }

ToolRun sim(const fs::path& dir, const std::string& arguments) {
    return testing::run_tool(TMS7_SIM_PATH, dir, arguments);
}

struct RunCase {
    std::string args;
    int exit_code;
    std::string err;  // standard error, whole
};

void check_runs(const fs::path& dir, const std::vector<RunCase>& cases) {
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.args);
        ToolRun run = sim(dir, c.args + " prog.hex");
        EXPECT_EQ(run.exit_code, c.exit_code);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

// Names and lines stand for addresses in --call, --until, --set and
// --expect; a name local to two modules is found in the called routine's
// module; a failed expectation by name says so by name.
TEST(SimNames, AddressesByNameAndLine) {
    fs::path dir = program_folder();
    check_runs(dir, {
        {"--call=ADD3 --set=A=4 --expect=A=7,@COUNT=7", 0,
         "tms7sim: 25 cycles, 3 instructions, stopped: routine at F100H (ADD3, util.zsx:6) returned\n"},
        {"--call=UTIL.ADD3 --set=A=1 --expect=@MAIN.COUNT+1=4,@COUNT-1=0", 0,
         "tms7sim: 25 cycles, 3 instructions, stopped: routine at F100H (ADD3, util.zsx:6) returned\n"},
        {"--until=main.zsx:11 --expect=A=3", 0,
         "tms7sim: 56 cycles, 7 instructions, stopped: reached F007H (LOOP+3, main.zsx:11)\n"},
        {"--until=UTIL.zsx:5", 0,
         "tms7sim: note: --until: util.zsx:5 has no code; taking the next line with code, util.zsx:6 at F100H\n"
         "tms7sim: 31 cycles, 4 instructions, stopped: reached F100H (ADD3, util.zsx:6)\n"},
        {"--until=util.zsx:9 --cycles=50", 0,  // a data line: the breakpoint goes to the next instruction
         "tms7sim: note: --until: util.zsx:9 has no code; taking the next line with code, util.zsx:10 at F108H\n"
         "tms7sim: 56 cycles, 7 instructions, stopped: cycle limit reached at F007H (LOOP+3, main.zsx:11)\n"},
        {"--until=LOOP-1 --until=0xF005 --cycles=1000", 0,
         "tms7sim: 12 cycles, 2 instructions, stopped: reached F003H (START+3, main.zsx:9)\n"},
        {"--set=@BUFFER=0x55,@BUFFER+1=-1 --until=LOOP --expect=@BUFFER=0x55,@MAIN.BUFFER+1=0xFF,@0x2003=0xFF", 0,
         "tms7sim: 17 cycles, 3 instructions, stopped: reached F004H (LOOP, main.zsx:10)\n"},
        {"--call=ADD3 --expect=@COUNT-1=7,A=1", 1,
         "tms7sim: COUNT-1: expected 07, found 00\n"
         "tms7sim: expected A=0x01, got 0x03\n"
         "tms7sim: 25 cycles, 3 instructions, stopped: routine at F100H (ADD3, util.zsx:6) returned\n"},
        {"--cycles=50", 0,
         "tms7sim: 56 cycles, 7 instructions, stopped: cycle limit reached at F007H (LOOP+3, main.zsx:11)\n"},
        {"--call=START --cycles=20", 1,
         "tms7sim: 31 cycles, 4 instructions, stopped: the routine did not return within 20 cycles at F100H "
         "(ADD3, util.zsx:6)\n"},
    });
}

// Names that are not defined, or defined by two modules, lines without
// code after them, and names without names to look them up in: errors that
// say which, exit code 2 and no run.
TEST(SimNames, NamesThatDoNotResolveAreErrors) {
    fs::path dir = program_folder();
    check_runs(dir, {
        {"--call=NOPE", 2, "tms7sim: error: --call: NOPE is not defined\n"},
        {"--until=LOOP --expect=@COUNT=0", 2,
         "tms7sim: error: --expect: the name COUNT is ambiguous: MAIN.COUNT, UTIL.COUNT (write MODULE.NAME)\n"},
        {"--set=@MAIN.NOPE=1 --cycles=1", 2, "tms7sim: error: --set: NOPE is not defined in module MAIN\n"},
        {"--call=OTHER.ADD3", 2, "tms7sim: error: --call: no module OTHER in the debug information\n"},
        {"--until=nosuch.zsx:3", 2, "tms7sim: error: --until: no source file nosuch.zsx in the debug information\n"},
        {"--until=main.zsx:99", 2, "tms7sim: error: --until: no code at or after line 99 of main.zsx\n"},
        // After line 13 only the vector: data, no code.
        {"--until=main.zsx:13 --cycles=1000", 2, "tms7sim: error: --until: no code at or after line 13 of main.zsx\n"},
        {"--call=START+0x1000", 2, "tms7sim: error: --call: START+0x1000 lies outside the address space (0 to FFFFH)\n"},
        {"--call=START-0xF001", 2, "tms7sim: error: --call: START-0xF001 lies outside the address space (0 to FFFFH)\n"},
        {"--call=ADD3 --no-debug-info", 2,
         "tms7sim: error: --call: ADD3: names need debug information or symbols (--debug-info=FILE, --symbols=FILE)\n"},
        {"--until=main.zsx:11 --no-debug-info --symbols=prog.map", 2,
         "tms7sim: error: --until: main.zsx:11: a source line needs debug information (a .dbg file)\n"},
        {"--trace-source --cycles=5 --no-debug-info", 2,
         "tms7sim: error: --trace-source needs debug information with source lines (--debug-info=FILE)\n"},
        {"--debug-info=- --acia=0x1F0 --cycles=5", 2,
         "tms7sim: error: standard input can feed only one of the images, --debug-info, --symbols and the serial "
         "port\n"},
    });
}

// The trace names each address in a column of its own and, with
// --trace-source, ends each line with the source line; without names it is
// the trace of a program without debug information, byte for byte.
TEST(SimNames, TraceNamesAddressesAndSourceLines) {
    fs::path dir = program_folder();
    ToolRun traced = sim(dir, "--cycles=32 --trace=- --trace-source prog.hex");
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    EXPECT_EQ(traced.out,
              "         0  F000  START       52 60        MOV %60H,B               A=00 B=60 SP=01 ST=----  "
              "main.zsx:7  START   MOV     %60H,B\n"
              "         7  F002  START+2     0D           LDSP                     A=00 B=60 SP=60 ST=----  "
              "main.zsx:8          LDSP\n"
              "        12  F003  START+3     B5           CLR A                    A=00 B=60 SP=60 ST=--Z-  "
              "main.zsx:9          CLR     A\n"
              "        17  F004  LOOP        8E F1 00     CALL @0F100H             A=00 B=60 SP=62 ST=--Z-  "
              "main.zsx:10  LOOP    CALL    @ADD3\n"
              "        31  F100  ADD3        28 03        ADD %03H,A               A=03 B=60 SP=62 ST=----  "
              "util.zsx:6  ADD3    ADD     %3,A\n");

    ToolRun named = sim(dir, "--cycles=30 --trace=- prog.hex");
    EXPECT_NE(named.out.find("  F004  LOOP        8E F1 00     CALL @0F100H             A=00 B=60 SP=62 ST=--Z-\n"),
              std::string::npos)
        << named.out;
    ToolRun plain = sim(dir, "--cycles=30 --trace=- --no-debug-info prog.hex");
    fs::remove(dir / "prog.dbg");
    ToolRun without = sim(dir, "--cycles=30 --trace=- prog.hex");
    EXPECT_EQ(plain.out, without.out);
    EXPECT_EQ(plain.err, without.err);
    EXPECT_NE(without.out.find("  F004  8E F1 00     CALL @0F100H             A=00 B=60 SP=62 ST=--Z-\n"),
              std::string::npos)
        << without.out;
    EXPECT_EQ(without.err, "tms7sim: 31 cycles, 4 instructions, stopped: cycle limit reached\n");
}

// Source files are read by the path the .dbg gives, else beside the .dbg;
// a file that cannot be read leaves the text out, not the place.
TEST(SimNames, SourceTextIsFoundBesideTheDebugFile) {
    fs::path dir = program_folder();
    fs::create_directories(dir / "sub");
    fs::remove(dir / "util.zsx");
    ToolRun run = sim(dir / "sub", "--call=START --cycles=40 --trace=- --trace-source ../prog.hex");
    EXPECT_EQ(run.exit_code, 1) << run.err;
    EXPECT_NE(run.out.find("ST=----  main.zsx:7  START   MOV     %60H,B\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ST=----  util.zsx:6\n"), std::string::npos) << run.out;
}

// A damaged .dbg named by --debug-info is an error that names it; the one
// found beside the image is a warning and the run goes on without names;
// one whose lines lie where the image has no bytes is not used.
TEST(SimNames, DebugFilesThatDoNotFit) {
    fs::path dir = program_folder();
    std::string good = testing::read_file(dir / "prog.dbg");
    std::string truncated = good.substr(0, good.find("line\t"));
    std::string version_2 = good;
    version_2.replace(good.find("\t1\n"), 3, "\t2\n");
    LinkedDebug moved = two_module_debug();
    moved.lines[8].address = 0xE102;  // UTIL's STA, as another link would place it
    moved.lines[8].last = 0xE104;
    std::string error;
    ASSERT_TRUE(save_linked_debug((dir / "moved.dbg").string(), moved, error)) << error;
    testing::write_file(dir / "short.dbg", truncated);
    testing::write_file(dir / "v2.dbg", version_2);
    std::size_t last_line = static_cast<std::size_t>(std::count(truncated.begin(), truncated.end(), '\n'));
    const std::string summary = "tms7sim: 31 cycles, 4 instructions, stopped: cycle limit reached\n";
    const std::string stale =
        "tms7sim: warning: moved.dbg does not belong to the image: its line at E102H-E104H has no bytes there; "
        "running without its names (link again with --debug-info)\n";
    check_runs(dir, {
        {"--debug-info=short.dbg --cycles=30", 2,
         "tms7sim: error: short.dbg:" + std::to_string(last_line) +
             ": the file ends without its end line (truncated?)\n"},
        {"--debug-info=v2.dbg --cycles=30", 2,
         "tms7sim: error: v2.dbg:1: version 2 of tms7-debug-linked; this program reads version 1\n"},
        {"--debug-info=none.dbg --cycles=30", 2, "tms7sim: error: cannot read none.dbg: No such file or directory\n"},
        {"--debug-info=moved.dbg --cycles=30", 0, stale + summary},
        {"--debug-info=moved.dbg --call=ADD3", 2,
         stale + "tms7sim: error: --call: ADD3: names need debug information or symbols (--debug-info=FILE, "
                 "--symbols=FILE)\n"},
    });
    fs::copy_file(dir / "short.dbg", dir / "prog.dbg", fs::copy_options::overwrite_existing);
    check_runs(dir, {
        {"--cycles=30", 0,
         "tms7sim: warning: prog.dbg:" + std::to_string(last_line) +
             ": the file ends without its end line (truncated?); running without its names (--no-debug-info "
             "does not look for it)\n" + summary},
        {"--cycles=30 --no-debug-info", 0, summary},
    });
}

// A linker map or NAME EQU value lines give names without lines; beside a
// .dbg they add the names it lacks, and the names it has stay its own.
TEST(SimNames, SymbolsFromAMapOrEquLines) {
    fs::path dir = program_folder();
    testing::write_file(dir / "names.equ", "BUF     EQU     2002H\nADD3    EQU     0F100H\nR5 EQU 5\n");
    check_runs(dir, {
        {"--no-debug-info --symbols=prog.map --call=ADD3 --set=A=4 --expect=A=7", 0,
         "tms7sim: 25 cycles, 3 instructions, stopped: routine at F100H (ADD3) returned\n"},
        {"--no-debug-info --symbols=prog.map --until=START+4", 0,
         "tms7sim: 17 cycles, 3 instructions, stopped: reached F004H (START+4)\n"},
        {"--symbols=names.equ --call=ADD3 --set=@BUF=9 --expect=@BUF=9,@BUF-1=3", 0,
         "tms7sim: warning: names.equ: line 3: R5 is not a name this assembler takes; skipped\n"
         "tms7sim: 25 cycles, 3 instructions, stopped: routine at F100H (ADD3, util.zsx:6) returned\n"},
        {"--symbols=missing.map --cycles=1", 2, "tms7sim: error: cannot read missing.map: No such file or directory\n"},
    });
}

// The option parser keeps names as typed; numbers are numbers at once, as
// before, with the same errors.
TEST(SimNames, OptionsKeepNamesForLater) {
    sim::SimOptions options;
    std::string error;
    ASSERT_TRUE(sim::parse_sim_options({"--call=0xF000", "--call=ADD3", "--until=main.zsx:12", "--until=LOOP+2",
                                        "--until=0F010H", "--expect=@COUNT+1=2,@0x2000=1", "--symbols=p.map", "p.hex"},
                                       options, error))
        << error;
    EXPECT_FALSE(options.call);
    EXPECT_EQ(options.call_name, "ADD3");
    EXPECT_EQ(options.until, std::vector<std::uint16_t>{0xF010});
    EXPECT_EQ(options.until_names, (std::vector<std::string>{"main.zsx:12", "LOOP+2"}));
    ASSERT_EQ(options.expects.size(), 2u);
    EXPECT_EQ(options.expects[0].address_name, "COUNT+1");
    EXPECT_EQ(sim::assignment_name(options.expects[0]), "@COUNT+1");
    EXPECT_EQ(sim::assignment_name(options.expects[1]), "@0x2000");
    EXPECT_EQ(options.symbols_path, "p.map");
    ASSERT_TRUE(sim::parse_sim_options({"--call=ADD3", "--call=0xF000", "p.hex"}, options, error));
    EXPECT_EQ(options.call, 0xF000);
    EXPECT_TRUE(options.call_name.empty());
    EXPECT_FALSE(sim::parse_sim_options({"--until=0x10000", "p.hex"}, options, error));
    EXPECT_EQ(error, "--until needs an address up to 0xFFFF, not \"0x10000\"");
}

}  // namespace
}  // namespace tms7
