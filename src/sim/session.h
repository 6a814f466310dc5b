// One simulation as the tool runs it: a machine laid out from the options,
// reset (or set up to call a routine), run to a stop, the expectations checked,
// and the outcome as an exit code, messages and a summary line.
#pragma once

#include <string>
#include <vector>

#include "common/diagnostics.h"
#include "image/image.h"
#include "sim/host.h"
#include "sim/options.h"
#include "sim/program_names.h"
#include "sim/trace.h"

namespace tms7 {
class DebugIndex;
}

namespace tms7::sim {

inline constexpr std::uint64_t DEFAULT_CALL_CYCLES = 10000000;
// The return address pushed for --call; reaching it with the stack back where
// it was is the routine's return.
inline constexpr std::uint16_t CALL_RETURN_ADDRESS = 0x0000;

struct SimulationResult {
    int exit_code = 0;
    Diagnostics diagnostics;  // errors, and failed expectations as reports, in order
    std::string summary;                // "N cycles, N instructions, stopped: ..."
};

// Runs `image` as `options` say, its addresses resolved already (see
// resolve_option_names). `trace` is used when options.trace is set. With
// `names` that know the program, the trace and the summary name addresses;
// their debug information serves --coverage and names the routines of
// --profile.
SimulationResult simulate(const SimOptions& options, const Image& image, SimHost& host, TraceSink* trace,
                          const ProgramNames* names = nullptr);

// The stack pointer --call starts with unless --set gives one: the last 32
// registers of the register file are the stack.
std::uint8_t default_call_sp(const ChipInfo& chip);

}  // namespace tms7::sim
