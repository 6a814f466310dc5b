// Conditional breakpoints from tms7dbg's command line: `break LOCATION if
// COND`, `condition N [COND]`, `ignore N COUNT` and their listing, the tool
// run on scripts over a program built by the real assembler and linker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/link_support.h"

namespace tms7 {
namespace {

namespace fs = std::filesystem;

// Builds a small looping program, runs debugger scripts over it in a separate process and judges
// each run by its exit code and the text it printed. The scripts carry their own `check` lines for
// register values, so a run meant to succeed must exit with 0, while one with refused commands
// must exit with 2. The program is built before the debugger is started, and its script is written
// into the same folder. Expected texts are looked up as plain substrings, so they pin wording and
// line breaks but not the order of separate messages.
bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// R20 counts the turns of LOOP; BUMP is reached once a turn.
fs::path counting_program() {
    fs::path dir = testing::test_directory();
    // The layout is part of the expected output. BUMP is on the 8th source line, and the 10 bytes
    // before it from F000H put it at F00AH, so an added line or instruction changes the
    // "cnt.zsx:8" and "F00AH" texts. A breakpoint at BUMP stops before its INC, so R20 is 0 at the
    // first arrival and n - 1 at the nth.
    testing::write_file(dir / "cnt.zsx",
                        "        NAME    CNT\n"
                        "        ORG     0F000H\n"
                        "START   MOV     %60H,B\n"
                        "        LDSP\n"
                        "        CLR     R20\n"
                        "LOOP    CALL    @BUMP\n"
                        "        JMP     LOOP\n"
                        "BUMP    INC     R20\n"
                        "        RETS\n"
                        "        ORG     0FFFEH\n"
                        "        DATA    START\n"
                        "        END     START\n");
    // EXPECT is used because ASSERT cannot leave a function that returns a value; after a failed
    // build the caller still runs and fails too.
    EXPECT_EQ(testing::run_tool(TMS7_ASM_PATH, dir, "--quiet --no-prompt --debug-info cnt.zsx,cnt,cnt,X").exit_code, 0);
    // Links the cnt.r12 left by the assembler, so it has to come second.
    EXPECT_EQ(testing::run_tool(TMS7_LINK_PATH, dir, "--debug-info -o cnt.hex cnt.r12").exit_code, 0);
    return dir;
}

// Breakpoint 1 stops with R20 at 5, 9, 10, 12 and 13. `R20 - 9` gives 1 at 10, which counts as
// true. `R20 < 2` could not hold again by then, so the stop at 12 shows that the later `R20 != 11`
// replaced it. 'A' is 65, hence the first stop above it at 66. @BUMP reads the byte at BUMP, D3H,
// the opcode of its INC.
TEST(DebuggerConditions, BreakIfStopsOnlyWhereTheConditionHolds) {
    fs::path dir = counting_program();
    // Each comparison, then a bare value (true when not 0), then the
    // condition taken away and changed.
    testing::write_file(dir / "s.cmd",
                        "break BUMP if R20 == 5\ncontinue\ncheck R20 == 5\ninfo breakpoints\n"
                        "condition 1 R20 >= 9\ncontinue\ncheck R20 == 9\n"
                        "condition 1 R20 - 9\ncontinue\ncheck R20 == 10\n"
                        "condition 1 R20 < 2\ncondition 1 R20 != 11\ncontinue\ncheck R20 == 12\n"
                        "condition 1\ncontinue\ncheck R20 == 13\ninfo breakpoints\n"
                        "delete\nbreak BUMP if R20 > 'A'\ncontinue\ncheck R20 == 66\n"
                        "tbreak LOOP if @BUMP == 0D3H\ncontinue\ncheck PC == LOOP\ninfo breakpoints\n");
    testing::ToolRun run = testing::run_tool(TMS7_DBG_PATH, dir, "--batch -x s.cmd cnt.hex");
    EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "Breakpoint 1 at BUMP (cnt.zsx:8) at F00AH if R20 == 5\n")) << run.out;
    // The arrivals with R20 from 0 to 4 are not counted as hits, since the condition was false
    // there.
    EXPECT_TRUE(has(run.out, "1    breakpoint  y    BUMP (cnt.zsx:8) at F00AH, hit 1 time\n"
                             "        stop only if R20 == 5\n"))
        << run.out;
    EXPECT_TRUE(has(run.out, "Breakpoint 1 now stops always\n")) << run.out;
    // Five hits out of fourteen arrivals, R20 being 0 to 13.
    EXPECT_TRUE(has(run.out, "hit 5 times\nDeleted")) << run.out;  // no condition listed any more
    EXPECT_TRUE(has(run.out, "        stop only if R20 > 'A'\n")) << run.out;
    EXPECT_FALSE(has(run.out, "3    tbreak")) << run.out;  // the temporary one went at its stop
    EXPECT_FALSE(has(run.out, "error")) << run.out;
}

