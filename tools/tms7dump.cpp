// tms7dump: prints an object file one record per line and verifies it.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/long_options.h"
#include "common/printable.h"
#include "common/version.h"
#include "object/object_dump.h"

namespace {

struct DumpCommandLine {
    bool help = false;
    bool version = false;
};

using DumpOption = tms7::LongOption<DumpCommandLine>;

constexpr std::array<DumpOption, 2> DUMP_OPTIONS = {{
    {"help", "", "print this help and exit", [](DumpCommandLine& c, const std::string&) { c.help = true; }},
    {"version", "", "print the version and exit", [](DumpCommandLine& c, const std::string&) { c.version = true; }},
}};

constexpr const char* USAGE_HEAD =
    "usage: tms7dump [--help] [--version] FILE.r12\n"
    "\n"
    "Prints an object file of tms7asm one record per line (offset, tag, decoded\n"
    "fields) and checks the check word of every module. FILE - reads standard input.\n"
    "\n";

constexpr const char* USAGE_TAIL =
    "\n"
    "Exit code 0 for a well-formed object file, 2 for a damaged one or one that\n"
    "cannot be read.\n";

std::string usage() {
    return std::string(USAGE_HEAD) + tms7::describe_long_options(std::span<const DumpOption>(DUMP_OPTIONS)) +
           USAGE_TAIL;
}

// Writes `text` to standard output; false, after saying so, when it did not
// get there (a full disk, a closed pipe): that is a failure whatever the
// verdict inside the text.
bool write_out(const std::string& text) {
    errno = 0;
    bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    written = std::fflush(stdout) == 0 && written;
    if (!written) {
        std::cerr << "tms7dump: cannot write standard output: " << (errno != 0 ? std::strerror(errno) : "write failed")
                  << "\n";
    }
    return written;
}

}  // namespace

int main(int argc, char** argv) {
    DumpCommandLine options;
    std::vector<std::string> files;
    std::string error;
    if (!tms7::take_long_options(std::span<const DumpOption>(DUMP_OPTIONS), std::vector<std::string>(argv + 1, argv + argc),
                                 options, files, error)) {
        std::cerr << "tms7dump: " << error << "\nTry 'tms7dump --help' for the usage.\n";
        return 2;
    }
    if (options.help || options.version) {
        return write_out(options.help ? usage()
                                      : "tms7dump (tms7asm toolchain) " + std::string(tms7::TOOLCHAIN_VERSION) + "\n")
                   ? 0
                   : 2;
    }
    if (files.size() != 1) {
        std::cerr << "usage: tms7dump FILE.r12 (tms7dump --help tells more)\n";
        return 2;
    }
    std::string bytes;
    std::string reason;
    if (!tms7::read_whole_file(files[0], bytes, reason)) {
        std::cerr << "tms7dump: cannot read " << tms7::printable_name(files[0]) << ": " << reason << "\n";
        return 2;
    }
    std::string text;
    int code = tms7::dump_object(bytes, text);
    return write_out(text) ? code : 2;
}
