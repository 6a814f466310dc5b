// The step loop: events due (timers, the serial port, limits), interrupts,
// IDLE, breakpoints and one instruction at a time.
#include "sim/cpu.h"

#include <array>

#include "sim/bus.h"
#include "sim/instructions.h"
#define TMS7_WATCH_READS
#include "sim/instructions.h"
#undef TMS7_WATCH_READS
#include "sim/peripherals.h"
#include "sim/recording.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace detail {

// Drives the machine one step at a time: devices and limits when due, then a breakpoint check,
// then an instruction. The run functions repeat this until run.stop is set, differing in the
// observer compiled into the step. run.next_event is the cycle at which devices next need
// attention; setting it to 0 forces that work before the next instruction. An undefined opcode
// either stops a strict run or is let through with a warning.
bool undefined_opcode(Machine& m, std::uint8_t op) {
    if (m.run.strict) {
        m.run.stop = StopReason::undefined_opcode;
        m.run.stop_pc = m.cpu.instruction_pc;
        m.run.stop_opcode = op;
        // Puts pc back on the opcode, so the stopped machine points at the instruction that was
        // refused.
        m.cpu.pc = m.cpu.instruction_pc;
        return false;
    }
    if (!m.run.warned_opcodes[op]) {
        m.run.warned_opcodes[op] = true;
        std::string text = "warning: " + std::string(op == 0xB1 ? "undocumented" : "undefined") + " opcode " +
                           hex2(op) + "H at " + hex4(m.cpu.instruction_pc) + "H executed as " +
                           (op == 0xB1 ? "MOV B,A" : "a one-byte no-op (5 cycles)") +
                           "; reported once per opcode";
        m.host->warning(text);
        m.run.next_event = 0;  // the warning wrote out buffered output: see whether it failed
    }
    return true;
}

}  // namespace detail

using detail::push;
using detail::push_pc;
using detail::read16;

