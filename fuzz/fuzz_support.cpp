/*
 * Reports a failed property by message and abort under TMS7_FUZZ_MAIN, otherwise by throwing
 * std::logic_error.
 */
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "fuzz_target.h"

namespace tms7::fuzz {

void fail(const char* what) {
#ifdef TMS7_FUZZ_MAIN
    std::fprintf(stderr, "fuzz property failed: %s\n", what);
    std::abort();
#else
    throw std::logic_error(what);
#endif
}

}  // namespace tms7::fuzz
