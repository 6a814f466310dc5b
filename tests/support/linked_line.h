// One line of a linked debug file, as the tests of its readers build them:
// bytes first..last, from line `at` (column 9) of `file` in `module`.
#pragma once

#include <cstdint>

#include "debug/debug_info.h"

inline tms7::LinkedLine linked_line(std::uint16_t first, std::uint16_t last, std::uint16_t module, std::uint16_t file,
                                    std::uint32_t at, std::uint32_t call = 0,
                                    tms7::DebugKind kind = tms7::DebugKind::code) {
    tms7::LinkedLine l;
    l.kind = kind;
    l.address = first;
    l.last = last;
    l.module = module;
    l.file = file;
    l.line = at;
    l.column = 9;
    l.call = call;
    return l;
}
