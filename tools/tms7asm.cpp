// tms7asm: the TMS7000 macro cross-assembler.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "driver/driver.h"
#include "platform/host_platform.h"

namespace {

constexpr const char* USAGE =
    "usage: tms7asm SOURCE[,LIST[,OBJECT[,OPTIONS]]]\n"
    "       tms7asm                 (asks for each file)\n"
    "\n"
    "Fields are separated by commas or blanks. Default extensions: .zsx then .s12\n"
    "for the source, .lst for the listing, .r12 for the object file. Without a list\n"
    "file, errors go to the console only; the object file defaults to the source's\n"
    "base name. CON names the console.\n"
    "\n"
    "Options: X cross reference, P=nn paged listing (10..150 lines), E errors only,\n"
    "         F formatted listing, W wide listing, S local symbols in the object.\n"
    "\n"
    "Exit code 0 without errors, 2 when any error was reported.\n";

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    std::uint64_t max_expansion_lines = tms7::DEFAULT_MAX_EXPANSION_LINES;
    constexpr std::string_view max_expansion_option = "--max-expansion-lines=";
    std::vector<std::string_view> fields;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        if (argument.substr(0, max_expansion_option.size()) != max_expansion_option) {
            fields.push_back(argument);
            continue;
        }
        auto n = tms7::parse_number(argument.substr(max_expansion_option.size()));
        if (!n || *n == 0) {
            std::fprintf(stderr, "tms7asm: %s: expected a number of lines from 1 to 4294967295\n", argv[i]);
            return 2;
        }
        max_expansion_lines = *n;
    }
    std::string tail;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0) tail += ' ';
        tail += fields[i];
    }
    tms7::HostConsole console;
    tms7::HostFileSystem files;
    tms7::HostClock clock;
    tms7::Platform platform{console, files, clock, tail};
    return tms7::run_assembler(platform, max_expansion_lines);
}
