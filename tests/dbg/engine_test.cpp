// The debugger's engine on a small program with a routine, a timer
// interrupt and an interrupt-driven serial echo.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "dbg/engine.h"
#include "image/image.h"
#include "debug/debug_info.h"
#include "support/link_support.h"

namespace {

using namespace tms7;
using namespace tms7::dbg;
using tms7::testing::link_sources;
using tms7::testing::messages_of;

constexpr const char* PROGRAM =
    "        NAME    ENG\n"
    "ACIAS   EQU     P240\n"
    "ACIAD   EQU     P241\n"
    "IOCNT0  EQU     P0\n"
    "HEAD    EQU     R10\n"
    "TAIL    EQU     R11\n"
    "COUNT   EQU     R20\n"
    "TICKS   EQU     R21\n"
    "BUF     EQU     2000H\n"
    "        ORG     0F000H\n"
    "START   MOV     %40H,B\n"
    "        LDSP\n"
    "        CLR     HEAD\n"
    "        CLR     TAIL\n"
    "        CLR     COUNT\n"
    "        CLR     TICKS\n"
    "        MOVP    %03H,ACIAS\n"
    "        MOVP    %95H,ACIAS\n"
    "        MOVP    %20H,P2\n"
    "        MOVP    %80H,P3\n"
    "        MOVP    %05H,IOCNT0\n"
    "        EINT\n"
    "MAIN    CALL    @BUMP\n"
    "        JMP     MAIN\n"
    "BUMP    INC     COUNT\n"
    "        RETS\n"
    "TIMER   INC     TICKS\n"
    "        RETI\n"
    "ACIAIRQ PUSH    A\n"
    "        PUSH    B\n"
    "        BTJZP   %01H,ACIAS,TXPART\n"
    "        MOVP    ACIAD,A\n"
    "        MOV     HEAD,B\n"
    "        STA     @BUF(B)\n"
    "        INC     HEAD\n"
    "        MOVP    %0B5H,ACIAS\n"
    "TXPART  BTJZP   %02H,ACIAS,DONE\n"
    "        CMP     HEAD,TAIL\n"
    "        JNE     SEND\n"
    "        MOVP    %95H,ACIAS\n"
    "        JMP     DONE\n"
    "SEND    MOV     TAIL,B\n"
    "        LDA     @BUF(B)\n"
    "        MOVP    A,ACIAD\n"
    "        INC     TAIL\n"
    "DONE    POP     B\n"
    "        POP     A\n"
    "        RETI\n"
    "        ORG     0FFFAH\n"
    "        DATA    TIMER\n"
    "        DATA    ACIAIRQ\n"
    "        DATA    START\n"
    "        END     START\n";

// Addresses in PROGRAM: START is F000, and the bytes before MAIN add up to 27.
constexpr std::uint16_t MAIN = 0xF01B, AFTER_CALL = 0xF01E, BUMP = 0xF020;
constexpr std::uint16_t COUNT = 20, TICKS = 21;

Image program_image(const char* source = PROGRAM) {
    LinkResult link = link_sources({source}, {"-o", "eng.hex"});
    EXPECT_TRUE(link.diagnostics.messages.empty()) << messages_of(link);
    Image image;
    std::string error;
    EXPECT_TRUE(read_intel_hex(link.image, image, error)) << error;
    return image;
}

struct Engine {
    sim::MemoryHost host;
    std::unique_ptr<Debugger> dbg;
    explicit Engine(std::string input = {}, DebugConfig config = {}, const sim::ProgramNames* names = nullptr)
        : host(std::move(input)) {
        config.machine.acia = sim::AciaPlacement{0x01F0, 1};
        dbg = std::make_unique<Debugger>(program_image(), config, host, names);
        EXPECT_TRUE(dbg->ok()) << dbg->error();
        dbg->set_cycle_budget(50000000);  // a stop that does not come fails the test rather than hang it
    }
    std::uint8_t r(unsigned n) const { return static_cast<std::uint8_t>(dbg->machine().memory[n]); }
};

TEST(DebugEngine, BreakpointStopsBeforeTheInstructionAndContinuesPastIt) {
    Engine e;
    int id = e.dbg->add_breakpoint(BUMP);
    StopEvent first = e.dbg->cont();
    EXPECT_EQ(first.kind, StopKind::breakpoint);
    EXPECT_EQ(first.id, id);
    EXPECT_EQ(first.pc, BUMP);
    std::uint8_t count = e.r(COUNT);
    StopEvent second = e.dbg->cont();
    EXPECT_EQ(second.kind, StopKind::breakpoint);
    EXPECT_EQ(e.r(COUNT), static_cast<std::uint8_t>(count + 1));
    EXPECT_EQ(e.dbg->breakpoints()[0].hits, 2u);
    // Disabled, then temporary at the call's return, then deleted.
    e.dbg->enable(id, false);
    e.dbg->add_breakpoint(AFTER_CALL, {}, true);
    EXPECT_EQ(e.dbg->cont().pc, AFTER_CALL);
    EXPECT_EQ(e.dbg->breakpoints().size(), 1u);
    // A condition: only once COUNT reaches 10.
    e.dbg->remove(id);
    e.dbg->add_breakpoint(BUMP, [](const sim::Machine& m) { return m.memory[COUNT] == 10; });
    EXPECT_EQ(e.dbg->cont().kind, StopKind::breakpoint);
    EXPECT_EQ(e.r(COUNT), 10);
}

// Each rule on BUMP, which COUNT counts: the values of COUNT at the first
// three stops (COUNT is incremented by BUMP itself, so the Nth hit sees N-1).
TEST(DebugEngine, HitRulesChooseWhichHitsStop) {
    struct Case {
        const char* text;
        std::vector<int> counts;
    } cases[] = {
        {"3", {2, 3, 4}}, {">= 3", {2, 3, 4}}, {"== 2", {1}}, {"> 4", {4, 5, 6}}, {"% 3", {2, 5, 8}}, {"<3", {0, 1}},
    };
    for (const Case& c : cases) {
        Engine e;
        int id = e.dbg->add_breakpoint(BUMP);
        auto rule = parse_hit_rule(c.text);
        ASSERT_TRUE(rule) << c.text;
        ASSERT_TRUE(e.dbg->set_hit_rule(id, *rule, c.text));
        // Ten turns of MAIN, each run to the call's return unless the
        // breakpoint stops it first.
        std::vector<int> seen;
        for (int turn = 0; turn < 10; ++turn) {
            if (e.dbg->until(AFTER_CALL).kind != StopKind::breakpoint) continue;
            seen.push_back(e.r(COUNT));
            ASSERT_EQ(e.dbg->until(AFTER_CALL).kind, StopKind::step_done);
        }
        seen.resize(std::min(seen.size(), c.counts.size()));
        EXPECT_EQ(seen, c.counts) << c.text;
        EXPECT_EQ(e.dbg->breakpoints()[0].hit_text, c.text);
    }
    for (const char* bad : {"", "x", ">= ", "% 0", "== 0", "3 3", "-1", "99999999999999999999"}) {
        EXPECT_FALSE(parse_hit_rule(bad)) << bad;
    }
}

// A cycle budget that ends where a conditional breakpoint stands stops
// there (its condition true) instead of stepping off it at the next run.
TEST(DebugEngine, BudgetEndingOnAConditionalBreakpointLooksAtIt) {
    for (std::uint64_t budget = 1; budget < 40; ++budget) {
        Engine e;
        int id = e.dbg->add_breakpoint(BUMP);
        e.dbg->set_condition(id, [](const sim::Machine& m) { return m.memory[COUNT] == 3; }, "R20 == 3");
        e.dbg->set_cycle_budget(budget);
        StopEvent stop;
        for (int i = 0; i < 100000 && (stop = e.dbg->cont()).kind == StopKind::cycle_limit; ++i) {
        }
        ASSERT_EQ(stop.kind, StopKind::breakpoint) << budget;
        EXPECT_EQ(e.r(COUNT), 3) << budget;
        EXPECT_EQ(e.dbg->breakpoints()[0].hits, 1u);
        EXPECT_EQ(e.dbg->breakpoints()[0].condition_text, "R20 == 3");
        // A hit rule counts each arrival once however the slices fall.
        Engine h;
        int counted = h.dbg->add_breakpoint(BUMP);
        h.dbg->set_hit_rule(counted, *parse_hit_rule("== 3"), "== 3");
        h.dbg->set_cycle_budget(budget);
        for (int i = 0; i < 100000 && (stop = h.dbg->cont()).kind == StopKind::cycle_limit; ++i) {
        }
        ASSERT_EQ(stop.kind, StopKind::breakpoint) << budget;
        EXPECT_EQ(h.r(COUNT), 2) << budget;
    }
}

TEST(DebugEngine, WatchpointReportsOldAndNewValueAndTheInstruction) {
    Engine e;
    e.dbg->stepi(20);
    std::uint8_t before = e.r(TICKS);
    int id = e.dbg->add_watchpoint(TICKS, TICKS);
    StopEvent hit = e.dbg->cont();
    ASSERT_EQ(hit.kind, StopKind::watchpoint);
    EXPECT_EQ(hit.id, id);
    EXPECT_EQ(hit.address, TICKS);
    EXPECT_EQ(hit.old_value, before);
    EXPECT_EQ(hit.new_value, static_cast<std::uint8_t>(before + 1));
    EXPECT_EQ(hit.instruction_pc, BUMP + 3);  // INC TICKS in the timer's handler
    ASSERT_FALSE(e.dbg->backtrace().empty());
    EXPECT_EQ(e.dbg->backtrace().back().kind, FrameKind::interrupt);
}

// Reads in every way the machine makes them: a register operand, a bus
// read of memory, a peripheral register; stores, MOV and CLR into a byte are
// not reads of it.
constexpr const char* READS =
    "        NAME    RD\n"
    "        ORG     0F000H\n"
    "START   MOV     %40H,B\n"     // F000
    "        LDSP\n"               // F002
    "        MOV     %7,R30\n"     // F003
    "        CLR     R31\n"        // F006
    "        MOV     R30,A\n"      // F008
    "        STA     @2100H\n"     // F00A
    "        LDA     @2100H\n"     // F00D
    "        MOVP    P0,A\n"       // F010
    "        ADD     R31,A\n"      // F012
    "        JMP     $\n"          // F014
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

TEST(DebugEngine, ReadAndAccessWatchesStopAfterTheReadingInstruction) {
    struct Case {
        const char* what;
        std::uint16_t first, last;
        WatchKind kind;
        std::vector<std::uint16_t> instructions;  // of the stops, in order
        std::vector<bool> reads;
    };
    const Case cases[] = {
        {"register operand", 30, 30, WatchKind::read, {0xF008}, {true}},
        {"CLR is no read", 31, 31, WatchKind::read, {0xF012}, {true}},
        {"memory: the load, not the store", 0x2100, 0x2100, WatchKind::read, {0xF00D}, {true}},
        {"access: the store, then the load", 0x2100, 0x2100, WatchKind::access, {0xF00A, 0xF00D}, {false, true}},
        {"a range and a peripheral register", 0x0100, 0x0101, WatchKind::read, {0xF010}, {true}},
        {"write watch on a read byte", 30, 30, WatchKind::write, {0xF003}, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sim::MemoryHost host;
        Debugger d(program_image(READS), {}, host);
        d.set_cycle_budget(100000);
        int id = d.add_watchpoint(c.first, c.last, c.kind);
        for (std::size_t i = 0; i < c.instructions.size(); ++i) {
            StopEvent e = d.cont();
            ASSERT_EQ(e.kind, StopKind::watchpoint);
            EXPECT_EQ(e.id, id);
            EXPECT_EQ(e.instruction_pc, c.instructions[i]);
            EXPECT_EQ(e.read, c.reads[i]);
        }
        EXPECT_EQ(d.cont().kind, StopKind::cycle_limit);  // nothing more
    }
    // The value read, stepping by instruction, disabled, and found again going back.
    sim::MemoryHost host;
    Debugger d(program_image(READS), {}, host);
    d.set_cycle_budget(100000);
    int id = d.add_watchpoint(30, 30, WatchKind::read);
    StopEvent e = d.stepi(10);
    ASSERT_EQ(e.kind, StopKind::watchpoint);
    EXPECT_EQ(e.new_value, 7);
    EXPECT_EQ(d.machine().cpu.pc, 0xF00A);
    d.stepi(3);
    StopEvent back = d.reverse_continue();
    EXPECT_EQ(back.kind, StopKind::watchpoint);
    EXPECT_TRUE(back.read);
    EXPECT_EQ(d.machine().cpu.pc, 0xF00A);
    d.enable(id, false);
    EXPECT_EQ(d.cont().kind, StopKind::cycle_limit);
    EXPECT_FALSE(d.machine().watch_reads);
}

TEST(DebugEngine, NextiStepsOverACallAndFinishReturnsFromIt) {
    Engine e;
    e.dbg->until(MAIN);
    ASSERT_EQ(e.dbg->machine().cpu.pc, MAIN);
    std::uint8_t count = e.r(COUNT);
    // Timer interrupts may come in between; nexti ends at the call's return.
    StopEvent over = e.dbg->nexti();
    EXPECT_EQ(over.kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, AFTER_CALL);
    EXPECT_EQ(e.r(COUNT), static_cast<std::uint8_t>(count + 1));
    EXPECT_TRUE(e.dbg->backtrace().empty());

    EXPECT_EQ(e.dbg->finish().kind, StopKind::no_frame);
    e.dbg->add_breakpoint(BUMP);
    e.dbg->cont();
    ASSERT_EQ(e.dbg->backtrace().size(), 1u);
    const Frame& f = e.dbg->backtrace()[0];
    EXPECT_EQ(f.kind, FrameKind::call);
    EXPECT_EQ(f.target, BUMP);
    EXPECT_EQ(f.return_address, AFTER_CALL);
    EXPECT_EQ(e.dbg->finish().kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, AFTER_CALL);
    EXPECT_TRUE(e.dbg->backtrace().empty());
}

// Forward N steps, back N, forward N again: the same state at every step,
// through timer and serial interrupts, with the output sent once.
TEST(DebugEngine, RunningBackAndForwardAgainGivesIdenticalStates) {
    DebugConfig config;
    config.snapshot_cycles = 700;
    Engine e("the quick brown fox jumps over the lazy dog", config);
    e.dbg->stepi(5);
    std::vector<MachineState> states{e.dbg->state()};
    constexpr int N = 3000;
    for (int i = 0; i < N; ++i) {
        ASSERT_EQ(e.dbg->stepi().kind, StopKind::step_done);
        states.push_back(e.dbg->state());
    }
    std::string output = e.host.output;
    ASSERT_FALSE(output.empty());
    for (int i = N - 1; i >= 0; --i) {
        ASSERT_EQ(e.dbg->reverse_stepi().kind, StopKind::step_done);
        ASSERT_TRUE(same_state(e.dbg->state(), states[i])) << "back at step " << i;
    }
    for (int i = 1; i <= N; ++i) {
        e.dbg->stepi();
        ASSERT_TRUE(same_state(e.dbg->state(), states[i])) << "forward again at step " << i;
    }
    EXPECT_EQ(e.host.output, output);
    // Beyond the recorded end the program goes on live.
    e.dbg->stepi(20000);
    EXPECT_GT(e.host.output.size(), output.size());
    EXPECT_EQ(e.host.output.substr(0, output.size()), output);
}

// continue runs the simulator's own loop between calls and returns; one
// step at a time reaches the very same state, and so does going back there.
TEST(DebugEngine, ContinueAndSteppingReachTheSameStates) {
    auto fiftieth = [](const sim::Machine& m) { return m.memory[COUNT] == 50; };
    Engine fast("some serial input"), slow("some serial input");
    fast.dbg->add_breakpoint(BUMP, fiftieth);
    slow.dbg->add_breakpoint(BUMP, fiftieth);
    ASSERT_EQ(fast.dbg->cont().kind, StopKind::breakpoint);
    while (slow.dbg->stepi().kind != StopKind::breakpoint) {
    }
    MachineState there = fast.dbg->state();
    EXPECT_TRUE(same_state(there, slow.dbg->state()));
    EXPECT_EQ(fast.dbg->backtrace().size(), slow.dbg->backtrace().size());
    EXPECT_EQ(fast.host.output, slow.host.output);
    fast.dbg->reverse_stepi(100);
    fast.dbg->stepi(100);
    EXPECT_TRUE(same_state(there, fast.dbg->state()));
}

// A watchpoint's condition false goes on: continuing, over slices whose
// watched byte changed without a stop (the timer's interrupts among them),
// reaches the states of going one step at a time, twice over.
TEST(DebugEngine, ConditionalWatchpointsGoOnWhereTheConditionIsFalse) {
    auto fiftieth = [](const sim::Machine& m) { return m.memory[COUNT] == 50; };
    for (std::uint64_t snapshot_cycles : {std::uint64_t{300}, DebugConfig{}.snapshot_cycles}) {
        for (WatchKind kind : {WatchKind::write, WatchKind::access, WatchKind::read}) {
            SCOPED_TRACE(std::to_string(snapshot_cycles) + " cycles a slice, kind " +
                         std::to_string(static_cast<int>(kind)));
            DebugConfig config;
            config.snapshot_cycles = snapshot_cycles;
            Engine fast("some serial input", config), slow("some serial input", config);
            int id = fast.dbg->add_watchpoint(COUNT, COUNT, kind);
            slow.dbg->add_watchpoint(COUNT, COUNT, kind);
            ASSERT_TRUE(fast.dbg->set_condition(id, fiftieth, "R20 == 50"));
            slow.dbg->set_condition(id, fiftieth, "R20 == 50");
            for (int round = 0; round < 2; ++round) {
                StopEvent hit = fast.dbg->cont();
                ASSERT_EQ(hit.kind, StopKind::watchpoint);
                EXPECT_EQ(hit.id, id);
                EXPECT_EQ(hit.new_value, 50);
                EXPECT_EQ(hit.instruction_pc, BUMP);  // INC COUNT, which reads and writes it
                StopEvent stepped;
                while ((stepped = slow.dbg->stepi()).kind != StopKind::watchpoint) {
                    ASSERT_EQ(stepped.kind, StopKind::step_done);
                }
                EXPECT_TRUE(same_state(fast.dbg->state(), slow.dbg->state()));
                EXPECT_EQ(fast.dbg->backtrace().size(), slow.dbg->backtrace().size());
                EXPECT_EQ(fast.host.output, slow.host.output);
            }
            // Going back: the condition holds at no earlier change of the first round.
            fast.dbg->reverse_continue();
            EXPECT_EQ(fast.r(COUNT), 50);
            EXPECT_EQ(fast.dbg->watchpoints()[0].condition_text, "R20 == 50");
        }
    }
}

// Nested calls, a trap, pushes and pops, and a stack moved by the program
// itself: continuing keeps the same call stack as going one step at a time.
constexpr const char* CALLS =
    "        NAME    CALLS\n"
    "        ORG     0F000H\n"
    "START   MOV     %40H,B\n"
    "        LDSP\n"
    "LOOP    CALL    @OUTER\n"
    "        TRAP    8\n"
    "        JMP     LOOP\n"
    "OUTER   PUSH    A\n"
    "        CALL    @INNER\n"
    "        POP     A\n"
    "        RETS\n"
    "INNER   INC     R20\n"
    "        BTJO    %03H,R20,BACK\n"
    "        MOV     %30H,B\n"
    "        LDSP\n"
    "        BR      @LOOP\n"
    "BACK    RETS\n"
    "TRAPPED PUSH    B\n"
    "        POP     B\n"
    "        RETS\n"
    "        ORG     0FFEEH\n"
    "        DATA    TRAPPED\n"
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

TEST(DebugEngine, ContinueKeepsTheCallStackOfSteppingThroughCallsAndMovedStacks) {
    sim::MemoryHost fast_host, slow_host;
    Debugger fast(program_image(CALLS), {}, fast_host), slow(program_image(CALLS), {}, slow_host);
    // The TRAP, OUTER's POP A, INNER, BACK and TRAPPED's POP B.
    for (std::uint16_t a : {0xF006, 0xF00D, 0xF00F, 0xF01B, 0xF01D}) {
        fast.add_breakpoint(a);
        slow.add_breakpoint(a);
    }
    std::size_t deepest = 0;
    for (int stop = 0; stop < 60; ++stop) {
        SCOPED_TRACE(stop);
        ASSERT_EQ(fast.cont().kind, StopKind::breakpoint);
        while (slow.stepi().kind != StopKind::breakpoint) {
        }
        ASSERT_EQ(fast.machine().cpu.pc, slow.machine().cpu.pc);
        ASSERT_EQ(fast.backtrace().size(), slow.backtrace().size());
        for (std::size_t i = 0; i < fast.backtrace().size(); ++i) {
            const Frame &a = fast.backtrace()[i], &b = slow.backtrace()[i];
            EXPECT_EQ(a.kind, b.kind);
            EXPECT_EQ(a.target, b.target);
            EXPECT_EQ(a.return_address, b.return_address);
            EXPECT_EQ(a.sp, b.sp);
            EXPECT_EQ(a.from, b.from);
        }
        deepest = std::max(deepest, fast.backtrace().size());
    }
    EXPECT_EQ(deepest, 2u);
}

TEST(DebugEngine, ReverseContinueFindsTheLastWriteOfAWatchedByte) {
    DebugConfig config;
    config.snapshot_cycles = 5000;
    Engine e({}, config);
    e.dbg->stepi(3000);
    e.dbg->add_watchpoint(COUNT, COUNT);
    std::uint8_t now = e.r(COUNT);
    e.dbg->stepi(2);  // not past the next write of COUNT, which is 3 instructions a turn
    StopEvent back = e.dbg->reverse_continue();
    ASSERT_EQ(back.kind, StopKind::watchpoint);
    EXPECT_EQ(back.instruction_pc, BUMP);
    EXPECT_EQ(back.new_value, e.r(COUNT));
    EXPECT_EQ(static_cast<std::uint8_t>(back.old_value + 1), back.new_value);
    EXPECT_LE(static_cast<std::uint8_t>(now - e.r(COUNT)), 1);
    // And back to the breakpoint hit before that.
    e.dbg->add_breakpoint(MAIN);
    StopEvent bp = e.dbg->reverse_continue();
    EXPECT_EQ(bp.kind, StopKind::breakpoint);
    EXPECT_EQ(e.dbg->machine().cpu.pc, MAIN);
}

TEST(DebugEngine, HistoryKeepsToItsBoundAndDropsTheOldest) {
    DebugConfig config;
    config.snapshot_cycles = 1000;
    config.history_bytes = 8 * sizeof(MachineState) + 4096;
    Engine e({}, config);
    e.dbg->set_cycle_budget(100000);
    EXPECT_EQ(e.dbg->cont().kind, StopKind::cycle_limit);
    HistoryInfo h = e.dbg->history();
    EXPECT_LE(h.bytes, config.history_bytes);
    EXPECT_GT(h.oldest_cycle, 90000u);
    EXPECT_EQ(h.newest_cycle, e.dbg->machine().cpu.cycles);
    EXPECT_EQ(e.dbg->reverse_continue().kind, StopKind::history_start);
    EXPECT_EQ(e.dbg->machine().cpu.cycles, h.oldest_cycle);
    EXPECT_EQ(e.dbg->reverse_stepi().kind, StopKind::history_start);
}

TEST(DebugEngine, TheStopFlagEndsAnEndlessRun) {
    Engine e;
    e.dbg->set_cycle_budget(sim::NEVER);
    std::atomic<bool> flag{false};
    e.dbg->set_stop_flag(&flag);
    std::thread raiser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        flag = true;
    });
    StopEvent stop = e.dbg->cont();
    raiser.join();
    EXPECT_EQ(stop.kind, StopKind::interrupted);
}

