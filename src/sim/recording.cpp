// Recording for coverage and profile, and the files written from it.
#include "sim/recording.h"

#include "common/files.h"
#include "common/printable.h"
#include "sim/coverage.h"

namespace tms7::sim {

// Sets up what a run counts and turns those counts into files once it has stopped. An unfilled
// count table is what active() reads as nothing recorded, while the profiler is made only for the
// two profile outputs. The counts are therefore also kept when only a profile is asked for.
// check_record_options belongs before the run and write_recordings after it.
RunRecorder::RunRecorder(const RecordOptions& options) {
    if (!options.any()) return;
    executed.assign(0x10000, 0);
    if (options.profiles()) profiler = std::make_unique<Profiler>();
}

bool check_record_paths(const RecordOptions& options, std::string& error) {
    if (options.coverage_append && options.coverage.empty()) {
        error = "--coverage-append adds to the file of --coverage=FILE, which is not given";
        return false;
    }
    const std::pair<const char*, const std::string*> outputs[] = {
        {"--coverage", &options.coverage}, {"--profile", &options.profile}, {"--folded", &options.profile_folded}};
    // Compares each pair once: coverage with profile, coverage with folded, profile with folded.
    // An empty path means an output not asked for, so two empty paths are no clash.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) {
            const std::string& a = *outputs[i].second;
            const std::string& b = *outputs[j].second;
            if (!a.empty() && !b.empty() && same_file(a, b)) {
                error = std::string(outputs[i].first) + " and " + outputs[j].first + " name the same file " +
                        printable_name(a);
                return false;
            }
        }
    }
    return true;
}

bool check_record_options(const RecordOptions& options, const DebugIndex* debug, std::string& error) {
    if (!options.coverage.empty() && debug == nullptr) {
        error = "--coverage needs the program's debug information to map addresses to source lines: "
                "give the linked .dbg file with --debug-info=FILE";
        return false;
    }
    return true;
}

void write_recordings(const RecordOptions& options, const RunRecorder& recorder, const DebugIndex* debug,
                      std::vector<std::string>& errors) {
    std::string error;
    // The debug test guards the dereference below; simulate has already refused coverage without
    // debug information through check_record_options.
    if (!options.coverage.empty() && debug != nullptr && recorder.active()) {
        Coverage coverage = coverage_of(recorder.executed, *debug);
        if (!write_coverage(options.coverage, coverage, options.coverage_append, error)) errors.push_back(error);
    }
    if (recorder.profiler == nullptr) return;
    // A failed write is noted and the next file is still tried, so one bad path does not cost the
    // other outputs.
    auto write = [&](const std::string& path, const std::string& text) {
        std::string reason;
        if (!path.empty() && !write_file_atomically(path, text, reason)) {
            errors.push_back("cannot write the profile " + printable_name(path) + ": " + reason);
        }
    };
    if (!options.profile.empty()) write(options.profile, profile_table(*recorder.profiler, debug));
    if (!options.profile_folded.empty()) write(options.profile_folded, profile_folded(*recorder.profiler, debug));
}

}  // namespace tms7::sim