namespace {

void stop(Machine& m, StopReason reason) {
    // The first reason wins, so where several apply at once, the order of the calls decides which
    // is reported.
    if (m.run.stop == StopReason::none) {
        m.run.stop = reason;
        m.run.stop_pc = m.cpu.pc;
    }
}

// Takes the highest-priority pending interrupt; its level, or 0.
int take_interrupt(Machine& m) {
    std::uint8_t pending = pending_interrupts(m);
    if (pending == 0) return 0;
    // Finds the lowest set bit, since a lower level has priority: pending 0x0A gives level 2, not
    // 4. The zero test above is what guarantees that the loop ends.
    int level = 1;
    while ((pending & (1u << (level - 1))) == 0) ++level;
    Peripherals& p = m.peripherals;
    // Levels 2, 4 and 5 are latched flags, cleared here so that one event is not taken twice.
    // Levels 1 and 3 follow their pins and have no flag to clear.
    if (level == 2) p.iocnt0 &= static_cast<std::uint8_t>(~0x08);
    if (level == 4) p.iocnt1 &= static_cast<std::uint8_t>(~0x02);
    if (level == 5) p.iocnt1 &= static_cast<std::uint8_t>(~0x08);
    CpuState& c = m.cpu;
    // Status goes on the stack before pc, and both must be saved before they are overwritten
    // below. Clearing the status also clears ST_I, so the handler is not interrupted until the
    // program enables interrupts again.
    push(m, c.st);
    push_pc(m);
    c.st = 0;
    c.pc = read16(m, interrupt_vector(level));
    // The idle flag chooses the cost, so it may be cleared only after this line.
    c.cycles += c.idle ? INTERRUPT_FROM_IDLE_CYCLES : INTERRUPT_CYCLES;
    c.idle = false;
    ++c.interrupts;
    return level;
}

std::uint64_t earliest(std::uint64_t a, std::uint64_t b) { return a < b ? a : b; }

// Brings the devices up to now, applies the limits and takes an interrupt;
// the level taken or 0.
int service_events(Machine& m) {
    CpuState& c = m.cpu;
    // The timers are brought up to date before they are asked for their next event, and the serial
    // port before the interrupt lines are derived from it, so that the interrupt check at the end
    // sees current flags and pins.
    update_timers(m);
    std::uint64_t next = timers_next_event(m);
    if (m.has_acia) {
        acia_update(m.acia, c.cycles, c.idle, *m.host);
        update_interrupt_lines(m);
        // The serial port's output, buffered by the host, may fail to go out
        // on any of the host's calls (a byte sent, input looked at, a
        // warning): the run ends at the first failure.
        if (m.acia.output_failed || m.host->output_failed()) stop(m, StopReason::output_error);
        if (acia_starved(m.acia)) stop(m, StopReason::input_exhausted);
        if (m.acia.bytes_sent >= m.run.output_limit) stop(m, StopReason::output_limit);
        next = earliest(next, acia_next_event(m.acia));
    }
    if (c.cycles >= m.run.cycle_limit) stop(m, StopReason::cycle_limit);
    // The cycle limit counts as an event too, so the step loop needs just one comparison per
    // instruction.
    m.run.next_event = earliest(next, m.run.cycle_limit);
    // A run that stops here leaves a pending interrupt untaken.
    if (m.run.stop != StopReason::none) return 0;
    int level = (c.st & ST_I) ? take_interrupt(m) : 0;
    if (level != 0) m.run.next_event = 0;  // the next level may be pending too
    return level;
}

// In IDLE: lets time pass to the next event, or ends the run when no
// interrupt can come any more.
void idle_wait(Machine& m) {
    // Relies on service_events having just set next_event. If waking is possible, time jumps
    // straight to that event: from cycle 1000 with an event at 1500 it becomes 1500, and with one
    // at 900 it becomes 1001.
    if (!can_wake(m) || m.run.next_event == NEVER) {
        stop(m, StopReason::idle);
        return;
    }
    // Time always moves on, even if a device had its event in the past.
    m.cpu.cycles = m.run.next_event > m.cpu.cycles ? m.run.next_event : m.cpu.cycles + 1;
}

// At an address marked as a breakpoint: true when the run stops here.
bool breakpoint(Machine& m) {
    // In call mode, reaching the return address means that the called routine has finished;
    // another marked address is an ordinary stop.
    stop(m, m.run.call_mode && m.cpu.pc == m.run.return_address ? StopReason::returned : StopReason::address);
    return true;
}

// Shows the four calls that step_with makes on its observer. The empty bodies let the plain run
// loop pay nothing for them.
struct NoObserver {
    void before_instruction(const Machine&) {}
    void after_instruction(const Machine&) {}
    void instruction_not_run(const Machine&) {}
    void interrupt_taken(const Machine&, int, std::uint64_t) {}
};

// Observer is a template parameter so that its calls can be inlined into the loop. WATCH selects
// the second build of the instruction code, the one that notices watched reads.
template <class Observer, bool WATCH = false>
inline __attribute__((always_inline)) void step_with(Machine& m, Observer& observer) {
    CpuState& c = m.cpu;
    if (c.cycles >= m.run.next_event) {
        // Read before service_events, because taking an interrupt adds its own cycles; the
        // observer thus learns when the entry began.
        std::uint64_t cycle = c.cycles;
        int level = service_events(m);
        if (level != 0) observer.interrupt_taken(m, level, cycle);
        if (m.run.stop != StopReason::none) return;
        // Still idle after the events means that no interrupt was taken, so only time passes and
        // no instruction runs.
        if (c.idle) {
            idle_wait(m);
            return;
        }
    }
    // Tested after interrupts, so a breakpoint on a handler's first instruction stops with the
    // interrupt already entered.
    if ((m.attributes[c.pc] & AT_BREAK) && breakpoint(m)) return;
    observer.before_instruction(m);
    if (WATCH ? watched::execute(m) : detail::execute(m)) {
        observer.after_instruction(m);
    } else {
        observer.instruction_not_run(m);
    }
}

// Adapts a StepObserver chosen by the caller to the interface of step_with. It keeps only a
// reference, so the target must outlive it.
class ForwardingObserver {
public:
    explicit ForwardingObserver(StepObserver& target) : target_(target) {}
    void before_instruction(const Machine& m) { target_.before_instruction(m); }
    void after_instruction(const Machine& m) { target_.after_instruction(m); }
    void instruction_not_run(const Machine& m) { target_.instruction_not_run(m); }
    void interrupt_taken(const Machine& m, int level, std::uint64_t cycle) {
        target_.interrupt_taken(m, level, cycle);
    }

private:
    StepObserver& target_;
};

// Counts every instruction started by its address and, when profiling,
// tells the profiler of calls, returns and interrupts; the per-instruction
// work is one increment and one table look-up.
template <class Inner>
class RecordingObserver {
public:
    // Keeps raw pointers into the recorder, whose executed vector must not be resized meanwhile
    // and needs an entry for each address that pc can hold.
    RecordingObserver(Inner& inner, RunRecorder& recorder)
        : inner_(inner), executed_(recorder.executed.data()), profiler_(recorder.profiler.get()) {}
    void before_instruction(const Machine& m) {
        inner_.before_instruction(m);
        ++executed_[m.cpu.pc];
        // The opcode is looked up now because after the instruction pc has moved on and the byte
        // may have been overwritten. Without a profiler the effect stays none, which keeps
        // after_instruction from using the null pointer.
        if (profiler_ != nullptr) effect_ = STACK_EFFECT[static_cast<std::uint8_t>(m.memory[m.cpu.pc])];
    }
    void after_instruction(const Machine& m) {
        inner_.after_instruction(m);
        if (effect_ == StackEffect::none) return;
        if (effect_ == StackEffect::call) {
            // By now pc is the entry address of the routine called.
            profiler_->call(m.cpu.pc, m.cpu.sp, m.cpu.cycles);
        } else {
            profiler_->returned(m.cpu.sp, m.cpu.cycles);
        }
        effect_ = StackEffect::none;
    }
    void instruction_not_run(const Machine& m) {
        inner_.instruction_not_run(m);
        // Takes back the count made before the attempt, at instruction_pc because pc may have
        // changed since.
        --executed_[m.cpu.instruction_pc];
        effect_ = StackEffect::none;
    }
    void interrupt_taken(const Machine& m, int level, std::uint64_t cycle) {
        inner_.interrupt_taken(m, level, cycle);
        // An interrupt is recorded as a call of its handler, beginning at the cycle before the
        // entry cost was added.
        if (profiler_ != nullptr) profiler_->call(m.cpu.pc, m.cpu.sp, cycle);
    }

private:
    Inner& inner_;
    std::uint64_t* executed_;
    Profiler* profiler_;
    StackEffect effect_ = StackEffect::none;
};

// What the call-tracking loop does after an opcode: nothing, push a frame,
// or look for frames left behind.
enum : std::uint8_t { TRACK_NONE, TRACK_CALL, TRACK_DROP };
// Built at compile time, so each instruction costs the tracker one table look-up. Opcodes not
// listed keep the initial 0, TRACK_NONE.
constexpr std::array<std::uint8_t, 256> track_actions() {
    std::array<std::uint8_t, 256> a{};
    for (unsigned op : {0x8Eu, 0x9Eu, 0xAEu}) a[op] = TRACK_CALL;
    for (unsigned op = 0xE8; op <= 0xFF; ++op) a[op] = TRACK_CALL;
    // After these opcodes the stack pointer may have dropped below the newest frame, so the frames
    // are checked against it.
    for (unsigned op : {0x08u, 0x0Au, 0x0Bu, 0x0Du, 0xB9u, 0xC9u, 0xD9u}) a[op] = TRACK_DROP;
    return a;
}
constexpr std::array<std::uint8_t, 256> TRACK_ACTIONS = track_actions();

// Keeps a list of active calls by watching the stack pointer. The stack grows upwards and a frame
// stores sp as it is just after the call, so the frame is live while sp is not below that value. A
// call from sp 0x40 leaves 0x42; once sp is back at 0x40, the frame is dropped. One drop can
// remove several frames, as when a program resets its stack.
class CallTracker {
public:
    explicit CallTracker(std::vector<Frame>& frames) : frames_(frames) {}
    void before_instruction(const Machine& m) {
        action_ = TRACK_ACTIONS[static_cast<std::uint8_t>(m.memory[m.cpu.pc])];
    }
    void after_instruction(const Machine& m) {
        if (action_ == TRACK_NONE) [[likely]] return;
        if (action_ == TRACK_CALL) {
            std::uint8_t sp = m.cpu.sp;
            // The high byte of the return address lies below the low byte: 0xF1 at sp - 1 and 0x23
            // at sp give 0xF123. The inner cast wraps sp - 1 within 8 bits, so sp 0 reads the high
            // byte from 0xFF.
            auto ret = static_cast<std::uint16_t>(
                (static_cast<std::uint8_t>(m.memory[static_cast<std::uint8_t>(sp - 1)]) << 8) |
                static_cast<std::uint8_t>(m.memory[sp]));
            bool trap = static_cast<std::uint8_t>(m.memory[m.cpu.instruction_pc]) >= 0xE8;
            frames_.push_back({trap ? FrameKind::trap : FrameKind::call, m.cpu.pc, ret, sp, m.cpu.instruction_pc});
            // Endless recursion would grow the list without bound, so the oldest frame is given
            // up.
            if (frames_.size() > MAX_FRAMES) frames_.erase(frames_.begin());
            return;
        }
        while (!frames_.empty() && m.cpu.sp < frames_.back().sp) frames_.pop_back();
    }
    void instruction_not_run(const Machine&) {}
    void interrupt_taken(const Machine&, int, std::uint64_t) {}

private:
    std::vector<Frame>& frames_;
    std::uint8_t action_ = TRACK_NONE;
};

}  // namespace