TEST(DebuggerConditions, BadConditionsAreRefused) {
    fs::path dir = counting_program();
    testing::write_file(dir / "bad.cmd",
                        "break BUMP if\nbreak BUMP if NOSUCH == 1\nbreak BUMP if R20 ==\ncondition 7 R20 == 1\n"
                        "condition\ncondition x\nbreak BUMP\ncondition 1 == 3\ninfo breakpoints\n");
    testing::ToolRun run = testing::run_tool(TMS7_DBG_PATH, dir, "--batch -x bad.cmd cnt.hex");
    EXPECT_EQ(run.exit_code, 2) << run.out;
    EXPECT_TRUE(has(run.out, "line 1: error: break LOCATION if COND: the condition is missing")) << run.out;
    EXPECT_TRUE(has(run.out, "line 2: error: ")) << run.out;
    EXPECT_TRUE(has(run.out, "line 3: error: an expression is missing")) << run.out;
    EXPECT_TRUE(has(run.out, "line 4: error: no breakpoint 7")) << run.out;
    EXPECT_TRUE(has(run.out, "line 5: error: condition N [COND]")) << run.out;
    EXPECT_TRUE(has(run.out, "line 6: error: no breakpoint x")) << run.out;
    EXPECT_TRUE(has(run.out, "line 8: error: ")) << run.out;
    // Only the plain breakpoint of line 7 was made, and it kept no condition.
    EXPECT_TRUE(has(run.out, "1    breakpoint  y    BUMP")) << run.out;
    EXPECT_FALSE(has(run.out, "stop only")) << run.out;
}

// Each script's checks must hold (exit code 0), and it says each line given.
TEST(DebuggerConditions, IgnorePassesOverTheNextHits) {
    struct Case {
        const char* what;
        const char* script;
        // Texts that must each occur somewhere in the output; a text spanning a line break also
        // fixes which lines follow each other.
        std::vector<const char*> said;
    };
    // With `ignore 1 3` the arrivals with R20 at 0, 1 and 2 are passed over and the fourth stops
    // at 3, yet the listing says 4 hits, as ignored ones count. With `R20 > 4` and a count of 2,
    // the hits at 5 and 6 are passed over and the stop comes at 7, the third hit.
    const Case cases[] = {
        {"the next three hits, then each one",
         "break BUMP\nignore 1 3\ninfo breakpoints\ncontinue\ncheck R20 == 3\ninfo breakpoints\n"
         "continue\ncheck R20 == 4\n",
         {"Breakpoint 1 goes on at its next 3 hits\n",
          "1    breakpoint  y    BUMP (cnt.zsx:8) at F00AH\n        go on at the next 3 hits\n",
          "1    breakpoint  y    BUMP (cnt.zsx:8) at F00AH, hit 4 times\nBreakpoint 1, BUMP"}},
        {"only hits where the condition holds count",
         "break BUMP if R20 > 4\nignore 1 2\ncontinue\ncheck R20 == 7\ninfo breakpoints\n",
         {"F00AH, hit 3 times\n        stop only if R20 > 4\n"}},
        {"0 takes the count away", "break BUMP\nignore 1 5\nignore 1 0\ncontinue\ncheck R20 == 0\n",
         {"Breakpoint 1 stops at its next hit\n"}},
        {"a temporary breakpoint stays until it stops",
         "tbreak BUMP\nignore 1 1\ncontinue\ncheck R20 == 1\ninfo breakpoints\n",
         {"Breakpoint 1 goes on at its next hit\n", "No breakpoints or watchpoints.\n"}},
        {"a watchpoint's condition, forward and back",
         "watch R20\ncondition 1 R20 == 4\ninfo breakpoints\ncontinue\ncheck R20 == 4\n"
         "reverse-continue\ncheck PC == START\n",
         {"Watchpoint 1 stops if R20 == 4\n", "1    watch       y    0014H (R20)\n        stop only if R20 == 4\n",
          "changed from 03H to 04H", "At the start of the recorded history"}},
    };
    fs::path dir = counting_program();
    // One build serves all the cases; s.cmd is overwritten for each, and each run is a new
    // debugger process that numbers from 1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing::write_file(dir / "s.cmd", c.script);
        testing::ToolRun run = testing::run_tool(TMS7_DBG_PATH, dir, "--batch -x s.cmd cnt.hex");
        EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
        for (const char* line : c.said) EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    }
    // Bad uses name what is wrong; none of them changes the breakpoint.
    testing::write_file(dir / "bad.cmd",
                        "break BUMP\nwatch R20\nignore\nignore 9 1\nignore 1\nignore 1 x\nignore 2 3\n"
                        "continue\ncheck R20 == 0\n");
    testing::ToolRun run = testing::run_tool(TMS7_DBG_PATH, dir, "--batch -x bad.cmd cnt.hex");
    EXPECT_EQ(run.exit_code, 2) << run.out;
    for (const char* line : {"line 3: error: ignore N COUNT\n", "line 4: error: no breakpoint 9\n",
                             "line 5: error: ignore N COUNT: the count is a number of hits, not \"\"\n",
                             "line 6: error: ignore N COUNT: the count is a number of hits, not \"x\"\n",
                             "line 7: error: ignore counts are for breakpoints; 2 is a watchpoint\n"}) {
        EXPECT_TRUE(has(run.out, line)) << line << "\n" << run.out;
    }
    // The refused lines already make the exit code 2, so the result of `check` is read from the
    // text. R20 is still 0 at the first arrival at BUMP; a count wrongly set on breakpoint 1 would
    // let the INC run first.
    EXPECT_FALSE(has(run.out, "check failed")) << run.out;
}

}  // namespace
}  // namespace tms7
