// tms7sim: runs a linked TMS7000 image with a serial console, traces and
// unit tests of routines.
#include <csignal>
#include <string>
#include <vector>

#include "sim/sim_main.h"

int main(int argc, char** argv) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed pipe is reported, not fatal
    std::vector<std::string> args(argv + 1, argv + argc);
    return tms7::sim::tms7sim_main(args);
}