TEST(DebugEngine, ARaisedInterruptIsTakenAndReplayedTheSame) {
    Engine e;
    e.dbg->until(MAIN);
    ASSERT_TRUE(e.dbg->raise_interrupt(2));
    e.dbg->stepi();
    ASSERT_FALSE(e.dbg->backtrace().empty());
    EXPECT_EQ(e.dbg->backtrace().back().kind, FrameKind::interrupt);
    EXPECT_EQ(e.dbg->backtrace().back().return_address, MAIN);
    MachineState after = e.dbg->state();
    e.dbg->reverse_stepi(3);
    e.dbg->stepi(3);
    EXPECT_TRUE(same_state(e.dbg->state(), after));
    EXPECT_FALSE(e.dbg->raise_interrupt(6));
}

TEST(DebugEngine, AValueSetByHandIsKeptAcrossGoingBackAndForward) {
    Engine e;
    e.dbg->until(MAIN);
    e.dbg->modify([](sim::Machine& m) { sim::bus_poke(m, 0x20, 0x5A); });
    EXPECT_EQ(sim::bus_peek(e.dbg->machine(), 0x20), 0x5A);
    e.dbg->stepi(20);
    MachineState after = e.dbg->state();
    e.dbg->reverse_stepi(20);
    EXPECT_EQ(sim::bus_peek(e.dbg->machine(), 0x20), 0x5A) << "the state the change was made in";
    e.dbg->reverse_stepi(1);
    e.dbg->stepi(21);
    EXPECT_TRUE(same_state(e.dbg->state(), after)) << "replay makes the change again";

    // Set in the past, it starts a new future.
    e.dbg->reverse_stepi(10);
    e.dbg->modify([](sim::Machine& m) { sim::bus_poke(m, 0x21, 0x33); });
    e.dbg->stepi(10);
    EXPECT_EQ(sim::bus_peek(e.dbg->machine(), 0x21), 0x33);
    e.dbg->reverse_stepi(15);
    e.dbg->stepi(15);
    EXPECT_EQ(sim::bus_peek(e.dbg->machine(), 0x21), 0x33);
    EXPECT_EQ(sim::bus_peek(e.dbg->machine(), 0x20), 0x5A);
}

