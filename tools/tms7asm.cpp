// tms7asm: the TMS7000 macro cross-assembler.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/asm_options.h"
#include "driver/driver.h"
#include "platform/host_platform.h"

// Parses the arguments together with the TMS7INC environment variable, answers a usage error, help
// or version by itself, and otherwise lends the host's console, files and clock to the assembler,
// whose result becomes the exit code.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    tms7::AsmCommandLine line = tms7::parse_asm_command_line(args, std::getenv("TMS7INC"));
    if (!line.error.empty()) {
        std::fputs(tms7::asm_usage_error(line.error).c_str(), stderr);
        return 2;
    }
    if (line.help || line.version) {
        std::string text = line.help ? tms7::asm_usage() : tms7::asm_version();
        std::fputs(text.c_str(), stdout);
        // Buffered text may fail only when it is flushed, so a full disk gives 2 here.
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    tms7::HostConsole console;
    tms7::HostFileSystem files;
    tms7::HostClock clock;
    tms7::Platform platform{console, files, clock, line.command_tail, line.options};
    return tms7::run_assembler(platform, line.max_expansion_lines);
}
