// The debugger's engine: one step at a time with its bookkeeping (the call
// stack, snapshots, recorded input), the forward commands over it, and the
// backward ones as searches through re-executed history.
#include "dbg/engine.h"

#include <algorithm>

#include "debug/debug_index.h"
#include "sim/cpu.h"
#include "sim/peripherals.h"
#include "sim/profile.h"

namespace tms7::dbg {

using sim::Machine;
using sim::NEVER;

namespace {

bool same_timer(const sim::Timer& a, const sim::Timer& b) {
    return a.reload == b.reload && a.prescale == b.prescale && a.control == b.control && a.capture == b.capture &&
           a.tick_cycles == b.tick_cycles && a.running == b.running && a.origin == b.origin &&
           a.origin_value == b.origin_value && a.origin_phase == b.origin_phase &&
           a.next_underflow == b.next_underflow;
}

bool same_peripherals(const sim::Peripherals& a, const sim::Peripherals& b) {
    return a.iocnt0 == b.iocnt0 && a.iocnt1 == b.iocnt1 && a.iocnt2 == b.iocnt2 &&
           std::equal(a.port_latch, a.port_latch + 4, b.port_latch) &&
           std::equal(a.port_ddr, a.port_ddr + 4, b.port_ddr) &&
           std::equal(a.port_pins, a.port_pins + 4, b.port_pins) && a.t1_latch_high == b.t1_latch_high &&
           a.t2_latch_high == b.t2_latch_high && a.serial_mode_next == b.serial_mode_next &&
           a.storage == b.storage && same_timer(a.timer1, b.timer1) && same_timer(a.timer2, b.timer2) &&
           a.pin1 == b.pin1 && a.pin3 == b.pin3;
}

bool same_acia(const sim::Acia& a, const sim::Acia& b) {
    return a.base == b.base && a.line == b.line && a.control == b.control && a.in_reset == b.in_reset &&
           a.receiver_on == b.receiver_on && a.receive_data == b.receive_data && a.held == b.held &&
           a.rdrf == b.rdrf && a.ovrn == b.ovrn && a.tdre == b.tdre && a.input_ended == b.input_ended &&
           a.output_failed == b.output_failed && a.transmit_done == b.transmit_done &&
           a.next_receive == b.next_receive && a.bytes_sent == b.bytes_sent &&
           a.idle_status_reads == b.idle_status_reads;
}

}  // namespace

MachineState capture_state(const Machine& m) {
    MachineState s;
    s.cpu = m.cpu;
    s.memory = m.memory;
    s.peripherals = m.peripherals;
    s.acia = m.acia;
    s.run = m.run;
    return s;
}

void restore_state(Machine& m, const MachineState& s) {
    m.cpu = s.cpu;
    m.memory = s.memory;
    m.peripherals = s.peripherals;
    m.acia = s.acia;
    m.run = s.run;
}

bool same_state(const MachineState& a, const MachineState& b) {
    const sim::CpuState &x = a.cpu, &y = b.cpu;
    return x.pc == y.pc && x.sp == y.sp && x.st == y.st && x.idle == y.idle &&
           x.instruction_pc == y.instruction_pc && x.cycles == y.cycles && x.instructions == y.instructions &&
           a.memory == b.memory && same_peripherals(a.peripherals, b.peripherals) && same_acia(a.acia, b.acia);
}

// The serial port's host as the debugger sees it: every answer of the real
// host is logged, and while the machine runs again through its history the
// log answers instead and nothing reaches the real host.
class Debugger::RecordingHost : public sim::SimHost {
public:
    struct Event {
        std::uint8_t result;  // ReceiveResult, or whether a byte went out
        std::uint8_t byte;
    };
    RecordingHost(sim::SimHost& live, const Machine& m, const std::uint64_t& frontier)
        : live_(live), m_(m), frontier_(frontier) {}

    sim::ReceiveResult receive(std::uint8_t& byte, bool may_wait) override {
        if (replaying()) {
            const Event& e = log_[cursor_++ - base_];
            byte = e.byte;
            return static_cast<sim::ReceiveResult>(e.result);
        }
        sim::ReceiveResult result = live_.receive(byte, may_wait);
        append({static_cast<std::uint8_t>(result), byte});
        return result;
    }
    bool transmit(std::uint8_t byte) override {
        if (replaying()) return log_[cursor_++ - base_].result != 0;
        bool sent = live_.transmit(byte);
        append({static_cast<std::uint8_t>(sent), byte});
        return sent;
    }
    bool output_failed() const override { return !replaying() && live_.output_failed(); }
    void warning(std::string_view text) override {
        if (m_.cpu.cycles >= frontier_) live_.warning(text);
    }

