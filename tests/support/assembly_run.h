// Runs a whole assembly in memory: sources in, console, listing and object out.
#pragma once

#include <map>
#include <string>

#include "driver/driver.h"
#include "platform/memory_platform.h"

namespace tms7::testing {

struct AssemblyRun {
    int exit_code = 0;
    std::string console;
    std::string errors;  // the error stream
    std::map<std::string, std::string> files;

    const std::string& file(const std::string& name) const {
        static const std::string none;
        auto it = files.find(name);
        return it == files.end() ? none : it->second;
    }
};

// `sources` maps file names to their contents; `tail` is the command line.
// `options` are those of the `--` arguments.
inline AssemblyRun assemble(const std::map<std::string, std::string>& sources, const std::string& tail,
                            const std::string& typed = "", const RunOptions& options = {}) {
    MemoryPlatform mem;
    mem.files = sources;
    mem.console_input = typed;
    Platform platform = mem.platform(tail);
    platform.options = options;
    AssemblyRun run;
    run.exit_code = run_assembler(platform);
    run.console = mem.console_output;
    run.errors = mem.error_output;
    run.files = mem.files;
    return run;
}

// The `--` options of a run with --gnu-errors.
inline RunOptions gnu_errors() {
    RunOptions options;
    options.gnu_errors = true;
    return options;
}

// The console text after the sign-on banner (four lines).
inline std::string after_banner(const std::string& console) {
    std::size_t pos = 0;
    for (int i = 0; i < 4 && pos != std::string::npos; ++i) {
        pos = console.find('\n', pos);
        if (pos != std::string::npos) pos += 1;
    }
    return pos == std::string::npos ? std::string() : console.substr(pos);
}

}  // namespace tms7::testing
