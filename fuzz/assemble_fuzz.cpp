// A whole assembly in memory. The input is the options field, a form feed, the
// source, a form feed and an include file (the source names it $INC). The run
// must end with exit code 0 or 2, whatever the input.
#include <string>
#include <string_view>

#include "driver/driver.h"
#include "fuzz_target.h"
#include "platform/memory_platform.h"

TMS7_FUZZ_TARGET(assemble) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    std::size_t first = input.find('\f');
    std::string_view options = input.substr(0, first);
    std::string_view source = first == std::string_view::npos ? std::string_view() : input.substr(first + 1);
    std::size_t second = source.find('\f');
    std::string_view include = second == std::string_view::npos ? std::string_view() : source.substr(second + 1);
    source = source.substr(0, second);
    if (options.size() > 60 || options.find('\n') != std::string_view::npos) return;

    tms7::MemoryPlatform mem;
    mem.files["SRC.zsx"] = std::string(source);
    mem.files["INC.zsx"] = std::string(include);
    tms7::Platform platform = mem.platform("SRC,SRC,SRC," + std::string(options));
    // A small bound on expansions keeps each run short; the bound itself is
    // one of the paths taken.
    int code = tms7::run_assembler(platform, 20000);
    if (code != 0 && code != 2) tms7::fuzz::fail("exit code other than 0 or 2");
    constexpr std::string_view no_memory = "Fatal error: out of memory\n";
    std::string_view console = mem.console_output;
    if (console.size() >= no_memory.size() && console.substr(console.size() - no_memory.size()) == no_memory) {
        tms7::fuzz::fail("ran out of memory");
    }
}