    std::uint64_t cursor() const { return cursor_; }
    void seek(std::uint64_t cursor) { cursor_ = cursor; }
    // Forgets the events before `cursor` (no snapshot reaches them) and those
    // from the cursor on (a changed future).
    void forget_before(std::uint64_t cursor) {
        if (cursor <= base_) return;
        log_.erase(log_.begin(), log_.begin() + static_cast<std::ptrdiff_t>(cursor - base_));
        base_ = cursor;
    }
    void forget_after_cursor() { log_.resize(cursor_ - base_); }
    std::uint64_t bytes() const { return log_.capacity() * sizeof(Event); }

private:
    bool replaying() const { return cursor_ < base_ + log_.size(); }
    void append(Event e) {
        log_.push_back(e);
        ++cursor_;
    }
    sim::SimHost& live_;
    const Machine& m_;
    const std::uint64_t& frontier_;
    std::vector<Event> log_;
    std::uint64_t base_ = 0, cursor_ = 0;
};

struct Debugger::Snapshot {
    MachineState state;
    std::uint64_t host_cursor = 0;
    std::vector<Frame> frames;
    int pulse_level = 0;
};

Debugger::Debugger(const Image& image, const DebugConfig& config, sim::SimHost& host,
                   const sim::ProgramNames* names)
    : machine_(std::make_unique<Machine>()), names_(names), config_(config) {
    if (config_.snapshot_cycles == 0) config_.snapshot_cycles = 1;
    Machine& m = *machine_;
    host_ = std::make_unique<RecordingHost>(host, m, frontier_);
    m.host = host_.get();
    if (!sim::configure_machine(m, config.machine, image, error_)) {
        if (error_.empty()) error_ = "the machine could not be laid out";
        return;
    }
    sim::reset_cpu(m);
    m.cpu.cycles = 0;
    m.cpu.instructions = 0;
    for (int level = 1; level <= 5; ++level) {
        std::uint16_t vector = sim::interrupt_vector(level);
        if (m.regions[vector] == sim::Region::rom) {
            marks_.push_back(static_cast<std::uint16_t>((static_cast<std::uint8_t>(m.memory[vector]) << 8) |
                                                        static_cast<std::uint8_t>(m.memory[vector + 1])));
        }
    }
    take_snapshot();
}

Debugger::~Debugger() = default;

// ---- breakpoints and watchpoints ----

void Debugger::set_break_bits(bool on) {
    Machine& m = *machine_;
    for (const Breakpoint& b : breakpoints_) m.attributes[b.address] &= static_cast<std::uint8_t>(~sim::AT_BREAK);
    if (!on) return;
    for (const Breakpoint& b : breakpoints_) {
        if (b.enabled) m.attributes[b.address] |= sim::AT_BREAK;
    }
}

int Debugger::add_breakpoint(std::uint16_t address, Condition condition, bool temporary) {
    Breakpoint b;
    b.id = next_id_;
    b.address = address;
    b.temporary = temporary;
    b.condition = std::move(condition);
    breakpoints_.push_back(std::move(b));
    set_break_bits(true);
    return next_id_++;
}

bool Debugger::set_condition(int id, Condition condition, std::string text) {
    auto set = [&](auto& point) {
        point.condition = std::move(condition);
        point.condition_text = point.condition ? std::move(text) : std::string();
        return true;
    };
    for (Breakpoint& b : breakpoints_) {
        if (b.id == id) return set(b);
    }
    for (Watchpoint& w : watchpoints_) {
        if (w.id == id) return set(w);
    }
    return false;
}

bool Debugger::set_ignore_count(int id, std::uint64_t count) {
    for (Breakpoint& b : breakpoints_) {
        if (b.id != id) continue;
        b.ignore = count;
        return true;
    }
    return false;
}

bool Debugger::set_hit_rule(int id, HitRule rule, std::string text) {
    for (Breakpoint& b : breakpoints_) {
        if (b.id != id) continue;
        b.hit_rule = rule;
        b.hit_text = rule.kind == HitRule::Kind::always ? std::string() : std::move(text);
        b.hits = 0;
        return true;
    }
    return false;
}

bool HitRule::stops(std::uint64_t hits) const {
    switch (kind) {
    case Kind::always: return true;
    case Kind::at_least: return hits >= count;
    case Kind::equal: return hits == count;
    case Kind::above: return hits > count;
    case Kind::below: return hits < count;
    case Kind::multiple: return count != 0 && hits % count == 0;
    }
    return true;
}

std::optional<HitRule> parse_hit_rule(std::string_view text) {
    auto skip = [&] {
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    };
    skip();
    HitRule rule;
    rule.kind = HitRule::Kind::at_least;
    static const std::pair<std::string_view, HitRule::Kind> operators[] = {
        {">=", HitRule::Kind::at_least}, {"==", HitRule::Kind::equal}, {">", HitRule::Kind::above},
        {"<", HitRule::Kind::below},     {"%", HitRule::Kind::multiple}, {"=", HitRule::Kind::equal}};
    for (const auto& [op, kind] : operators) {
        if (text.starts_with(op)) {
            rule.kind = kind;
            text.remove_prefix(op.size());
            break;
        }
    }
    skip();
    if (text.empty() || text.size() > 18 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    std::uint64_t n = 0;
    for (char c : text) n = n * 10 + static_cast<std::uint64_t>(c - '0');
    if (n == 0 && rule.kind != HitRule::Kind::above && rule.kind != HitRule::Kind::at_least) return std::nullopt;
    rule.count = n;
    return rule;
}

int Debugger::add_watchpoint(std::uint16_t first, std::uint16_t last, WatchKind kind) {
    if (last < first) return 0;
    Watchpoint w;
    w.id = next_id_;
    w.first = first;
    w.last = last;
    w.kind = kind;
    watchpoints_.push_back(std::move(w));
    set_read_bits();
    return next_id_++;
}

void Debugger::set_read_bits() {
    Machine& m = *machine_;
    for (std::uint16_t a : read_marks_) m.attributes[a] &= static_cast<std::uint8_t>(~sim::AT_READ_WATCH);
    for (std::uint16_t a : read_hooks_) m.attributes[a] &= static_cast<std::uint8_t>(~sim::AT_READ_HOOK);
    read_marks_.clear();
    read_hooks_.clear();
    for (const Watchpoint& w : watchpoints_) {
        if (!w.enabled || w.kind == WatchKind::write) continue;
        for (std::uint32_t a = w.first; a <= w.last; ++a) {
            auto address = static_cast<std::uint16_t>(a);
            if (m.attributes[address] & sim::AT_READ_WATCH) continue;
            m.attributes[address] |= sim::AT_READ_WATCH;
            read_marks_.push_back(address);
            // Bus reads of plain memory take the slow path, which sees the mark.
            if ((m.attributes[address] & sim::AT_READ_HOOK) == 0) {
                m.attributes[address] |= sim::AT_READ_HOOK;
                read_hooks_.push_back(address);
            }
        }
    }
    m.watch_reads = !read_marks_.empty();
}

bool Debugger::read_seen(StopEvent& event) {
    const Machine& m = *machine_;
    if (m.run.stop != sim::StopReason::watched_read) return false;
    for (const Watchpoint& w : watchpoints_) {
        if (!w.enabled || w.kind == WatchKind::write || m.read_address < w.first || m.read_address > w.last ||
            (w.condition && !w.condition(m))) {
            continue;
        }
        event.kind = StopKind::watchpoint;
        event.id = w.id;
        event.address = m.read_address;
        event.old_value = event.new_value = sim::bus_peek(m, m.read_address);
        event.instruction_pc = m.run.stop_pc;
        event.read = true;
        event.pc = m.cpu.pc;
        return true;
    }
    return false;
}

bool Debugger::enable(int id, bool on) {
    for (Breakpoint& b : breakpoints_) {
        if (b.id == id) {
            b.enabled = on;
            set_break_bits(true);
            return true;
        }
    }
    for (Watchpoint& w : watchpoints_) {
        if (w.id == id) {
            w.enabled = on;
            set_read_bits();
            return true;
        }
    }
    return false;
}

bool Debugger::remove(int id) {
    set_break_bits(false);
    auto b = std::find_if(breakpoints_.begin(), breakpoints_.end(), [&](const Breakpoint& x) { return x.id == id; });
    bool found = b != breakpoints_.end();
    if (found) breakpoints_.erase(b);
    set_break_bits(true);
    auto w = std::find_if(watchpoints_.begin(), watchpoints_.end(), [&](const Watchpoint& x) { return x.id == id; });
    if (w != watchpoints_.end()) {
        watchpoints_.erase(w);
        set_read_bits();
        found = true;
    }
    return found;
}

bool Debugger::at_breakpoint(int& id) {
    const Machine& m = *machine_;
    if ((m.attributes[m.cpu.pc] & sim::AT_BREAK) == 0 || m.cpu.idle) return false;
    // Conditions and hit counts cost only here, where a breakpoint is reached.
    for (Breakpoint& b : breakpoints_) {
        if (!b.enabled || b.address != m.cpu.pc) continue;
        if (b.condition && !b.condition(m)) continue;
        ++b.hits;
        if (b.ignore > 0) {
            --b.ignore;
            continue;
        }
        if (!b.hit_rule.stops(b.hits)) continue;
        id = b.id;
        return true;
    }
    return false;
}

void Debugger::load_watch_values() {
    watch_values_.clear();
    for (const Watchpoint& w : watchpoints_) {
        for (std::uint32_t a = w.first; a <= w.last; ++a) watch_values_.push_back(sim::bus_peek(*machine_, static_cast<std::uint16_t>(a)));
    }
}

bool Debugger::watch_differs() const {
    const Machine& m = *machine_;
    std::size_t i = 0;
    for (const Watchpoint& w : watchpoints_) {
        bool reports = w.enabled && w.kind != WatchKind::read;
        for (std::uint32_t a = w.first; a <= w.last; ++a, ++i) {
            if (reports && sim::bus_peek(m, static_cast<std::uint16_t>(a)) != watch_values_[i]) return true;
        }
    }
    return false;
}

bool Debugger::watch_changed(StopEvent& event) {
    const Machine& m = *machine_;
    std::size_t i = 0;
    bool changed = false;
    for (const Watchpoint& w : watchpoints_) {
        for (std::uint32_t a = w.first; a <= w.last; ++a, ++i) {
            auto address = static_cast<std::uint16_t>(a);
            sim::Region region = m.regions[address];
            std::uint8_t now = region == sim::Region::on_chip || region == sim::Region::acia
                                   ? sim::bus_peek(m, address)
                                   : static_cast<std::uint8_t>(m.memory[address]);
            if (now == watch_values_[i]) continue;
            if (!changed && w.enabled && w.kind != WatchKind::read && (!w.condition || w.condition(m))) {
                changed = true;
                event.kind = StopKind::watchpoint;
                event.id = w.id;
                event.address = static_cast<std::uint16_t>(a);
                event.old_value = watch_values_[i];
                event.new_value = now;
                event.instruction_pc = m.cpu.instruction_pc;
            }
            watch_values_[i] = now;
        }
    }
    return changed;
}

// ---- one step ----

void Debugger::apply_injections() {
    Machine& m = *machine_;
    for (const Injection& in : injections_) {
        if (in.cycle != m.cpu.cycles) continue;
        if (in.change) {
            in.change(m);
            m.run.next_event = 0;
            continue;
        }
        sim::Peripherals& p = m.peripherals;
        switch (in.level) {
        case 1: p.pin1 = true; pulse_level_ = 1; break;
        case 2: p.iocnt0 |= 0x08; break;
        case 3: p.pin3 = true; pulse_level_ = 3; break;
        case 4: p.iocnt1 |= 0x02; break;
        case 5: p.iocnt1 |= 0x08; break;
        default: break;
        }
        m.run.next_event = 0;
    }
}

// Keeps the shadow call stack: an interrupt taken before the instruction, a
// call or a return by the instruction, and frames whose bytes the stack
// pointer has left behind (a program that moves its stack itself).
void Debugger::track(std::uint16_t pre_pc, std::uint8_t pre_sp, std::uint64_t pre_instructions) {
    const Machine& m = *machine_;
    bool executed = m.cpu.instructions != pre_instructions;
    std::uint16_t started = executed ? m.cpu.instruction_pc : m.cpu.pc;
    if (started != pre_pc) {
        // An interrupt pushed ST and the PC: three bytes.
        frames_.push_back({FrameKind::interrupt, started, pre_pc, static_cast<std::uint8_t>(pre_sp + 3), pre_pc});
        if (pulse_level_ != 0) {
            Machine& mm = *machine_;
            (pulse_level_ == 1 ? mm.peripherals.pin1 : mm.peripherals.pin3) = false;
            pulse_level_ = 0;
            sim::update_interrupt_lines(mm);
        }
    }
    if (executed) {
        auto op = static_cast<std::uint8_t>(m.memory[m.cpu.instruction_pc]);
        if (sim::STACK_EFFECT[op] == sim::StackEffect::call) {
            std::uint8_t sp = m.cpu.sp;
            auto ret = static_cast<std::uint16_t>(
                (static_cast<std::uint8_t>(m.memory[static_cast<std::uint8_t>(sp - 1)]) << 8) |
                static_cast<std::uint8_t>(m.memory[sp]));
            frames_.push_back({op >= 0xE8 ? FrameKind::trap : FrameKind::call, m.cpu.pc, ret, sp, m.cpu.instruction_pc});
        }
    }
    while (!frames_.empty() && m.cpu.sp < frames_.back().sp) frames_.pop_back();
    if (frames_.size() > sim::MAX_FRAMES) frames_.erase(frames_.begin());
}

// One step of the machine with its bookkeeping; true when it stopped at a
// breakpoint before executing (an interrupt's vector).
bool Debugger::tick(bool honour_breaks) {
    Machine& m = *machine_;
    if (!injections_.empty()) apply_injections();
    std::uint16_t pre_pc = m.cpu.pc;
    std::uint8_t pre_sp = m.cpu.sp;
    std::uint64_t pre_instructions = m.cpu.instructions;
    m.run.stop = sim::StopReason::none;
    bool sitting = (m.attributes[pre_pc] & sim::AT_BREAK) != 0;
    if (sitting) m.attributes[pre_pc] &= static_cast<std::uint8_t>(~sim::AT_BREAK);
    sim::step(m);
    if (sitting) m.attributes[pre_pc] |= sim::AT_BREAK;
    track(pre_pc, pre_sp, pre_instructions);
    if (m.cpu.cycles > frontier_) reach_frontier();
    if (m.cpu.cycles >= next_snapshot_ && m.cpu.cycles >= frontier_) take_snapshot();
    return honour_breaks && m.run.stop == sim::StopReason::address && m.cpu.instructions == pre_instructions;
}

// ---- history ----

void Debugger::restore_snapshot(std::size_t i) {
    const auto& snapshot = snapshots_[i];
    restore_state(*machine_, snapshot.state);
    host_->seek(snapshot.host_cursor);
    frames_ = snapshot.frames;
    pulse_level_ = snapshot.pulse_level;
    machine_->run.strict = strict_;
    if (!injections_.empty()) apply_injections();
}

void Debugger::take_snapshot() {
    snapshots_.push_back({capture_state(*machine_), host_->cursor(), frames_, pulse_level_});
    std::uint64_t at = machine_->cpu.cycles;
    next_snapshot_ = at + config_.snapshot_cycles < at ? NEVER : at + config_.snapshot_cycles;
    trim_history();
}

void Debugger::trim_history() {
    std::uint64_t each = sizeof(Snapshot);
    while (snapshots_.size() > 1 && snapshots_.size() * each + host_->bytes() > config_.history_bytes) {
        snapshots_.pop_front();
        host_->forget_before(snapshots_.front().host_cursor);
    }
}

void Debugger::reach_frontier() {
    frontier_ = machine_->cpu.cycles;
    frontier_instructions_ = machine_->cpu.instructions;
}

HistoryInfo Debugger::history() const {
    HistoryInfo h;
    h.oldest_cycle = snapshots_.front().state.cpu.cycles;
    h.oldest_instruction = snapshots_.front().state.cpu.instructions;
    h.newest_cycle = frontier_;
    h.newest_instruction = frontier_instructions_;
    h.snapshots = snapshots_.size();
    h.bytes = snapshots_.size() * sizeof(Snapshot) + host_->bytes();
    return h;
}

void Debugger::replay_to(std::uint64_t cycle) {
    Machine& m = *machine_;
    auto it = std::upper_bound(snapshots_.begin(), snapshots_.end(), cycle,
                               [](std::uint64_t c, const Snapshot& s) { return c < s.state.cpu.cycles; });
    if (it != snapshots_.begin()) --it;
    if (m.cpu.cycles > cycle || m.cpu.cycles < it->state.cpu.cycles) {
        restore_snapshot(static_cast<std::size_t>(it - snapshots_.begin()));
    }
    set_break_bits(false);
    while (m.cpu.cycles < cycle) {
        std::uint64_t before = m.cpu.cycles;
        tick(false);
        if (m.cpu.cycles == before) break;
    }
    set_break_bits(true);
    // What was injected at this very moment is part of the state shown here
    // (the next step would apply it again, to the same effect).
    if (!injections_.empty()) apply_injections();
}

// The latest recorded state before the current one that `hit` accepts
// (called after each step of the re-execution, newest last); the machine is
// left there. At none, the machine goes to the oldest state.
template <class Hit>
static bool search_back(Machine& m, std::uint64_t now, std::deque<Debugger::Snapshot>& snapshots, Hit&& hit,
                        std::function<void(std::size_t)> restore, std::function<void()> tick, std::uint64_t& found) {
    std::size_t i = snapshots.size();
    while (i > 0 && snapshots[i - 1].state.cpu.cycles >= now) --i;
    std::uint64_t end = now;
    bool inclusive = false;
    while (i > 0) {
        --i;
        restore(i);
        bool any = false;
        if (i == 0 && hit()) {
            any = true;
            found = m.cpu.cycles;
        }
        while (m.cpu.cycles < end) {
            std::uint64_t before = m.cpu.cycles;
            tick();
            if (m.cpu.cycles == before) break;
            if ((m.cpu.cycles < end || (inclusive && m.cpu.cycles == end)) && hit()) {
                any = true;
                found = m.cpu.cycles;
            }
        }
        if (any) return true;
        end = snapshots[i].state.cpu.cycles;
        inclusive = true;
    }
    return false;
}

StopEvent Debugger::at_history_start() {
    replay_to(snapshots_.front().state.cpu.cycles);
    return stopped(StopKind::history_start);
}

StopEvent Debugger::stopped(StopKind kind) {
    StopEvent e;
    e.kind = kind;
    e.pc = machine_->cpu.pc;
    e.machine_reason = machine_->run.stop;
    return e;
}

// ---- forward ----

StopEvent Debugger::forward(Goal goal, std::uint64_t count, std::uint16_t address, std::uint8_t sp, bool over_calls) {
    Machine& m = *machine_;
    if (stop_flag_ != nullptr) stop_flag_->store(false);
    load_watch_values();
    std::uint64_t start_cycles = m.cpu.cycles;
    std::size_t start_depth = frames_.size();
    bool at_start = false;
    // next goes by statements (a macro call with all of its expansion), step by lines.
    auto start_line = over_calls ? statement_of(m.cpu.pc, at_start) : line_of(m.cpu.pc);
    for (std::uint64_t n = 0;; ++n) {
        if ((n & 4095) == 4095 && stop_flag_ != nullptr && stop_flag_->load(std::memory_order_relaxed)) {
            stop_flag_->store(false);
            return stopped(StopKind::interrupted);
        }
        std::uint16_t pre_pc = m.cpu.pc;
        std::uint64_t pre_cycles = m.cpu.cycles;
        bool vector_break = tick(true);
        sim::StopReason r = m.run.stop;
        StopEvent e;
        if (!watchpoints_.empty() && watch_changed(e)) {
            e.pc = m.cpu.pc;
            return e;
        }
        if (read_seen(e)) return e;
        if (r != sim::StopReason::none && r != sim::StopReason::address && r != sim::StopReason::watched_read) {
            return stopped(r == sim::StopReason::cycle_limit ? StopKind::cycle_limit : StopKind::program_stop);
        }
        if (!vector_break && m.cpu.cycles == pre_cycles && m.cpu.pc == pre_pc) return stopped(StopKind::program_stop);
        int id = 0;
        if (at_breakpoint(id)) return breakpoint_hit(id);
        switch (goal) {
        case Goal::none: break;
        case Goal::count:
            if (--count == 0) return stopped(StopKind::step_done);
            break;
        case Goal::address_sp:
            if (m.cpu.pc == address && m.cpu.sp <= sp) return stopped(StopKind::step_done);
            break;
        case Goal::line: {
            if (over_calls && frames_.size() > start_depth) break;
            auto line = over_calls ? statement_of(m.cpu.pc, at_start) : line_of(m.cpu.pc);
            const LinkedLine* l = names_ != nullptr && names_->index() != nullptr ? names_->index()->line_at(m.cpu.pc) : nullptr;
            if (!line || l == nullptr) break;
            if (frames_.size() < start_depth || (line != start_line && (l->address == m.cpu.pc || l->call != 0))) {
                return stopped(StopKind::step_done);
            }
            break;
        }
        }
        if (budget_ != NEVER && m.cpu.cycles - start_cycles >= budget_) return stopped(StopKind::cycle_limit);
    }
}

StopEvent Debugger::breakpoint_hit(int id) {
    auto b = std::find_if(breakpoints_.begin(), breakpoints_.end(), [&](const Breakpoint& x) { return x.id == id; });
    if (b->temporary) remove(id);
    StopEvent e = stopped(StopKind::breakpoint);
    e.id = id;
    return e;
}

void Debugger::set_marks(bool on, std::uint16_t goal_address, bool goal) {
    Machine& m = *machine_;
    for (std::uint16_t a : marks_) {
        if (on) {
            m.attributes[a] |= sim::AT_BREAK;
        } else {
            m.attributes[a] &= static_cast<std::uint8_t>(~sim::AT_BREAK);
        }
    }
    if (goal) {
        if (on) {
            m.attributes[goal_address] |= sim::AT_BREAK;
        } else {
            m.attributes[goal_address] &= static_cast<std::uint8_t>(~sim::AT_BREAK);
        }
    }
    if (!on) set_break_bits(true);
}

// Runs with the simulator's call-tracking loop between the marked addresses
// (breakpoints, interrupt handlers, the goal), doing only the marked
// instructions one by one with their bookkeeping: the same machine states
// and call stack as forward() (the simulator's events are looked at again
// at a stop, which changes nothing), near the plain loop's speed. Watched
// bytes are compared at the end of each slice, and a slice that changed one
// is run again step by step to find the instruction.
StopEvent Debugger::run_fast(Goal goal, std::uint16_t address, std::uint8_t sp) {
    Machine& m = *machine_;
    if (stop_flag_ != nullptr) stop_flag_->store(false);
    const std::uint64_t start_cycles = m.cpu.cycles;
    const std::uint64_t user_limit = m.run.cycle_limit;
    std::uint64_t interrupts = m.cpu.interrupts;
    const bool watching = !watchpoints_.empty();
    StopEvent e;
    // Each arrival at a breakpoint is looked at once (a hit rule counts it).
    std::uint64_t looked_at = NEVER;
    auto breakpoint_here = [&](int& id) {
        if (m.cpu.cycles == looked_at) return false;
        looked_at = m.cpu.cycles;
        return at_breakpoint(id);
    };
    // One step with the bookkeeping; true when the command ends there.
    auto one = [&] {
        std::uint16_t pre_pc = m.cpu.pc;
        std::uint64_t pre_cycles = m.cpu.cycles;
        bool vector_break = tick(true);
        interrupts = m.cpu.interrupts;
        sim::StopReason r = m.run.stop;
        if (watching && watch_changed(e)) {
            e.pc = m.cpu.pc;
            return true;
        }
        if (read_seen(e)) return true;
        if (r != sim::StopReason::none && r != sim::StopReason::address && r != sim::StopReason::watched_read) {
            e = stopped(r == sim::StopReason::cycle_limit ? StopKind::cycle_limit : StopKind::program_stop);
            return true;
        }
        if (!vector_break && m.cpu.cycles == pre_cycles && m.cpu.pc == pre_pc) {
            e = stopped(StopKind::program_stop);
            return true;
        }
        int id = 0;
        if (breakpoint_here(id)) {
            e = breakpoint_hit(id);
            return true;
        }
        if (goal == Goal::address_sp && m.cpu.pc == address && m.cpu.sp <= sp) {
            e = stopped(StopKind::step_done);
            return true;
        }
        return false;
    };
    // A watched byte changed somewhere after `from`: back there and on one
    // step at a time to the instruction that changed it. False when each
    // change had a watchpoint's condition false: the machine is at `to`
    // again with the marks set, or, where the slice ended at an interrupt
    // handler's entry (inside a step), just past the handler's first
    // instruction, where stepping would be.
    auto find_change = [&](std::uint64_t from, std::uint64_t to) {
        set_marks(false, address, goal == Goal::address_sp);
        replay_to(from);
        load_watch_values();
        while (m.cpu.cycles < to) {
            std::uint64_t before = m.cpu.cycles;
            tick(false);
            if (watch_changed(e)) {
                e.pc = m.cpu.pc;
                return true;
            }
            if (read_seen(e)) return true;
            if (m.cpu.cycles == before) break;
        }
        if (m.cpu.cycles < to) {
            e = stopped(StopKind::watchpoint);
            return true;
        }
        set_marks(true, address, goal == Goal::address_sp);
        return false;
    };
    if (watching) load_watch_values();
    if (one()) return e;
    set_marks(true, address, goal == Goal::address_sp);
    for (;;) {
        std::uint64_t limit = std::min(next_snapshot_, user_limit);
        if (budget_ != NEVER) limit = std::min(limit, start_cycles + budget_);
        m.run.cycle_limit = limit;
        m.run.next_event = std::min(m.run.next_event, limit);
        m.run.stop = sim::StopReason::none;
        std::uint64_t slice_start = m.cpu.cycles;
        sim::run_tracking_calls(m, frames_);
        m.run.cycle_limit = user_limit;
        if (m.cpu.cycles > frontier_) reach_frontier();
        if (watching && watch_differs()) {
            sim::StopReason slice_stop = m.run.stop;
            if (find_change(slice_start, m.cpu.cycles)) return e;
            // Stepped through again: the frames, an interrupt's too, are kept.
            m.run.stop = slice_stop;
            interrupts = m.cpu.interrupts;
        }
        if (read_seen(e)) break;
        // First the frame of an interrupt just taken, so that a stop for
        // Ctrl-C or the budget at the handler's entry keeps it.
        if (m.cpu.interrupts != interrupts) {
            // Stopped at a handler's entry as the interrupt was taken.
            interrupts = m.cpu.interrupts;
            std::uint8_t top = m.cpu.sp;
            auto ret = static_cast<std::uint16_t>(
                (static_cast<std::uint8_t>(m.memory[static_cast<std::uint8_t>(top - 1)]) << 8) |
                static_cast<std::uint8_t>(m.memory[top]));
            frames_.push_back({FrameKind::interrupt, m.cpu.pc, ret, top, ret});
            if (frames_.size() > sim::MAX_FRAMES) frames_.erase(frames_.begin());
            if (pulse_level_ != 0) {
                (pulse_level_ == 1 ? m.peripherals.pin1 : m.peripherals.pin3) = false;
                pulse_level_ = 0;
                sim::update_interrupt_lines(m);
            }
        }
        sim::StopReason r = m.run.stop;
        if (budget_ != NEVER && m.cpu.cycles - start_cycles >= budget_) {
            // The budget may end on a breakpoint not yet looked at: the next
            // command would step off it unseen.
            int id = 0;
            e = breakpoint_here(id) ? breakpoint_hit(id) : stopped(StopKind::cycle_limit);
            break;
        }
        if (stop_flag_ != nullptr && stop_flag_->load(std::memory_order_relaxed)) {
            stop_flag_->store(false);
            e = stopped(StopKind::interrupted);
            break;
        }
        if (r == sim::StopReason::cycle_limit && m.cpu.cycles < user_limit) {
            if (m.cpu.cycles >= next_snapshot_) take_snapshot();
            continue;
        }
        if (r == sim::StopReason::watched_read) continue;  // a watchpoint's condition was false
        if (r != sim::StopReason::address) {
            e = stopped(r == sim::StopReason::cycle_limit ? StopKind::cycle_limit : StopKind::program_stop);
            break;
        }
        while (!frames_.empty() && m.cpu.sp < frames_.back().sp) frames_.pop_back();
        int id = 0;
        if (breakpoint_here(id)) {
            e = breakpoint_hit(id);
            break;
        }
        if (goal == Goal::address_sp && m.cpu.pc == address && m.cpu.sp <= sp) {
            e = stopped(StopKind::step_done);
            break;
        }
        if (one()) break;
    }
    set_marks(false, address, goal == Goal::address_sp);
    m.run.cycle_limit = user_limit;
    return e;
}

StopEvent Debugger::run_to(Goal goal, std::uint16_t address, std::uint8_t sp) { return run_fast(goal, address, sp); }

StopEvent Debugger::cont() { return run_to(Goal::none, 0, 0); }

StopEvent Debugger::stepi(std::uint64_t count) {
    if (count == 0) return stopped(StopKind::step_done);
    return forward(Goal::count, count, 0, 0, false);
}

StopEvent Debugger::nexti(std::uint64_t count) {
    StopEvent e = stopped(StopKind::step_done);
    for (std::uint64_t i = 0; i < count; ++i) {
        std::size_t depth = frames_.size();
        std::uint8_t sp = machine_->cpu.sp;
        e = stepi(1);
        if (e.kind != StopKind::step_done) return e;
        if (frames_.size() > depth && frames_.back().kind != FrameKind::interrupt) {
            e = run_to(Goal::address_sp, frames_.back().return_address, sp);
            if (e.kind != StopKind::step_done) return e;
        }
    }
    return e;
}

StopEvent Debugger::finish() {
    if (frames_.empty()) return stopped(StopKind::no_frame);
    const Frame f = frames_.back();
    return run_to(Goal::address_sp, f.return_address, static_cast<std::uint8_t>(f.sp - 1));
}

StopEvent Debugger::until(std::uint16_t address) { return run_to(Goal::address_sp, address, 0xFF); }

std::optional<std::pair<std::uint32_t, std::uint32_t>> Debugger::line_of(std::uint16_t address) const {
    if (names_ == nullptr || names_->index() == nullptr) return std::nullopt;
    const DebugIndex& index = *names_->index();
    const LinkedLine* l = index.line_at(address);
    if (l == nullptr) return std::nullopt;
    return std::make_pair(std::uint32_t{l->file}, l->line + (l->call << 20));
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> Debugger::statement_of(std::uint16_t address,
                                                                                bool& start) const {
    start = false;
    if (names_ == nullptr || names_->index() == nullptr) return std::nullopt;
    const DebugIndex& index = *names_->index();
    const LinkedLine* l = index.line_at(address);
    if (l == nullptr) return std::nullopt;
    if (l->call == 0) {
        start = l->address == address;
        return std::make_pair(std::uint32_t{l->file}, l->line);
    }
    std::vector<const DebugCall*> chain = index.call_chain(*l);
    if (chain.empty()) {
        start = l->address == address;
        return std::make_pair(std::uint32_t{l->file}, l->line + (l->call << 20));
    }
    const DebugCall& outer = *chain.back();
    for (const AddressSpan& span : index.addresses_of_line(outer.file, outer.line)) {
        if (span.first == address) start = true;
    }
    return std::make_pair(outer.file, outer.line);
}

StopEvent Debugger::step() {
    if (!line_of(machine_->cpu.pc)) return stepi(1);
    return forward(Goal::line, 0, 0, 0, false);
}

StopEvent Debugger::next() {
    if (!line_of(machine_->cpu.pc)) return nexti(1);
    return forward(Goal::line, 0, 0, 0, true);
}

// A changed past: the recorded future no longer follows from it.
void Debugger::forget_future() {
    Machine& m = *machine_;
    if (m.cpu.cycles >= frontier_) return;
    while (snapshots_.size() > 1 && snapshots_.back().state.cpu.cycles > m.cpu.cycles) snapshots_.pop_back();
    next_snapshot_ = snapshots_.back().state.cpu.cycles + config_.snapshot_cycles;
    host_->forget_after_cursor();
    std::erase_if(injections_, [&](const Injection& in) { return in.cycle > m.cpu.cycles; });
    reach_frontier();
}

bool Debugger::raise_interrupt(int level) {
    if (level < 1 || level > 5) return false;
    forget_future();
    injections_.push_back({machine_->cpu.cycles, level, {}});
    return true;
}

void Debugger::modify(std::function<void(sim::Machine&)> change) {
    Machine& m = *machine_;
    forget_future();
    change(m);
    m.run.next_event = 0;
    // A snapshot of this very moment holds the state with the change, so
    // that restoring it shows what the user set.
    if (!snapshots_.empty() && snapshots_.back().state.cpu.cycles == m.cpu.cycles) {
        snapshots_.back().state = capture_state(m);
    }
    injections_.push_back({m.cpu.cycles, 0, std::move(change)});
    load_watch_values();
}

void Debugger::set_strict(bool strict) {
    strict_ = strict;
    machine_->run.strict = strict;
}

// ---- backward ----

StopEvent Debugger::reverse_stepi(std::uint64_t count) {
    Machine& m = *machine_;
    for (std::uint64_t k = 0; k < count; ++k) {
        std::uint64_t now = m.cpu.cycles, found = 0;
        auto restore = [&](std::size_t i) { restore_snapshot(i); };
        set_break_bits(false);
        bool ok = search_back(m, now, snapshots_, [] { return true; }, restore, [&] { tick(false); }, found);
        set_break_bits(true);
        if (!ok) return at_history_start();
        replay_to(found);
    }
    return stopped(StopKind::step_done);
}

StopEvent Debugger::reverse_continue() {
    Machine& m = *machine_;
    std::uint64_t now = m.cpu.cycles, found = 0;
    StopEvent event, last;
    auto restore = [&](std::size_t i) {
        restore_snapshot(i);
        load_watch_values();
    };
    std::vector<bool> at(0x10000, false);
    for (const Breakpoint& b : breakpoints_) {
        if (b.enabled) at[b.address] = true;
    }
    auto hit = [&] {
        StopEvent e;
        if (!watchpoints_.empty() && (watch_changed(e) || read_seen(e))) {
            last = e;
            return true;
        }
        if (at[m.cpu.pc] && !m.cpu.idle) {
            for (const Breakpoint& b : breakpoints_) {
                if (b.enabled && b.address == m.cpu.pc && (!b.condition || b.condition(m))) {
                    last = StopEvent{};
                    last.kind = StopKind::breakpoint;
                    last.id = b.id;
                    return true;
                }
            }
        }
        return false;
    };
    set_break_bits(false);
    bool ok = search_back(m, now, snapshots_, hit, restore, [&] { tick(false); }, found);
    set_break_bits(true);
    if (!ok) return at_history_start();
    event = last;
    replay_to(found);
    event.pc = m.cpu.pc;
    return event;
}

StopEvent Debugger::reverse_finish() {
    Machine& m = *machine_;
    if (frames_.empty()) return stopped(StopKind::no_frame);
    std::size_t depth = frames_.size();
    std::uint64_t found = 0;
    auto restore = [&](std::size_t i) { restore_snapshot(i); };
    set_break_bits(false);
    bool ok = search_back(m, m.cpu.cycles, snapshots_, [&] { return frames_.size() < depth; }, restore,
                          [&] { tick(false); }, found);
    set_break_bits(true);
    if (!ok) return at_history_start();
    replay_to(found);
    return stopped(StopKind::step_done);
}

StopEvent Debugger::reverse_by_line(bool over_calls) {
    Machine& m = *machine_;
    bool start = false;
    auto start_line = over_calls ? statement_of(m.cpu.pc, start) : line_of(m.cpu.pc);
    if (!start_line) return reverse_stepi(1);
    std::size_t depth = frames_.size();
    std::uint64_t found = 0;
    auto restore = [&](std::size_t i) { restore_snapshot(i); };
    const DebugIndex& index = *names_->index();
    auto hit = [&] {
        if (over_calls && frames_.size() > depth) return false;
        if (over_calls) return statement_of(m.cpu.pc, start) != start_line && start;
        const LinkedLine* l = index.line_at(m.cpu.pc);
        return l != nullptr && l->address == m.cpu.pc && line_of(m.cpu.pc) != start_line;
    };
    set_break_bits(false);
    bool ok = search_back(m, m.cpu.cycles, snapshots_, hit, restore, [&] { tick(false); }, found);
    set_break_bits(true);
    if (!ok) return at_history_start();
    replay_to(found);
    return stopped(StopKind::step_done);
}

StopEvent Debugger::reverse_step() { return reverse_by_line(false); }
StopEvent Debugger::reverse_next() { return reverse_by_line(true); }

}  // namespace tms7::dbg
