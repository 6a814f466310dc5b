// Speed of the debugger's engine against the plain simulator on a loop of a
// call, increments and a jump: continuing with breakpoints and watchpoints,
// the cost of recording history, and going back across 100 million
// instructions to the one breakpoint hit at the start.
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "dbg/engine.h"
#include "sim/bus.h"
#include "sim/cpu.h"

using namespace tms7;
using Clock = std::chrono::steady_clock;

namespace {

// F000 MOV %40H,B / LDSP / LOOP: `plain` times INC R20 / CALL @SUB / JMP LOOP
// / SUB: INC R21 / RETS.
Image loop_image(int plain) {
    std::vector<std::uint8_t> code = {0x52, 0x40, 0x0D};
    for (int i = 0; i < plain; ++i) code.insert(code.end(), {0xD3, 0x14});
    // The subroutine follows the three bytes of CALL and the two of JMP, hence + 5: with one plain
    // INC the code is 5 bytes long here, so SUB is at F00A and the call's operand is F0 0A, high
    // byte first.
    auto sub = static_cast<std::uint16_t>(0xF000 + code.size() + 5);
    code.insert(code.end(), {0x8E, static_cast<std::uint8_t>(sub >> 8), static_cast<std::uint8_t>(sub)});
    // The jump's offset counts from the byte after its two bytes. With one INC the JMP is at F008,
    // so the offset is F003 - F00A = -7, stored as F9. As a signed byte it reaches back 128 at
    // most, which limits `plain` to 61.
    code.insert(code.end(), {0xE0, static_cast<std::uint8_t>(0xF003 - (0xF000 + code.size() + 2))});
    code.insert(code.end(), {0xD3, 0x15, 0x0A});
    Image image;
    for (std::size_t i = 0; i < code.size(); ++i) image.set(static_cast<std::uint16_t>(0xF000 + i), code[i]);
    // The reset vector, high byte first, so that reset_cpu starts at F000.
    image.set(0xFFFE, 0xF0);
    image.set(0xFFFF, 0x00);
    return image;
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Setting up and resetting the machine stay outside the timed part. The loop has no end of its
// own, so cycle_limit is what stops the run.
double plain_speed(const Image& image, std::uint64_t cycles) {
    auto m = std::make_unique<sim::Machine>();
    sim::MemoryHost host;
    m->host = &host;
    std::string error;
    sim::configure_machine(*m, {}, image, error);
    sim::reset_cpu(*m);
    m->run.cycle_limit = cycles;
    auto start = Clock::now();
    sim::run(*m);
    return static_cast<double>(m->cpu.instructions) / seconds_since(start);
}

// Same measure as plain_speed, with the debugger's cycle budget as the stop. The breakpoints at
// E000 to E040 lie outside the loop's code at F000, so cont() pays for having them without
// stopping at them.
double engine_speed(const Image& image, std::uint64_t cycles, bool points, std::uint64_t snapshot_cycles) {
    sim::MemoryHost host;
    dbg::DebugConfig config;
    config.snapshot_cycles = snapshot_cycles;
    dbg::Debugger d(image, config, host);
    if (points) {
        for (std::uint16_t a : {0xE000, 0xE010, 0xE020, 0xE030, 0xE040}) d.add_breakpoint(a);
        d.add_watchpoint(0x0030, 0x0030);
        d.add_watchpoint(0x2000, 0x2001);
    }
    d.set_cycle_budget(cycles);
    auto start = Clock::now();
    d.cont();
    return static_cast<double>(d.machine().cpu.instructions) / seconds_since(start);
}

void speeds(const Image& image, const char* what) {
    const std::uint64_t cycles = 400000000;
    double plain = plain_speed(image, cycles);
    // A snapshot interval of 2^62 cycles is far beyond the 400 million that are run, so no
    // interval ends during the run. With 2^18 = 262,144 cycles about 1,525 of them do.
    double bare = engine_speed(image, cycles, false, std::uint64_t{1} << 62);
    double recording = engine_speed(image, cycles, false, 1u << 18);
    double points = engine_speed(image, cycles, true, 1u << 18);
    std::printf("%s\n", what);
    std::printf("  plain simulator:                     %7.1f M instructions/s\n", plain / 1e6);
    std::printf("  engine, no history:                  %7.1f M instructions/s (%.0f %%)\n", bare / 1e6,
                100 * bare / plain);
    std::printf("  engine, recording history:           %7.1f M instructions/s (%.0f %% of no history)\n",
                recording / 1e6, 100 * recording / bare);
    std::printf("  engine, 5 breakpoints, 2 watchpoints: %7.1f M instructions/s (%.0f %% of plain)\n",
                points / 1e6, 100 * points / plain);
}

}  // namespace

int main() {
    speeds(loop_image(1), "a call every 5 instructions:");
    speeds(loop_image(18), "a call every 22 instructions:");
    Image image = loop_image(1);
    sim::MemoryHost host;
    dbg::Debugger d(image, {}, host);
    // The loop jumps back to F003, past this address, so going back meets the breakpoint only
    // beyond all the instructions stepped below.
    d.add_breakpoint(0xF002);  // LDSP, run once at the start
    d.stepi(3);
    auto start = Clock::now();
    d.stepi(100000000);
    double forward = seconds_since(start);
    // Taken before going back, so that the printed size is that of the forward run alone.
    dbg::HistoryInfo h = d.history();
    start = Clock::now();
    dbg::StopEvent back = d.reverse_continue();
    double reverse = seconds_since(start);
    std::printf("100 M instructions forward:          %7.2f s, history %zu snapshots, %.0f MiB\n", forward,
                h.snapshots, static_cast<double>(h.bytes) / (1 << 20));
    std::printf("reverse-continue across them:        %7.2f s (%s at %04X)\n", reverse,
                back.kind == dbg::StopKind::breakpoint ? "breakpoint" : "no breakpoint", d.machine().cpu.pc);
    return 0;
}
