// The debugger's engine: a simulated machine under control, with
// breakpoints, watchpoints, stepping by instruction and by source line, a
// shadow call stack, and a bounded recorded history that execution can run
// back through. Going back restores a periodic snapshot and executes forward
// again from it; serial input is recorded as the program takes it, so that
// re-execution sees the same bytes, and output made again is not sent twice.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "image/image.h"
#include "sim/bus.h"
#include "sim/cpu.h"
#include "sim/host.h"
#include "sim/machine.h"
#include "sim/program_names.h"

namespace tms7::dbg {

// Everything of a machine that changes as it runs (its layout does not).
struct MachineState {
    sim::CpuState cpu;
    std::array<char8_t, 0x10000> memory{};
    sim::Peripherals peripherals;
    sim::Acia acia;
    sim::RunControl run;
};
MachineState capture_state(const sim::Machine& m);
void restore_state(sim::Machine& m, const MachineState& state);
// Equal registers, memory, peripherals, timers, serial port and counts (the
// run's controls, such as when events are looked at next, are left out).
bool same_state(const MachineState& a, const MachineState& b);

struct DebugConfig {
    sim::MachineConfig machine;
    std::uint64_t history_bytes = 256ull << 20;
    std::uint64_t snapshot_cycles = 1u << 18;  // cycles between two snapshots
};

using Condition = std::function<bool(const sim::Machine&)>;

// How many of a breakpoint's hits stop the run: the Nth and every one after
// (at_least), only the Nth (equal), each one after the Nth (above), those
// before the Nth (below), or every Nth (multiple).
struct HitRule {
    enum class Kind : std::uint8_t { always, at_least, equal, above, below, multiple };
    Kind kind = Kind::always;
    std::uint64_t count = 0;
    bool stops(std::uint64_t hits) const;
};
// "N", ">= N", "== N", "> N", "< N" or "% N" (N from 1); nullopt for another text.
std::optional<HitRule> parse_hit_rule(std::string_view text);

struct Breakpoint {
    int id = 0;
    std::uint16_t address = 0;
    bool enabled = true;
    bool temporary = false;
    Condition condition;  // empty: always
    std::uint64_t hits = 0;  // times reached with the condition true
    std::string condition_text;  // the condition as written, for listings
    HitRule hit_rule;
    std::string hit_text;
    std::uint64_t ignore = 0;  // arrivals with the condition true still to pass over
};

enum class WatchKind : std::uint8_t { write, read, access };

// A watched range of the address space: register-file bytes (0000-00FF),
// peripheral registers (0100-01FF) or memory. A write watch stops when an
// instruction changes a byte of the range, a read watch when an instruction
// reads one (its own fetch is not a read), an access watch at either. While
// a read or access watch is enabled the machine executes with its read
// hook, which looks at every register-file read. A condition is evaluated
// after the instruction that wrote or read: false goes on.
struct Watchpoint {
    int id = 0;
    std::uint16_t first = 0, last = 0;
    WatchKind kind = WatchKind::write;
    bool enabled = true;
    Condition condition;  // empty: always
    std::string condition_text;
};

enum class StopKind : std::uint8_t {
    none,
    step_done,     // stepi, nexti, finish, step, next, until reached their end
    breakpoint,
    watchpoint,
    program_stop,  // the machine stopped by itself (IDLE for ever, strict opcode, ...)
    cycle_limit,
    interrupted,   // the stop flag was raised
    history_start, // going back reached the oldest recorded state
    no_frame,      // finish with no routine to finish
};

struct StopEvent {
    StopKind kind = StopKind::none;
    int id = 0;                    // the breakpoint or watchpoint
    std::uint16_t pc = 0;          // where the machine stands
    std::uint16_t address = 0;     // the byte a watchpoint saw change
    std::uint8_t old_value = 0, new_value = 0;
    std::uint16_t instruction_pc = 0;  // the instruction that changed it
    bool read = false;             // the watchpoint saw a read of new_value, not a change
    sim::StopReason machine_reason = sim::StopReason::none;
};

using sim::Frame;
using sim::FrameKind;

struct HistoryInfo {
    std::uint64_t oldest_cycle = 0, oldest_instruction = 0;
    std::uint64_t newest_cycle = 0, newest_instruction = 0;
    std::uint64_t bytes = 0;
    std::size_t snapshots = 0;
};

class Debugger {
public:
    // A machine laid out as `config` says with `image` loaded and reset. False
    // from ok() with error() when the layout fails. `host` gives the serial
    // input and takes the output; it must outlive the debugger.
    Debugger(const Image& image, const DebugConfig& config, sim::SimHost& host,
             const sim::ProgramNames* names = nullptr);
    ~Debugger();
    Debugger(const Debugger&) = delete;
    Debugger& operator=(const Debugger&) = delete;
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    const sim::Machine& machine() const { return *machine_; }
    MachineState state() const { return capture_state(*machine_); }

    int add_breakpoint(std::uint16_t address, Condition condition = {}, bool temporary = false);
    int add_watchpoint(std::uint16_t first, std::uint16_t last, WatchKind kind = WatchKind::write);
    bool enable(int id, bool on);
    // A breakpoint's or watchpoint's condition (empty: none), evaluated each
    // time it is reached or sees its bytes: false goes on at once. `text` is
    // kept for listings.
    bool set_condition(int id, Condition condition, std::string text);
    // Which hits stop (the count starts again from 0).
    bool set_hit_rule(int id, HitRule rule, std::string text);
    // The next `count` hits (arrivals with the condition true) go on; they
    // count as hits. False for an id that is no breakpoint.
    bool set_ignore_count(int id, std::uint64_t count);
    bool remove(int id);
    const std::vector<Breakpoint>& breakpoints() const { return breakpoints_; }
    const std::vector<Watchpoint>& watchpoints() const { return watchpoints_; }

