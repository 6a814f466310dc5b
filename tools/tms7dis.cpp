// tms7dis: turns a ROM image into source that re-assembles to the same bytes.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "dis/disassembler.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string out;
    std::string err;
    int code = 2;
    try {
        code = tms7::run_tms7dis(args, out, err);
    } catch (const std::exception& e) {
        err += std::string("tms7dis: error: ") + e.what() + "\n";
    }
    std::fputs(err.c_str(), stderr);
    if (std::fputs(out.c_str(), stdout) < 0 || std::fflush(stdout) != 0) return 2;
    return code;
}
