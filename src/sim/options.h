// The command line of tms7sim: options into a plain value, checked, and the
// assignments of --set and --expect.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/bus.h"
#include "sim/chip.h"
#include "sim/recording.h"

namespace tms7::sim {

// One NAME=VALUE of --set or --expect.
struct Assignment {
    enum Target : std::uint8_t { A, B, SP, ST, PC, REGISTER, PERIPHERAL, MEMORY };
    Target target = A;
    std::uint16_t index = 0;  // register, P number or address
    std::uint16_t value = 0;
    std::string address_name;  // @NAME: the address as typed, until it is resolved into index
};

// True when an address as typed is a name, NAME+N or FILE:LINE rather than a
// number: it contains a colon or does not start like a number.
bool is_address_name(std::string_view text);

// The name as messages write it: A, R5, P4, @0x2000, @COUNT+1.
std::string assignment_name(const Assignment& assignment);
// Parses "R5=0x12,A=3,@0x2000=0x55" onto `out`; false with a message.
bool parse_assignments(std::string_view text, bool allow_pc, std::vector<Assignment>& out, std::string& error);
// A count such as 1000000, 0x100, 5M or 2G (K, M, G: powers of 1000).
std::optional<std::uint64_t> parse_count(std::string_view text);

struct SimOptions {
    std::vector<std::string> images;
    const ChipInfo* chip = nullptr;  // the default part when null
    MemoryMode mode = MemoryMode::microprocessor;
    std::optional<std::uint16_t> origin;
    std::optional<AciaPlacement> acia;
    std::optional<std::uint64_t> cycles;
    std::vector<std::uint16_t> until;
    std::vector<std::string> until_names;  // --until by name: resolved once the names are loaded
    std::optional<std::uint64_t> max_output;
    bool trace = false;
    std::string trace_path;  // empty: standard error
    bool trace_source = false;
    std::optional<std::uint16_t> call;
    std::string call_name;  // --call by name: resolved into call once the names are loaded
    std::vector<Assignment> sets;
    std::vector<Assignment> expects;
    bool strict = false;
    std::string debug_info_path;  // empty: the first image's .dbg when it exists
    bool no_debug_info = false;
    std::string symbols_path;
    RecordOptions record;  // --coverage, --profile
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name. False with a message for an
// unknown option, a bad value or a missing image (a usage error).
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options, std::string& error);

// The --help text, the --version line, and a usage error with its advice as
// standard error shows it.
std::string sim_usage();
std::string sim_version_line();
std::string sim_usage_error(const std::string& error);

}  // namespace tms7::sim
