// The CPU: the reset sequence, one step (an event, an interrupt or an
// instruction) and the run loop, with an optional observer for traces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/machine.h"

namespace tms7::sim {

// Sees every instruction and interrupt of a traced run.
class StepObserver {
public:
    virtual ~StepObserver() = default;
    virtual void before_instruction(const Machine& m) = 0;
    virtual void after_instruction(const Machine& m) = 0;
    // The instruction announced by before_instruction did not run (an
    // undefined opcode under --strict).
    virtual void instruction_not_run(const Machine& m) = 0;
    // Interrupt `level` (1-5) was taken; the machine is at its vector.
    virtual void interrupt_taken(const Machine& m, int level, std::uint64_t cycle) = 0;
    // True once the observer's output failed: the run ends.
    virtual bool failed() const = 0;
};

// A routine entered and not left, as a debugger's call stack shows it.
enum class FrameKind : std::uint8_t { call, trap, interrupt };
struct Frame {
    FrameKind kind = FrameKind::call;
    std::uint16_t target = 0;          // the routine or handler entered
    std::uint16_t return_address = 0;
    std::uint8_t sp = 0;               // SP just after the entry pushed its bytes
    std::uint16_t from = 0;            // the CALL or TRAP; for an interrupt, the address interrupted
};
inline constexpr std::size_t MAX_FRAMES = 256;  // beyond, the oldest frame is dropped

// Steps until m.run.stop is set as run() does, keeping `frames`: a CALL or
// TRAP pushes one, and an instruction that lowers SP (a return, a POP,
// LDSP) drops those whose bytes SP has left behind. Interrupts taken are not
// pushed: a debugger marks the handlers to see them.
void run_tracking_calls(Machine& m, std::vector<Frame>& frames);

// The chip's reset: peripherals to their reset values, ST = 0, the old PC
// pushed with SP = FF (into A and B, leaving SP = 01), PC from FFFE.
void reset_cpu(Machine& m);
// One step: due events and interrupts first, then one instruction, or time
// passing in IDLE. Sets m.run.stop when the run has to end.
void step(Machine& m);
// Steps until m.run.stop is set.
void run(Machine& m);
void run_observed(Machine& m, StepObserver& observer);
// The same with the executions and calls counted into `recorder`
// (recording.h), and `observer` (when not null) seeing every step.
struct RunRecorder;
void run_recorded(Machine& m, RunRecorder& recorder, StepObserver* observer);

// The interrupt levels (bit 0 = INT1 ... bit 4 = INT5) whose enable and flag
// are both set.
std::uint8_t pending_interrupts(const Machine& m);
// Whether an interrupt can still end an IDLE.
bool can_wake(const Machine& m);
// Vector address of interrupt `level` 1-5 and of TRAP n.
constexpr std::uint16_t interrupt_vector(int level) { return static_cast<std::uint16_t>(0xFFFE - 2 * level); }

}  // namespace tms7::sim
