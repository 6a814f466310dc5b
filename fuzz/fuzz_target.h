// One fuzz target per file fuzz/NAME_fuzz.cpp, written as
//
//     TMS7_FUZZ_TARGET(NAME) { ...use data and size... }
//
// Built with -DTMS7_FUZZ=ON, each file becomes the libFuzzer program NAME_fuzz.
// In the ordinary build the same files go into the test binary, where each
// target registers itself, so that tests/tools/fuzz_replay_test.cpp runs it on every
// file of fuzz/corpus/NAME/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

namespace tms7::fuzz {

using TargetBody = void (*)(const std::uint8_t* data, std::size_t size);

// The registered targets by name (test build only).
inline std::map<std::string, TargetBody>& targets() {
    static std::map<std::string, TargetBody> all;
    return all;
}

struct Registration {
    Registration(const char* name, TargetBody body) { targets()[name] = body; }
};

// A failed property: stops the fuzzer with a crash that it reports and keeps.
[[noreturn]] void fail(const char* what);

}  // namespace tms7::fuzz

#ifdef TMS7_FUZZ_MAIN
#define TMS7_FUZZ_ENTRY(name)                                                          \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
        name##_fuzz_body(data, size);                                                  \
        return 0;                                                                      \
    }
#else
#define TMS7_FUZZ_ENTRY(name) static const tms7::fuzz::Registration name##_fuzz_registration(#name, name##_fuzz_body);
#endif

#define TMS7_FUZZ_TARGET(name)                                             \
    static void name##_fuzz_body(const std::uint8_t* data, std::size_t size); \
    TMS7_FUZZ_ENTRY(name)                                                  \
    static void name##_fuzz_body(const std::uint8_t* data, std::size_t size)
