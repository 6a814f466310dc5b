// Cycles and calls per routine: a shadow stack fed with the calls and
// returns of a run, charging the cycles between two of them to the routine
// on top, in a calling-context tree (one context per path of calls from the
// start). The report turns the tree into a table per routine and into
// folded stacks for flame graphs.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace tms7 {
class DebugIndex;
}

namespace tms7::sim {

// What an opcode does to the shadow stack.
enum class StackEffect : std::uint8_t { none, call, ret };

// By opcode: CALL (8E, 9E, AE) and TRAP n (E8-FF) call, RETS (0A) and RETI
// (0B) return.
extern const std::array<StackEffect, 256> STACK_EFFECT;

class Profiler {
public:
    // A routine number: an address, or this for the contexts beyond the
    // table's limit.
    static constexpr std::uint32_t OTHER = 0x10000;
    // Contexts kept; calls along paths beyond it are charged to one context
    // "(other)" under the start.
    static constexpr std::uint32_t MAX_CONTEXTS = 1u << 16;

    struct Context {
        std::uint32_t parent = 0;   // its index; the start's own for the start
        std::uint32_t routine = 0;
        std::uint64_t calls = 0;
        std::uint64_t exclusive = 0;  // cycles with this context on top
    };

    // The run starts in the routine at `entry` with the stack at `sp`.
    void start(std::uint16_t entry, std::uint8_t sp, std::uint64_t cycle);
    // A call of `target` (a CALL or TRAP just executed, or an interrupt
    // taken: `cycle` is when it began) left the stack at `sp`.
    void call(std::uint16_t target, std::uint8_t sp, std::uint64_t cycle);
    // A RETS or RETI just executed left the stack at `sp`.
    void returned(std::uint8_t sp, std::uint64_t cycle);
    // The run ended at `cycle`.
    void finish(std::uint64_t cycle);

    // Contexts in the order they were met: [0] is the start, a parent always
    // comes before its callees.
    const std::vector<Context>& contexts() const { return contexts_; }
    std::size_t depth() const { return depth_; }

private:
    struct Frame {
        std::uint32_t context = 0;
        std::uint8_t sp = 0;  // the stack pointer right after the call
    };
    // A frame's stack pointer is above that of every frame below it (a call
    // pops the frames it lands at or below), so 256 frames and the start's
    // are all there can be.
    static constexpr std::size_t MAX_FRAMES = 257;

    void charge(std::uint64_t cycle);
    std::uint32_t context_of(std::uint32_t parent, std::uint32_t routine);

    std::vector<Context> contexts_;
    std::unordered_map<std::uint64_t, std::uint32_t> children_;  // parent << 17 | routine -> context
    std::array<Frame, MAX_FRAMES> frames_{};
    std::size_t depth_ = 0;
    std::uint64_t mark_ = 0;  // cycles up to here are charged
    std::uint32_t other_ = 0; // the "(other)" context, once made
};

// One routine's figures.
struct RoutineProfile {
    std::uint32_t routine = 0;  // address, or Profiler::OTHER
    std::string name;
    std::uint64_t calls = 0;
    std::uint64_t exclusive = 0;
    std::uint64_t inclusive = 0;  // itself and all it called, recursion counted once
    std::vector<std::pair<std::string, std::uint64_t>> callers;  // name, calls; most first
};

// "LABEL" when the debug information has a label at `address`, else "F020H".
std::string routine_name(std::uint32_t routine, const DebugIndex* debug);

// Routines by inclusive cycles (then exclusive, then name).
std::vector<RoutineProfile> routine_profiles(const Profiler& profiler, const DebugIndex* debug);

// The text table; the folded stacks: "START;ROUTINE;SUB 120", one line per
// path of calls with cycles of its own (its exclusive cycles), depth first
// with callees in the order of their names.
std::string profile_table(const Profiler& profiler, const DebugIndex* debug);
std::string profile_folded(const Profiler& profiler, const DebugIndex* debug);

}  // namespace tms7::sim