// Source lines of MAIN, BUMP and TIMER, one instruction each.
std::unique_ptr<sim::ProgramNames> program_lines() {
    LinkedDebug d;
    d.modules = {{"ENG", "eng.r12", 0, true, true}};
    d.files = {{"ENG.zsx", "ENG.zsx"}};
    const std::uint16_t spans[][2] = {{0xF01B, 0xF01D}, {0xF01E, 0xF01F}, {0xF020, 0xF021},
                                      {0xF022, 0xF022}, {0xF023, 0xF024}, {0xF025, 0xF025}};
    std::uint32_t line = 23;
    for (const auto& span : spans) {
        LinkedLine l;
        l.address = span[0];
        l.last = span[1];
        l.line = line++;
        d.lines.push_back(l);
    }
    auto names = std::make_unique<sim::ProgramNames>();
    names->install(std::move(d));
    return names;
}

TEST(DebugEngine, StepAndNextBySourceLineBothWays) {
    auto names = program_lines();
    Engine e({}, {}, names.get());
    e.dbg->until(MAIN);
    EXPECT_EQ(e.dbg->step().kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, BUMP);  // into the call
    EXPECT_EQ(e.dbg->backtrace().back().kind, FrameKind::call);
    EXPECT_EQ(e.dbg->reverse_finish().kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, MAIN);  // before the call
    std::uint8_t count = e.r(COUNT);
    EXPECT_EQ(e.dbg->next().kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, AFTER_CALL);  // over it
    EXPECT_EQ(e.r(COUNT), static_cast<std::uint8_t>(count + 1));
    EXPECT_EQ(e.dbg->reverse_next().kind, StopKind::step_done);
    EXPECT_EQ(e.dbg->machine().cpu.pc, MAIN);
    EXPECT_EQ(e.r(COUNT), count);
}

}  // namespace