// Bit n - 1 stands for level n. Levels 1 and 3 need their enable bit and an active pin, the others
// their enable bit and flag together: iocnt0 = 0x0D with pin1 inactive gives 0x02. ST_I is left to
// the caller.
std::uint8_t pending_interrupts(const Machine& m) {
    const Peripherals& p = m.peripherals;
    std::uint8_t pending = 0;
    if ((p.iocnt0 & 0x01) && p.pin1) pending |= 0x01;
    if ((p.iocnt0 & 0x0C) == 0x0C) pending |= 0x02;
    if ((p.iocnt0 & 0x10) && p.pin3) pending |= 0x04;
    if ((p.iocnt1 & 0x03) == 0x03) pending |= 0x08;
    if ((p.iocnt1 & 0x0C) == 0x0C) pending |= 0x10;
    return pending;
}

// Asks more loosely than pending_interrupts whether an enabled interrupt is pending or could still
// come while no instruction runs, from a running timer or the serial port. With ST_I clear nothing
// can be taken, so idling would never end.
bool can_wake(const Machine& m) {
    if ((m.cpu.st & ST_I) == 0) return false;
    const Peripherals& p = m.peripherals;
    bool serial = m.has_acia && acia_may_interrupt(m.acia);
    if ((p.iocnt0 & 0x01) && (p.pin1 || (serial && m.acia.line == 1))) return true;
    if ((p.iocnt0 & 0x04) && ((p.iocnt0 & 0x08) || p.timer1.running)) return true;
    if ((p.iocnt0 & 0x10) && (p.pin3 || (serial && m.acia.line == 3))) return true;
    if ((p.iocnt1 & 0x03) == 0x03) return true;
    return (p.iocnt1 & 0x04) && ((p.iocnt1 & 0x08) || p.timer2.running);
}

