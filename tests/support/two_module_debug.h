// A two-module program linked by the tests' helpers with the linked debug
// record tms7link writes for it: MAIN counts up by threes through UTIL's
// ADD3, a name (COUNT) is local to both modules, and each module has a line
// of data. The simulator's and the debugger's tests run on it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "debug/debug_format.h"
#include "support/link_support.h"
#include "support/linked_line.h"

namespace tms7::testing {

inline constexpr const char* TWO_MODULE_MAIN =
    "* main.zsx: counts up by threes through ADD3\n"
    "        NAME    MAIN\n"
    "        PUBLIC  START\n"
    "        EXTERN  ADD3\n"
    "COUNT   EQU     2000H\n"
    "        ORG     0F000H\n"
    "START   MOV     %60H,B\n"
    "        LDSP\n"
    "        CLR     A\n"
    "LOOP    CALL    @ADD3\n"
    "        STA     @COUNT\n"
    "        JMP     LOOP\n"
    "\n"
    "        ORG     2002H\n"
    "BUFFER  BSS     2\n"
    "\n"
    "        ORG     0FFFEH\n"
    "        DATA    START\n"
    "        END     START\n";

inline constexpr const char* TWO_MODULE_UTIL =
    "* util.zsx: ADD3 adds three to A and keeps it in COUNT\n"
    "        MODULE  UTIL\n"
    "        PUBLIC  ADD3\n"
    "COUNT   EQU     2001H\n"
    "        ORG     0F100H\n"
    "ADD3    ADD     %3,A\n"
    "        STA     @COUNT\n"
    "        RETS\n"
    "MSG     TEXT    'OK'\n"
    "        RETS\n"
    "        END\n";

// The modules' numbers, which are also their source files' (main.zsx, util.zsx).
inline constexpr std::uint16_t TWO_MODULE_MAIN_ID = 0, TWO_MODULE_UTIL_ID = 1;

// What tms7link records for the two modules, as the listings place them.
inline LinkedDebug two_module_debug() {
    using K = DebugSymbolKind;
    using S = DebugScope;
    constexpr std::uint16_t MAIN = TWO_MODULE_MAIN_ID, UTIL = TWO_MODULE_UTIL_ID;
    auto line = [](std::uint16_t first, std::uint16_t last, std::uint16_t module, std::uint32_t at,
                   DebugKind kind = DebugKind::code) { return linked_line(first, last, module, module, at, 0, kind); };
    auto symbol = [](const char* name, DebugSymbolKind kind, DebugScope scope, std::uint32_t module,
                     std::uint32_t value, std::uint32_t at) {
        return LinkedSymbol{name, kind, scope, module, LINKED_ABSOLUTE, value, module, at, 1};
    };
    LinkedDebug d;
    d.modules = {{"MAIN", "m1.r12", 0, true, true}, {"UTIL", "m2.r12", 0, false, true}};
    d.files = {{"main.zsx", "main.zsx"}, {"util.zsx", "util.zsx"}};
    d.lines = {line(0xF000, 0xF001, MAIN, 7),  line(0xF002, 0xF002, MAIN, 8), line(0xF003, 0xF003, MAIN, 9),
               line(0xF004, 0xF006, MAIN, 10), line(0xF007, 0xF009, MAIN, 11), line(0xF00A, 0xF00B, MAIN, 12),
               line(0xFFFE, 0xFFFF, MAIN, 18, DebugKind::data), line(0xF100, 0xF101, UTIL, 6),
               line(0xF102, 0xF104, UTIL, 7), line(0xF105, 0xF105, UTIL, 8),
               line(0xF106, 0xF107, UTIL, 9, DebugKind::data), line(0xF108, 0xF108, UTIL, 10)};
    d.symbols = {symbol("START", K::label, S::public_, MAIN, 0xF000, 7),
                 symbol("COUNT", K::equ, S::local, MAIN, 0x2000, 5),
                 symbol("LOOP", K::label, S::local, MAIN, 0xF004, 10),
                 symbol("BUFFER", K::label, S::local, MAIN, 0x2002, 15),
                 symbol("ADD3", K::label, S::public_, UTIL, 0xF100, 6),
                 symbol("COUNT", K::equ, S::local, UTIL, 0x2001, 4)};
    return d;
}

// A fresh folder with prog.hex, its map prog.map, the two sources and prog.dbg.
inline std::filesystem::path two_module_folder() {
    std::filesystem::path dir = test_directory();
    LinkResult linked = link_sources({TWO_MODULE_MAIN, TWO_MODULE_UTIL}, {"--map=prog.map"});
    EXPECT_FALSE(linked.diagnostics.has_errors()) << messages_of(linked);
    write_file(dir / "prog.hex", linked.image);
    write_file(dir / "prog.map", linked.map);
    write_file(dir / "main.zsx", TWO_MODULE_MAIN);
    write_file(dir / "util.zsx", TWO_MODULE_UTIL);
    std::string error;
    EXPECT_TRUE(save_linked_debug((dir / "prog.dbg").string(), two_module_debug(), error)) << error;
    return dir;
}

}  // namespace tms7::testing
