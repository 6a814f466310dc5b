// What a run records besides its outcome, when asked: the executions per
// address (for --coverage) and the shadow stack of calls (for --profile),
// and the files written from them once the run has stopped.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/profile.h"

namespace tms7 {
class DebugIndex;
}

namespace tms7::sim {

struct RecordOptions {
    std::string coverage;        // lcov tracefile; empty: none
    bool coverage_append = false;
    std::string profile;         // the table; empty: none
    std::string profile_folded;  // folded stacks; empty: none
    bool any() const { return !coverage.empty() || !profile.empty() || !profile_folded.empty(); }
    bool profiles() const { return !profile.empty() || !profile_folded.empty(); }
};

// Fed by the run loop (run_recorded in cpu.h): one count per instruction
// started, by its address, and the calls and returns when profiling.
struct RunRecorder {
    std::vector<std::uint64_t> executed;  // 65536 counts when recording
    std::unique_ptr<Profiler> profiler;   // when profiling

    explicit RunRecorder(const RecordOptions& options);
    bool active() const { return !executed.empty(); }
};

// On the command line: false with the message for --coverage-append
// without --coverage, or two outputs in one file.
bool check_record_paths(const RecordOptions& options, std::string& error);

// Before the run: false with the message when an option cannot be served
// (coverage without debug information).
bool check_record_options(const RecordOptions& options, const DebugIndex* debug, std::string& error);

// After the run: writes the files asked for; the messages of those that
// could not be written are appended to `errors`.
void write_recordings(const RecordOptions& options, const RunRecorder& recorder, const DebugIndex* debug,
                      std::vector<std::string>& errors);

}  // namespace tms7::sim
