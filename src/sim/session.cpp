// The course of one simulation.
#include "sim/session.h"

#include <memory>

#include "sim/bus.h"
#include "sim/cpu.h"
#include "sim/instructions.h"
#include "sim/recording.h"
#include "sim/sim_text.h"

namespace tms7::sim {

namespace {

// Carries one simulation from the options to an exit code and a summary. simulate lays out the
// machine, checks the assignments against the chip, and lets start set the registers and break
// marks before the run loop takes over. The loop leaves its stop reason in m.run, from which
// stop_exit_code derives the code and stop_text the wording. Expectations are compared only after
// a stop that gives code 0, and write errors override the result with 2.
std::string byte_text(unsigned value) { return "0x" + hex2(value); }

// Only register numbers depend on the chip here. With a file of 128 registers, R127 passes and
// R128 is refused. This has to come before apply and observe, which index memory with the number
// unchecked.
bool check_assignment_fits(const Machine& m, const Assignment& a, std::string& error) {
    if (a.target == Assignment::REGISTER && a.index >= m.register_file_size) {
        error = "R" + std::to_string(a.index) + " is beyond the register file of " + std::string(m.chip->name) +
                " (R0-R" + std::to_string(m.register_file_size - 1) + ")";
        return false;
    }
    return true;
}

// A and B are the first two bytes of memory, the same cells as R0 and R1, so of two assignments to
// one cell the later wins. PC takes the whole value and the other targets its low byte. A
// peripheral index counts from 0x100: index 5 goes to address 0x105.
void apply(Machine& m, const Assignment& a) {
    auto v = static_cast<std::uint8_t>(a.value);
    switch (a.target) {
    case Assignment::A: m.memory[0] = static_cast<char8_t>(v); break;
    case Assignment::B: m.memory[1] = static_cast<char8_t>(v); break;
    case Assignment::SP: m.cpu.sp = v; break;
    // Only the upper four bits are kept, so 0xFF is stored as 0xF0.
    case Assignment::ST: m.cpu.st = v & 0xF0; break;
    case Assignment::PC: m.cpu.pc = a.value; break;
    case Assignment::REGISTER: m.memory[a.index] = static_cast<char8_t>(v); break;
    case Assignment::PERIPHERAL: bus_poke(m, static_cast<std::uint16_t>(0x100 + a.index), v); break;
    case Assignment::MEMORY: bus_poke(m, a.index, v); break;
    }
}

// Reads the same places apply writes, through a const machine. A target added to one switch needs
// its counterpart in the other, or a value could be set but not checked.
unsigned observe(const Machine& m, const Assignment& a) {
    switch (a.target) {
    case Assignment::A: return static_cast<std::uint8_t>(m.memory[0]);
    case Assignment::B: return static_cast<std::uint8_t>(m.memory[1]);
    case Assignment::SP: return m.cpu.sp;
    case Assignment::ST: return m.cpu.st;
    case Assignment::PC: return m.cpu.pc;
    case Assignment::REGISTER: return static_cast<std::uint8_t>(m.memory[a.index]);
    case Assignment::PERIPHERAL: return bus_peek(m, static_cast<std::uint16_t>(0x100 + a.index));
    case Assignment::MEMORY: return bus_peek(m, a.index);
    }
    return 0;
}

// Reset, or reset and the call of a routine; false with a message when the
// program has no start.
bool start(Machine& m, const SimOptions& options, const Image& image, std::string& error) {
    // Both bytes must come from the image; one alone does not count as a vector.
    bool vector = image.has(0xFFFE) && image.has(0xFFFF);
    // An address laid out as on-chip ROM is accepted as a source of the vector even when the image
    // has no bytes there.
    bool on_chip_vector = m.regions[0xFFFE] == Region::rom;
    if (!options.call && !vector && !on_chip_vector && !image.start) {
        error = "the images hold no reset vector (bytes at FFFEH-FFFFH) and no start address; "
                "link a vector, or call a routine with --call=ADDR";
        return false;
    }
    // Reset comes first because the lines below replace parts of what it sets: PC, SP and the two
    // counters.
    reset_cpu(m);
    // The image's start address yields to a vector in the image, but it is used in preference to
    // one in on-chip ROM.
    if (!options.call && !vector && image.start) m.cpu.pc = *image.start;
    // Set before the assignments are applied, so that --set of SP can replace the default.
    if (options.call) m.cpu.sp = default_call_sp(*m.chip);
    m.cpu.cycles = 0;
    m.cpu.instructions = 0;
    // Applied before the return address is pushed, so a stack pointer given by --set also decides
    // where that address goes. A PC given by --set is overwritten below when a routine is called.
    for (const Assignment& a : options.sets) apply(m, a);
    if (options.call) {
        // PC holds the return address only for the push, and then takes the routine's address. The
        // stack pointer is noted before the push, so a routine that pops everything it pushed and
        // returns ends with this same value.
        m.cpu.pc = CALL_RETURN_ADDRESS;
        m.run.return_sp = m.cpu.sp;
        detail::push_pc(m);
        m.cpu.pc = *options.call;
        m.run.call_mode = true;
        m.run.return_address = CALL_RETURN_ADDRESS;
        m.attributes[CALL_RETURN_ADDRESS] |= AT_BREAK;
    }
    for (std::uint16_t address : options.until) m.attributes[address] |= AT_BREAK;
    return true;
}

// Why the run stopped. With names, an address is followed by its name and
// source line, and a stop that names no address says where the program was.
std::string stop_text(const Machine& m, const SimOptions& options, const ProgramNames* names) {
    const RunControl& r = m.run;
    // Gives text such as "F012H (LOOP+2, main.zsx:17)", or just "F012H" without names.
    auto at = [&](std::uint16_t address) {
        return hex4(address) + "H" + (names != nullptr ? names->describe(address) : std::string());
    };
    // Left empty when no names are known, so the sentences below can append it unconditionally.
    std::string where = names != nullptr && names->known() ? " at " + at(m.cpu.pc) : std::string();
    switch (r.stop) {
    case StopReason::cycle_limit:
        if (r.call_mode) return "the routine did not return within " + count_of(r.cycle_limit, "cycle") + where;
        return "cycle limit reached" + where;
    case StopReason::address: return "reached " + at(r.stop_pc);
    case StopReason::output_limit: return "output limit reached (" + count_of(r.output_limit, "byte") + ")" + where;
    case StopReason::idle:
        if ((m.cpu.st & ST_I) == 0) return "IDLE at " + at(m.cpu.instruction_pc) + " with interrupts disabled";
        return "IDLE at " + at(m.cpu.instruction_pc) + " with no interrupt left to end it";
    // Dereferences options.call, so this stop reason presupposes a called routine.
    case StopReason::returned: return "routine at " + at(*options.call) + " returned";
    case StopReason::undefined_opcode:
        return "undefined opcode " + hex2(r.stop_opcode) + "H at " + at(r.stop_pc) + " (--strict)";
    case StopReason::output_error: return "standard output could not be written";
    case StopReason::trace_error: return "the trace could not be written";
    case StopReason::input_exhausted:
        return "the program waits for serial input" + where + " after its end (" +
               std::to_string(ACIA_STARVED_READS) + " status reads with nothing to receive or send)";
    case StopReason::watched_read: return "watched byte " + hex4(m.read_address) + "H read at " + at(r.stop_pc);
    case StopReason::none: break;
    }
    return "?";
}

// The exit code a stop gives before the expectations are looked at.
int stop_exit_code(const Machine& m, Diagnostics& messages) {
    const RunControl& r = m.run;
    switch (r.stop) {
    case StopReason::undefined_opcode:
    case StopReason::output_error:
    case StopReason::trace_error: return 2;
    case StopReason::cycle_limit:
    case StopReason::idle:
    case StopReason::input_exhausted: return r.call_mode ? 1 : 0;
    case StopReason::returned:
        // Reaching the return address is not enough: with a start at SP=0x5F, coming back with
        // 0x60 means a byte was left on the stack, and the code is 1.
        if (m.cpu.sp != r.return_sp) {
            messages.report("the routine returned with SP=" + byte_text(m.cpu.sp) + ", expected " +
                               byte_text(r.return_sp));
            return 1;
        }
        return 0;
    default: return 0;
    }
}

// Goes through all expectations, so one run reports each mismatch. The exit code is raised only
// from 0, which keeps a 2 already set by a failed trace flush.
void check_expectations(const Machine& m, const SimOptions& options, SimulationResult& result) {
    for (const Assignment& a : options.expects) {
        unsigned got = observe(m, a);
        if (got != a.value) {
            // An expectation given by name is reported under that name, as "COUNT: expected 05,
            // found 07".
            if (!a.address_name.empty()) {
                result.diagnostics.report(a.address_name + ": expected " + hex2(a.value) + ", found " + hex2(got));
            } else {
                result.diagnostics.report("expected " + assignment_name(a) + "=" + byte_text(a.value) + ", got " +
                                          byte_text(got));
            }
            if (result.exit_code == 0) result.exit_code = 1;
        }
    }
}

}  // namespace

// A register file of 128 gives 95. A push raises SP before storing, so the first byte lands in R96
// and the stack runs to R127.
std::uint8_t default_call_sp(const ChipInfo& chip) {
    return static_cast<std::uint8_t>(chip.register_file_size - 33);
}

SimulationResult simulate(const SimOptions& options, const Image& image, SimHost& host, TraceSink* trace,
                          const ProgramNames* names) {
    const DebugIndex* debug = names != nullptr ? names->index() : nullptr;
    SimulationResult result;
    auto machine = std::make_unique<Machine>();
    Machine& m = *machine;
    m.host = &host;
    MachineConfig config{options.chip, options.mode, options.acia};
    std::string error;
    // Each later step runs only while ok holds, so error keeps the message of the first failure,
    // and start does not touch a machine whose layout was refused.
    bool ok = configure_machine(m, config, image, error);
    for (const auto* list : {&options.sets, &options.expects}) {
        for (const Assignment& a : *list) ok = ok && check_assignment_fits(m, a, error);
    }
    ok = ok && check_record_options(options.record, debug, error);
    ok = ok && start(m, options, image, error);
    if (!ok) {
        result.exit_code = 2;
        result.diagnostics.error(error);
        return result;
    }
    m.run.strict = options.strict;
    // An explicit limit wins; otherwise a called routine gets 10000000 cycles and a run from reset
    // has no limit.
    m.run.cycle_limit = options.cycles ? *options.cycles : options.call ? DEFAULT_CALL_CYCLES : NEVER;
    if (options.max_output) m.run.output_limit = *options.max_output;
    RunRecorder recorder(options.record);
    if (options.trace && trace != nullptr) {
        Tracer tracer(*trace);
        tracer.use_names(names, options.trace_source);
        run_recorded(m, recorder, &tracer);
        // A write that failed during the run ended it and the summary says
        // so; the last lines can still fail once the run has stopped.
        if (!tracer.flush() && m.run.stop != StopReason::trace_error) {
            result.exit_code = 2;
            result.diagnostics.error("the trace could not be written");
        }
    } else {
        run_recorded(m, recorder, nullptr);
    }
    std::vector<std::string> record_errors;
    // Written whatever the stop reason was, so a run cut short still leaves its coverage and
    // profile.
    write_recordings(options.record, recorder, debug, record_errors);
    for (std::string& e : record_errors) result.diagnostics.error(std::move(e));
    // Expectations are skipped when the stop itself gave a nonzero code. The larger of the codes
    // then stands, and a recording that could not be written makes it 2: a failed expectation and
    // a failed profile write together give 2, not 1.
    int code = stop_exit_code(m, result.diagnostics);
    if (code == 0) check_expectations(m, options, result);
    if (code > result.exit_code) result.exit_code = code;
    if (!record_errors.empty()) result.exit_code = 2;
    result.summary = count_of(m.cpu.cycles, "cycle") + ", " + count_of(m.cpu.instructions, "instruction") +
                     ", stopped: " + stop_text(m, options, names);
    return result;
}

}  // namespace tms7::sim
