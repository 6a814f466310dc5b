// tms7asm: the TMS7000 macro cross-assembler.
#include <string>

#include "driver/driver.h"
#include "platform/host_platform.h"

int main(int argc, char** argv) {
    std::string tail;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) tail += ' ';
        tail += argv[i];
    }
    tms7::HostConsole console;
    tms7::HostFileSystem files;
    tms7::HostClock clock;
    tms7::Platform platform{console, files, clock, tail};
    return tms7::run_assembler(platform);
}