    // The flag another thread raises to stop a run; checked every few
    // thousand instructions. Cleared by each command that runs.
    void set_stop_flag(std::atomic<bool>* flag) { stop_flag_ = flag; }
    // At most this many cycles more per command (NEVER: no limit).
    void set_cycle_budget(std::uint64_t cycles) { budget_ = cycles; }

    StopEvent cont();
    StopEvent stepi(std::uint64_t count = 1);
    StopEvent nexti(std::uint64_t count = 1);
    StopEvent finish();
    StopEvent until(std::uint16_t address);
    // By source line (with debug information; by instruction without it).
    StopEvent step();
    StopEvent next();
    // Requests interrupt `level` 1-5 now (the chip takes it when enabled).
    bool raise_interrupt(int level);
    // A change made from outside the program (a register or memory byte set
    // by hand, a value given at start): applied now and again whenever
    // execution replays this moment, so going back and forward keeps it.
    // Made in the past, it ends the recorded future, as a raised interrupt
    // does.
    void modify(std::function<void(sim::Machine&)> change);
    // An undefined opcode stops the run (the simulator's --strict); kept
    // across every state restored from the history.
    void set_strict(bool strict);

    StopEvent reverse_stepi(std::uint64_t count = 1);
    StopEvent reverse_continue();
    StopEvent reverse_finish();
    StopEvent reverse_step();
    StopEvent reverse_next();

    HistoryInfo history() const;
    std::uint64_t history_start() const { return history().oldest_cycle; }
    const std::vector<Frame>& backtrace() const { return frames_; }

    struct Snapshot;  // one recorded state (engine.cpp)

private:
    // An interrupt raised (level 1..5) or a change made by hand (level 0),
    // at the cycle it was made.
    struct Injection {
        std::uint64_t cycle;
        int level;
        std::function<void(sim::Machine&)> change;
    };
    void forget_future();
    class RecordingHost;
    enum class Goal : std::uint8_t { none, count, address_sp, line };

    bool tick(bool honour_breaks);
    void track(std::uint16_t pre_pc, std::uint8_t pre_sp, std::uint64_t pre_instructions);
    StopEvent forward(Goal goal, std::uint64_t count, std::uint16_t address, std::uint8_t sp, bool over_calls);
    StopEvent run_fast(Goal goal, std::uint16_t address, std::uint8_t sp);
    StopEvent run_to(Goal goal, std::uint16_t address, std::uint8_t sp);
    StopEvent breakpoint_hit(int id);
    void set_marks(bool on, std::uint16_t goal_address, bool goal);
    void take_snapshot();
    // Puts the machine, the host's input, the frames and the pulse level back as snapshot i holds them.
    void restore_snapshot(std::size_t i);
    bool strict_ = false;
    void trim_history();
    void replay_to(std::uint64_t cycle);
    void set_break_bits(bool on);
    void apply_injections();
    bool at_breakpoint(int& id);
    bool watch_changed(StopEvent& event);
    // The run stopped at a watched read: the event of the read or access
    // watchpoint that covers it.
    bool read_seen(StopEvent& event);
    void set_read_bits();
    std::vector<std::uint16_t> read_marks_;  // addresses given AT_READ_WATCH
    std::vector<std::uint16_t> read_hooks_;  // and of them those given AT_READ_HOOK
    bool watch_differs() const;
    void load_watch_values();
    std::uint64_t previous_position(std::uint64_t before);
    StopEvent reverse_by_line(bool over_calls);
    std::optional<std::pair<std::uint32_t, std::uint32_t>> line_of(std::uint16_t address) const;
    // The statement of `address`: its line, or for a line of a macro
    // expansion the source line of the outermost macro call; `start` says
    // whether the address is the first of that statement's code.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> statement_of(std::uint16_t address, bool& start) const;
    StopEvent stopped(StopKind kind);
    StopEvent at_history_start();

    std::unique_ptr<sim::Machine> machine_;
    std::unique_ptr<RecordingHost> host_;
    const sim::ProgramNames* names_ = nullptr;
    DebugConfig config_;
    std::string error_;
    std::vector<Breakpoint> breakpoints_;
    std::vector<Watchpoint> watchpoints_;
    std::vector<std::uint8_t> watch_values_;
    int next_id_ = 1;
    std::atomic<bool>* stop_flag_ = nullptr;
    std::uint64_t budget_ = sim::NEVER;
    std::vector<Frame> frames_;
    std::deque<Snapshot> snapshots_;
    std::vector<Injection> injections_;
    std::uint64_t frontier_ = 0;  // the latest cycle ever reached
    std::uint64_t frontier_instructions_ = 0;  // the instruction count there
    // The machine is at the latest moment reached so far.
    void reach_frontier();
    std::uint64_t next_snapshot_ = 0;
    int pulse_level_ = 0;         // INT1/INT3 pin raised for one step
    // The interrupt handlers' addresses: the fast run, which keeps calls and
    // returns on the call stack itself, stops at them to push their frames.
    std::vector<std::uint16_t> marks_;
};

}  // namespace tms7::dbg
