// Line coverage and profiles of simulated runs: counts per line with macro
// expansions counted at their calls and definitions, the lcov tracefile and
// its merging (checked with genhtml and lcov when they are installed), and
// cycles and calls per routine against a hand count, through the shadow
// stack's resynchronisation when a program moves its stack itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "debug/debug_format.h"
#include "debug/debug_index.h"
#include "image/image.h"
#include "sim/coverage.h"
#include "sim/profile.h"
#include "common/printable.h"
#include "sim/session.h"
#include "support/link_support.h"
#include "support/linked_line.h"

namespace tms7::sim {
namespace {

using tms7::testing::link_sources;
using tms7::testing::messages_of;
using tms7::testing::read_file;
using tms7::testing::run_tool;
using tms7::testing::write_file;

// MAIN calls SUB twice and SUB calls LEAF; SUB's first line is a call of
// #BUMP2, which calls #BUMP twice. Line numbers on the right.
const char* const PROGRAM =
    "* MAIN calls SUB twice, SUB calls LEAF.\n"  // 1
    "        NAME    PROF\n"                     // 2
    "        MACRO   #BUMP\n"                    // 3
    "        INC     \\0\n"                      // 4
    "        ENDMAC\n"                           // 5
    "        MACRO   #BUMP2\n"                   // 6
    "        #BUMP   \\0\n"                      // 7
    "        #BUMP   \\0\n"                      // 8
    "        ENDMAC\n"                           // 9
    "        ORG     0F000H\n"                   // 10
    "MAIN    CALL    @SUB\n"                     // 11  F000
    "        CALL    @SUB\n"                     // 12  F003
    "        RETS\n"                             // 13  F006
    "        NOP\n"                              // 14  F007, never run
    "SUB     #BUMP2  R3\n"                       // 15  F008, F00A
    "        CALL    @LEAF\n"                    // 16  F00C
    "        RETS\n"                             // 17  F00F
    "LEAF    INC     R4\n"                       // 18  F010
    "        RETS\n"                             // 19  F012
    "DIGITS  TEXT    '0123'\n"                   // 20  F013, data
    "        DATA    MAIN\n"                     // 21  F017, data
    "        END\n";

// `at` is the source line. `call` is the position, counted from 1, of the macro call in `calls`
// that produced the code; 0 means that the line was written directly in the source.
LinkedLine code_line(std::uint16_t first, std::uint16_t last, std::uint32_t at, std::uint32_t call = 0,
                     DebugKind kind = DebugKind::code) {
    return linked_line(first, last, 0, 0, at, call, kind);
}

LinkedSymbol label(const char* name, std::uint32_t value, std::uint32_t at) {
    return {name, DebugSymbolKind::label, DebugScope::local, 0, LINKED_ABSOLUTE, value, 0, at, 1};
}

// What tms7link records for PROGRAM, the source at `path`, read back from
// its file form as the simulator loads it.
std::unique_ptr<ProgramNames> program_debug(const std::string& path) {
    // The addresses and lines are written out by hand and must match the columns beside PROGRAM. A
    // change to that source that moves code or lines has to be repeated here.
    LinkedDebug d;
    d.modules = {{"PROF", "prof.r12", 0, true, true}};
    d.files = {{"PROF.zsx", path}};
    d.calls = {{0, 0, 15, 9, "#BUMP2", 0, 6}, {1, 0, 7, 9, "#BUMP", 0, 3}, {1, 0, 8, 9, "#BUMP", 0, 3}};
    d.lines = {code_line(0xF000, 0xF002, 11), code_line(0xF003, 0xF005, 12), code_line(0xF006, 0xF006, 13),
               code_line(0xF007, 0xF007, 14), code_line(0xF008, 0xF009, 4, 2), code_line(0xF00A, 0xF00B, 4, 3),
               code_line(0xF00C, 0xF00E, 16), code_line(0xF00F, 0xF00F, 17), code_line(0xF010, 0xF011, 18),
               code_line(0xF012, 0xF012, 19), code_line(0xF013, 0xF016, 20, 0, DebugKind::data),
               code_line(0xF017, 0xF018, 21, 0, DebugKind::data)};
    d.symbols = {label("MAIN", 0xF000, 11), label("SUB", 0xF008, 15), label("LEAF", 0xF010, 18)};
    LinkedDebug loaded;
    std::string error;
    // Going through the text form means that these tests also depend on the writer and the parser
    // agreeing. `loaded`, not `d`, is what the simulator gets.
    EXPECT_TRUE(parse_linked_debug(linked_debug_text(d), "prof.dbg", loaded, error)) << error;
    auto names = std::make_unique<ProgramNames>();
    names->install(std::move(loaded));
    return names;
}

Image linked_image(const std::string& source) {
    LinkResult link = link_sources({source}, {"-o", "prof.hex"});
    // Not even a warning is accepted, so a slip in a test's source shows up here and not as an odd
    // count later.
    EXPECT_TRUE(link.diagnostics.messages.empty()) << messages_of(link);
    Image image;
    std::string error;
    EXPECT_TRUE(read_intel_hex(link.image, image, error)) << error;
    return image;
}

struct Outputs {
    SimulationResult result;
    std::string coverage, profile, folded;
};

// Calls the routine at `call` with the outputs in `dir`.
Outputs record_run(const Image& image, const ProgramNames* debug, const std::filesystem::path& dir,
                 std::uint16_t call = 0xF000, bool append = false) {
    SimOptions options;
    options.call = call;
    // Coverage is requested only when there is debug information, since the simulator refuses it
    // otherwise. An empty name leaves it off.
    options.record.coverage = debug != nullptr ? (dir / "cov.info").string() : "";
    options.record.coverage_append = append;
    options.record.profile = (dir / "profile.txt").string();
    options.record.profile_folded = (dir / "profile.folded").string();
    MemoryHost host;
    Outputs got;
    got.result = simulate(options, image, host, nullptr, debug);
    // This is the file as it stands after the run. The names are fixed, so after an appending run
    // in the same directory it holds the sum with the earlier runs, not the counts of this run
    // alone.
    got.coverage = read_file(dir / "cov.info");
    got.profile = read_file(dir / "profile.txt");
    got.folded = read_file(dir / "profile.folded");
    return got;
}

std::string diagnostics_text(const SimulationResult& result) {
    std::string text;
    for (const Diagnostic& d : result.diagnostics.messages) text += d.text + "\n";
    return text;
}

// Per line: one count per instruction started there; each instruction of
// #BUMP2's expansion counts for the body line 4, the calls on lines 7 and 8
// in the definition, and the call on line 15; NOP never ran. The data lines
// 20 and 21 are no lines of code: not listed at all.
const char* const EXPECTED_TRACEFILE =
    "TN:\nSF:prof.zsx\n"
    "DA:4,4\nDA:7,2\nDA:8,2\nDA:11,1\nDA:12,1\nDA:13,1\nDA:14,0\nDA:15,4\nDA:16,2\nDA:17,2\nDA:18,2\nDA:19,2\n"
    "LF:12\nLH:11\nend_of_record\n";

TEST(SimCoverage, LinesCountInstructionsStartedWithMacroCallsAndDefinitions) {
    auto dir = tms7::testing::test_directory();
    auto debug = program_debug("prof.zsx");
    Outputs got = record_run(linked_image(PROGRAM), debug.get(), dir);
    EXPECT_EQ(got.result.exit_code, 0) << diagnostics_text(got.result);
    // The 15 instructions are MAIN's 3, SUB's 4 run twice and LEAF's 2 run twice: 3 + 8 + 4.
    EXPECT_EQ(got.result.summary, "133 cycles, 15 instructions, stopped: routine at F000H (MAIN, prof.zsx:11) returned");
    EXPECT_EQ(got.coverage, EXPECTED_TRACEFILE);

    // Appending adds up; without --coverage-append the file is replaced.
    record_run(linked_image(PROGRAM), debug.get(), dir, 0xF008, true);
    Coverage sum;
    std::string error;
    ASSERT_TRUE(parse_lcov(read_file(dir / "cov.info"), "cov.info", sum, error)) << error;
    const LineCounts expected_sum = {{4, 6}, {7, 3}, {8, 3}, {11, 1}, {12, 1}, {13, 1}, {14, 0},
                                     {15, 6}, {16, 3}, {17, 3}, {18, 3}, {19, 3}};
    EXPECT_EQ(sum["prof.zsx"], expected_sum);
    // The file holds the sum at this point, so getting the single-run counts back shows that it
    // was replaced.
    got = record_run(linked_image(PROGRAM), debug.get(), dir);
    EXPECT_EQ(got.coverage, EXPECTED_TRACEFILE);
}

TEST(SimCoverage, WithoutDebugInformationCoverageIsRefusedAndProfilesNameAddresses) {
    auto dir = tms7::testing::test_directory();
    Image image = linked_image(PROGRAM);
    SimOptions options;
    options.call = 0xF000;
    options.record.coverage = (dir / "cov.info").string();
    MemoryHost host;
    SimulationResult refused = simulate(options, image, host, nullptr, nullptr);
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(diagnostics_text(refused),
              "--coverage needs the program's debug information to map addresses to source lines: give the linked "
              ".dbg file with --debug-info=FILE\n");
    // The refusal must leave no file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir / "cov.info"));

    Outputs got = record_run(image, nullptr, dir);
    EXPECT_EQ(got.result.exit_code, 0) << diagnostics_text(got.result);
    // Each line is a call path with the cycles spent at its end only, so the lines add up to the
    // whole run: 35 + 70 + 28 = 133.
    EXPECT_EQ(got.folded, "F000H 35\nF000H;F008H 70\nF000H;F008H;F010H 28\n");
}

// The hand count (cycles from the fact sheet): CALL @nnnn 14, RETS 7, INC Rn 7.
//   MAIN  CALL + CALL + RETS                 = 35, once
//   SUB   INC + INC + CALL + RETS            = 35, twice: 70 of its own
//   LEAF  INC + RETS                         = 14, twice: 28
// SUB's inclusive cycles are 70 + 28 = 98, MAIN's all 133.
TEST(SimProfile, CyclesAndCallsPerRoutineMatchAHandCount) {
    auto dir = tms7::testing::test_directory();
    auto debug = program_debug("prof.zsx");
    Outputs got = record_run(linked_image(PROGRAM), debug.get(), dir);
    // The exclusive column adds up to 133, but the inclusive one does not, because a callee's
    // cycles count again in its callers. SUB's share is 98 / 133 = 73.7 %. MAIN has one call but
    // no caller, as the run itself entered it.
    EXPECT_EQ(got.profile,
              "tms7sim profile: 133 cycles in 3 routines\n"
              "inclusive: cycles in the routine and in all it called; exclusive: in the routine alone;\n"
              "%: of all cycles; calls: times entered; callers: the routines that entered it, with counts\n"
              "\n"
              "inclusive      %  exclusive     %  calls  routine  callers\n"
              "      133  100.0         35  26.3      1  MAIN\n"
              "       98   73.7         70  52.6      2  SUB      MAIN (2)\n"
              "       28   21.1         28  21.1      2  LEAF     SUB (2)\n");
    EXPECT_EQ(got.folded, "MAIN 35\nMAIN;SUB 70\nMAIN;SUB;LEAF 28\n");
}

TEST(SimProfile, RecursionCountsInclusiveCyclesOnce) {
    // DOWN calls itself until R5 is 0: three activations.
    const char* source =
        "        NAME    REC\n"
        "        ORG     0F000H\n"
        "DOWN    DEC     R5\n"       // F000 (7)
        "        JZ      OUT\n"      // F002 (taken 7, not 5)
        "        CALL    @DOWN\n"    // F004 (14)
        "OUT     RETS\n"             // F007 (7)
        "        END\n";
    auto dir = tms7::testing::test_directory();
    SimOptions options;
    options.call = 0xF000;
    // Sets R5 to 3 before the run. DEC leaves 2, 1 and 0 in turn, so the first two activations
    // call again and the third takes the jump.
    options.sets.push_back({Assignment::REGISTER, 5, 3, {}});
    options.record.profile = (dir / "p.txt").string();
    MemoryHost host;
    SimulationResult result = simulate(options, linked_image(source), host, nullptr, nullptr);
    ASSERT_EQ(result.exit_code, 0) << diagnostics_text(result);
    std::string table = read_file(dir / "p.txt");
    // Two passes that call (7 + 5 + 14 + 7) and the last (7 + 7 + 7): 87,
    // all of it DOWN's, once, though DOWN is on the stack three times.
    EXPECT_NE(table.find("       87  100.0         87  100.0      3  F000H    F000H (2)\n"), std::string::npos) << table;
}

TEST(SimProfile, TheShadowStackFollowsAProgramThatMovesItsStack) {
    // DROP throws its return address away and branches back; MAIN then
    // jumps through two pushed bytes and RETS to TAIL, which returns for
    // it; TRAP 3 enters HANDLER through its vector.
    const char* source =
        "        NAME    MOVES\n"
        "        ORG     0F000H\n"
        "MAIN    CALL    @DROP\n"
        "BACK    CALL    @LEAF\n"
        "        TRAP    3\n"
        "        MOV     %0F0H,A\n"
        "        PUSH    A\n"
        "        MOV     %20H,A\n"
        "        PUSH    A\n"
        "        RETS\n"
        "DROP    POP     A\n"
        "        POP     A\n"
        "        BR      @BACK\n"
        "LEAF    RETS\n"
        "HANDLER RETS\n"
        "        ORG     0F020H\n"
        "TAIL    RETS\n"
        "        ORG     0FFF8H\n"
        "        DATA    HANDLER\n"
        "        END\n";
    // The two pushes build the address F020 for RETS, high byte first because RETS takes the low
    // byte from the top of the stack. TAIL's own RETS then uses the return address MAIN was
    // entered with, which ends the run normally.
    auto dir = tms7::testing::test_directory();
    Outputs got = record_run(linked_image(source), nullptr, dir);
    ASSERT_EQ(got.result.exit_code, 0) << diagnostics_text(got.result);
    // Every cycle is charged once, and LEAF and the handler are MAIN's
    // callees, not DROP's; TAIL is no routine of its own.
    std::uint64_t total = 0;
    std::istringstream lines(got.folded);
    std::vector<std::string> paths;
    for (std::string line; std::getline(lines, line);) {
        // The count follows the last space, so the split does not depend on what the path holds.
        std::size_t space = line.rfind(' ');
        paths.push_back(line.substr(0, space));
        total += std::stoull(line.substr(space + 1));
    }
    const std::vector<std::string> expected = {"F000H", "F000H;F00EH", "F000H;F013H", "F000H;F014H"};
    EXPECT_EQ(paths, expected) << got.folded;
    // The summary starts with "N cycles,", so the text before its first comma can be compared with
    // the total. Cycles lost or charged twice while the stack is moved would show up here.
    EXPECT_EQ(std::to_string(total) + " cycles", got.result.summary.substr(0, got.result.summary.find(',')));
}

TEST(SimProfile, AnInterruptEntersItsHandlerWithItsEntryCycles) {
    // Timer 1 interrupts every 10 timer clocks; TICK counts in R10.
    const char* source =
        "        NAME    TIMER\n"
        "        ORG     0F000H\n"
        "START   MOV     %5FH,B\n"
        "        LDSP\n"
        "        MOVP    %9,P2\n"
        "        MOVP    %80H,P3\n"
        "        MOVP    %04H,P0\n"
        "        EINT\n"
        "LOOP    JMP     LOOP\n"
        "TICK    INC     R10\n"
        "        RETI\n"
        "        ORG     0FFFAH\n"
        "        DATA    TICK\n"
        "        ORG     0FFFEH\n"
        "        DATA    START\n"
        "        END     START\n";
    auto dir = tms7::testing::test_directory();
    SimOptions options;
    // LOOP never ends, so the cycle limit stops the run. It leaves room for exactly two
    // interrupts, which the expected value 2 in R10 confirms; a different limit or timer setting
    // changes the 70 cycles below as well.
    options.cycles = 260;
    options.expects.push_back({Assignment::REGISTER, 10, 2, {}});
    options.record.profile_folded = (dir / "p.folded").string();
    MemoryHost host;
    SimulationResult result = simulate(options, linked_image(source), host, nullptr, nullptr);
    ASSERT_EQ(result.exit_code, 0) << diagnostics_text(result);
    // Two entries of 19 + INC 7 + RETI 9; the rest is START's.
    std::string folded = read_file(dir / "p.folded");
    // All text after the first line is compared, so a further path would fail the test too. The
    // handler's share is 2 * (19 + 7 + 9) = 70.
    EXPECT_EQ(folded.substr(folded.find('\n') + 1), "F000H;F00FH 70\n") << folded;
    // stoull stops at the space after the number. Taking the total from the summary keeps the test
    // from assuming that the run ends exactly on cycle 260.
    std::uint64_t cycles = std::stoull(result.summary);
    EXPECT_EQ(folded.substr(0, folded.find('\n')), "F000H " + std::to_string(cycles - 70)) << result.summary;
}

TEST(SimProfile, RunawayCallsStayBounded) {
    // A routine that calls itself for ever: SP wraps around the register
    // file again and again.
    const char* source =
        "        NAME    RUNAWAY\n"
        "        ORG     0F000H\n"
        "LOOP    CALL    @LOOP\n"
        "        END\n";
    auto dir = tms7::testing::test_directory();
    SimOptions options;
    options.call = 0xF000;
    // At 14 cycles a CALL this allows about 7,100 nested calls, far more than a register file of
    // 256 bytes can hold return addresses for.
    options.cycles = 100000;
    options.record.profile_folded = (dir / "p.folded").string();
    MemoryHost host;
    SimulationResult result = simulate(options, linked_image(source), host, nullptr, nullptr);
    EXPECT_EQ(result.exit_code, 1) << diagnostics_text(result);  // it did not return
    std::string folded = read_file(dir / "p.folded");
    std::size_t lines = static_cast<std::size_t>(std::count(folded.begin(), folded.end(), '\n'));
    // Each depth of the recursion is a path of its own. The lower bound shows that nesting was
    // recorded at all, the upper one that the paths do not grow with the number of calls.
    EXPECT_GT(lines, 10u);
    EXPECT_LE(lines, 257u);

    // Fed directly: more distinct paths than the tree keeps go to "(other)",
    // every cycle still counted.
    Profiler profiler;
    // The arguments are the routine, the stack pointer and the cycle count so far. Each call below
    // raises the pointer from 0x10 to 0x12 for its two address bytes, and `returned` reports it
    // back at 0x10.
    profiler.start(0xF000, 0x10, 0);
    std::uint64_t cycle = 0;
    // The counter is wider than an address because a 16-bit one would wrap to 0 and never reach
    // 0x10000. Each turn gives 3 cycles to the root and 2 to the routine called, so the total at
    // the end is 65,536 * 5 + 1 = 327,681.
    for (std::uint32_t target = 0; target < 0x10000; ++target) {
        profiler.call(static_cast<std::uint16_t>(target), 0x12, cycle += 3);
        profiler.returned(0x10, cycle += 2);
    }
    profiler.finish(cycle += 1);
    EXPECT_EQ(profiler.contexts().size(), std::size_t{Profiler::MAX_CONTEXTS} + 1);
    std::vector<RoutineProfile> routines = routine_profiles(profiler, nullptr);
    ASSERT_FALSE(routines.empty());
    EXPECT_EQ(routines[0].name, "F000H");
    // Target F000 is the root calling itself, yet the routine's inclusive cycles are still the
    // total and not more.
    EXPECT_EQ(routines[0].inclusive, cycle);
    auto other = std::find_if(routines.begin(), routines.end(), [](const RoutineProfile& r) { return r.name == "(other)"; });
    ASSERT_NE(other, routines.end());
    // One call with its 2 cycles ends up here: the 65,535 targets before it got contexts of their
    // own, and the last one found the tree full.
    EXPECT_EQ(other->calls, 1u);
    EXPECT_EQ(other->exclusive, 2u);
}

struct LcovCase {
    const char* text;
    const char* error;  // empty: read
};

TEST(SimCoverage, TracefilesAreReadBackOrRefusedWithTheLine) {
    // The accepted text shows what is tolerated: a repeated line, a third field after the count, a
    // carriage return and an empty line. The count with twenty nines is refused because it exceeds
    // 2^64 - 1. "\x7f" and "ELF" are separate literals because the hex escape would otherwise take
    // the E as another digit.
    const LcovCase cases[] = {
        {"", ""},
        {"TN:unit\nSF:a.zsx\nDA:3,1\nDA:3,2,abcdef\nLF:1\nLH:1\nFNF:0\nFNH:0\nend_of_record\r\n\n", ""},
        {"SF:a.zsx\nDA:1,1\n", "t.info:2: the file ends inside a record (end_of_record missing)"},
        {"DA:1,1\n", "t.info:1: DA outside a file's record (no SF before it)"},
        {"SF:a\nSF:b\n", "t.info:2: SF before the end_of_record of the file before it"},
        {"SF:a\nDA:0,1\n", "t.info:2: DA needs LINE,COUNT (decimal, the line from 1), not \"0,1\""},
        {"SF:a\nDA:1,-1\n", "t.info:2: DA needs LINE,COUNT (decimal, the line from 1), not \"1,-1\""},
        {"SF:a\nDA:1,99999999999999999999\n",
         "t.info:2: DA needs LINE,COUNT (decimal, the line from 1), not \"1,99999999999999999999\""},
        {"SF:a\nDA:1\n", "t.info:2: DA needs LINE,COUNT (decimal, the line from 1), not \"1\""},
        {"SF:a\nFN:3,MAIN\n",
         "t.info:2: a FN record: function and branch counts are not kept by tms7sim; merge such files with lcov -a"},
        {"SF:a\nBRDA:3,0,0,1\n",
         "t.info:2: a BRDA record: function and branch counts are not kept by tms7sim; merge such files with lcov -a"},
        {"end_of_record\n", "t.info:1: end_of_record without an SF record before it"},
        {"SF:\n", "t.info:1: SF names no source file"},
        {"\x7f" "ELF\x01\x01", "t.info:1: \"\\x7FELF\\x01\\x01\" is no tracefile record (KEY:VALUE)"},
        {"XY:1\n", "t.info:1: unknown record XY"},
    };
    for (const LcovCase& c : cases) {
        SCOPED_TRACE(c.text);
        Coverage coverage;
        std::string error;
        // Reading must succeed exactly when no error is expected, and on success the error text
        // must stay empty.
        EXPECT_EQ(parse_lcov(c.text, "t.info", coverage, error), std::string(c.error).empty());
        EXPECT_EQ(error, c.error);
    }
    Coverage read;
    std::string error;
    ASSERT_TRUE(parse_lcov("SF:a.zsx\nDA:3,1\nDA:3,2\nDA:5,18446744073709551615\nend_of_record\n"
                           "SF:a.zsx\nDA:5,7\nend_of_record\n",
                           "t.info", read, error));
    EXPECT_EQ(read["a.zsx"], (LineCounts{{3, 3}, {5, 18446744073709551615u}}));  // saturated, not wrapped
}

TEST(SimCoverage, AppendingToADamagedFileLeavesItAsItWas) {
    auto dir = tms7::testing::test_directory();
    auto debug = program_debug("prof.zsx");
    write_file(dir / "cov.info", "SF:prof.zsx\nDA:4,x\nend_of_record\n");
    // The old counts cannot be read, so adding to them is impossible. The run then ends with exit
    // code 2 and the file must keep its bytes, so that nothing in it is lost.
    Outputs got = record_run(linked_image(PROGRAM), debug.get(), dir, 0xF000, true);
    EXPECT_EQ(got.result.exit_code, 2);
    // The test directory's path goes through the same escaping as in the message, so that the
    // comparison holds for a path with unusual characters.
    std::string expected_error = "cannot add to the coverage file: " + printable_name((dir / "cov.info").string()) +
                                 ":2: DA needs LINE,COUNT (decimal, the line from 1), not \"4,x\"";
    EXPECT_NE(diagnostics_text(got.result).find(expected_error), std::string::npos) << diagnostics_text(got.result);
    EXPECT_EQ(got.coverage, "SF:prof.zsx\nDA:4,x\nend_of_record\n");
    // The profile of the run is still written.
    EXPECT_NE(got.profile.find("3 routines"), std::string::npos);

    // A path that cannot stand in a tracefile.
    Coverage odd = {{"two\nlines.zsx", {{1, 1}}}};
    std::string text, error;
    EXPECT_FALSE(lcov_text(odd, text, error));
    EXPECT_EQ(error, "the source path two\\x0Alines.zsx holds a line break, which a coverage file cannot hold");
}

// The shell looks the tool up and its exit status of 0 means found. The name goes into the command
// unquoted, so pass a plain program name.
bool have(const char* tool) {
    return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

TEST(SimCoverage, GenhtmlDrawsTheReport) {
    if (!have("genhtml")) GTEST_SKIP() << "genhtml (Debian package lcov) is not installed";
    auto dir = tms7::testing::test_directory();
    // genhtml reads the source file named in the SF record, so the program is written to disk and
    // the debug information carries its full path.
    write_file(dir / "prof.zsx", PROGRAM);
    auto debug = program_debug((dir / "prof.zsx").string());
    Outputs got = record_run(linked_image(PROGRAM), debug.get(), dir);
    ASSERT_EQ(got.result.exit_code, 0) << diagnostics_text(got.result);
    ShellRun html = run_tool("genhtml", dir, "--quiet --output-directory html cov.info");
    EXPECT_EQ(html.exit_code, 0) << html.out << html.err;
    std::string index = read_file(dir / "html" / "index.html");
    // 11 / 12 is 91.67 %, which the report rounds to 91.7.
    EXPECT_NE(index.find("91.7"), std::string::npos) << "11 of 12 lines";  // the report's line rate
}

TEST(SimCoverage, LcovMergesTheFilesAsAppendingDoes) {
    if (!have("lcov")) GTEST_SKIP() << "lcov is not installed";
    auto dir = tms7::testing::test_directory();
    auto debug = program_debug("prof.zsx");
    Image image = linked_image(PROGRAM);
    record_run(image, debug.get(), dir, 0xF000);
    // Renaming keeps each run's file from being replaced by the next one, and both are left for
    // lcov to merge.
    std::filesystem::rename(dir / "cov.info", dir / "one.info");
    record_run(image, debug.get(), dir, 0xF008);
    std::filesystem::rename(dir / "cov.info", dir / "two.info");
    // The same two runs again, this time added up by the simulator: the first starts a new file
    // and the second appends to it.
    record_run(image, debug.get(), dir, 0xF000);
    record_run(image, debug.get(), dir, 0xF008, true);
    ShellRun merged = run_tool("lcov", dir, "--quiet -a one.info -a two.info -o merged.info");
    ASSERT_EQ(merged.exit_code, 0) << merged.out << merged.err;
    Coverage by_lcov, by_us;
    std::string error;
    ASSERT_TRUE(parse_lcov(read_file(dir / "merged.info"), "merged.info", by_lcov, error)) << error;
    ASSERT_TRUE(parse_lcov(read_file(dir / "cov.info"), "cov.info", by_us, error)) << error;
    EXPECT_EQ(by_lcov, by_us);
    EXPECT_EQ(by_us["prof.zsx"][15], 6u);
}

TEST(SimRecordOptions, CommandLine) {
    // Two outputs must not share a file. The check sees through different spellings of one path:
    // x.txt and ./x.txt count as the same.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--coverage=c.info", "--coverage-append", "--profile=p.txt", "--folded=p.folded", "p.hex"}, ""},
        {{"--coverage-append", "p.hex"}, "--coverage-append adds to the file of --coverage=FILE, which is not given"},
        {{"--coverage=", "p.hex"}, "option --coverage needs a value: --coverage=FILE"},
        {{"--profile=x.txt", "--folded=./x.txt", "p.hex"}, "--profile and --folded name the same file x.txt"},
        {{"--coverage=c.info", "--profile=c.info", "p.hex"}, "--coverage and --profile name the same file c.info"},
    };
    for (const auto& [args, message] : cases) {
        SCOPED_TRACE(args[0]);
        SimOptions options;
        std::string error;
        EXPECT_EQ(parse_sim_options(args, options, error), std::string(message).empty());
        EXPECT_EQ(error, message);
    }
}

TEST(SimRecordOptions, TheToolRefusesCoverageWithoutDebugInformationAndProfilesByAddress) {
    auto dir = tms7::testing::test_directory();
    LinkResult link = link_sources({PROGRAM}, {"-o", "prof.hex"});
    write_file(dir / "prof.hex", link.image);
    // Runs the built program, so the exit code and the exact text on standard error are tested as
    // a user sees them, with the "tms7sim: error: " prefix that the library's message lacks.
    ShellRun refused = run_tool(TMS7_SIM_PATH, dir, "--call=0xF000 --coverage=cov.info prof.hex");
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_EQ(refused.err,
              "tms7sim: error: --coverage needs the program's debug information to map addresses to source lines: "
              "give the linked .dbg file with --debug-info=FILE\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "cov.info"));
    ShellRun profiled = run_tool(TMS7_SIM_PATH, dir, "--call=0xF000 --profile=p.txt --folded=p.folded prof.hex");
    EXPECT_EQ(profiled.exit_code, 0) << profiled.err;
    EXPECT_EQ(read_file(dir / "p.folded"), "F000H 35\nF000H;F008H 70\nF000H;F008H;F010H 28\n");
    // The same figures as SUB's row in the hand count, with addresses in place of names.
    EXPECT_NE(read_file(dir / "p.txt").find("98   73.7         70  52.6      2  F008H    F000H (2)\n"),
              std::string::npos);
    // The directory "missing" does not exist, and the run must fail with 2 although the program
    // itself returns normally. The reason after the last colon is left out of the comparison.
    ShellRun unwritable = run_tool(TMS7_SIM_PATH, dir, "--call=0xF000 --profile=missing/p.txt prof.hex");
    EXPECT_EQ(unwritable.exit_code, 2);
    EXPECT_NE(unwritable.err.find("tms7sim: error: cannot write the profile missing/p.txt: "), std::string::npos)
        << unwritable.err;
}

}  // namespace
}  // namespace tms7::sim