void reset_cpu(Machine& m) {
    CpuState& c = m.cpu;
    reset_peripherals(m);
    update_interrupt_lines(m);
    c.st = 0;
    c.sp = 0xFF;
    c.idle = false;
    // Saves the old pc, so it has to come after sp is set and before pc is loaded from the reset
    // vector.
    push_pc(m);
    c.pc = read16(m, 0xFFFE);
    c.cycles += RESET_CYCLES;
    // The peripherals have changed, so the old event time no longer holds and must be worked out
    // again.
    m.run.next_event = 0;
}

// Runs at most one instruction: the step may instead end at a stop or only let idle time pass.
// Unlike the run loops, it does not look at run.stop first.
void step(Machine& m) {
    NoObserver none;
    if (m.watch_reads) {
        step_with<NoObserver, true>(m, none);
    } else {
        step_with(m, none);
    }
}

namespace {

// Steps until a stop, with the instruction code that sees register-file
// reads only while a debugger watches them.
template <class Observer>
void run_with(Machine& m, Observer& observer) {
    // Read once at the start, so a change to watch_reads during the run does not switch loops.
    if (m.watch_reads) {
        while (m.run.stop == StopReason::none) step_with<Observer, true>(m, observer);
        return;
    }
    while (m.run.stop == StopReason::none) step_with(m, observer);
}

}  // namespace

void run(Machine& m) {
    NoObserver none;
    run_with(m, none);
}

// The caller's list is continued, not cleared, so frames from an earlier run stay known.
void run_tracking_calls(Machine& m, std::vector<Frame>& frames) {
    CallTracker tracker(frames);
    run_with(m, tracker);
}

void run_observed(Machine& m, StepObserver& observer) {
    ForwardingObserver forward(observer);
    while (m.run.stop == StopReason::none) {
        step_with(m, forward);
        // Checked after each step, so a failure ends the run before another instruction starts; a
        // stop reason already set is kept.
        if (observer.failed()) stop(m, StopReason::trace_error);
    }
}

void run_recorded(Machine& m, RunRecorder& recorder, StepObserver* observer) {
    // With nothing to record, the cheaper loops are used.
    if (!recorder.active()) {
        if (observer != nullptr) {
            run_observed(m, *observer);
        } else {
            run(m);
        }
        return;
    }
    if (recorder.profiler) recorder.profiler->start(m.cpu.pc, m.cpu.sp, m.cpu.cycles);
    if (observer == nullptr) {
        NoObserver none;
        RecordingObserver<NoObserver> recording(none, recorder);
        while (m.run.stop == StopReason::none) step_with(m, recording);
    } else {
        ForwardingObserver forward(*observer);
        // The recording observer wraps the forwarding one and passes each event on before doing
        // its own work.
        RecordingObserver<ForwardingObserver> recording(forward, recorder);
        while (m.run.stop == StopReason::none) {
            step_with(m, recording);
            if (observer->failed()) stop(m, StopReason::trace_error);
        }
    }
    // Reached whatever the reason for the stop, so the profile is closed at the final cycle count.
    if (recorder.profiler) recorder.profiler->finish(m.cpu.cycles);
}

}  // namespace tms7::sim
