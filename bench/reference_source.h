// The generated source of the in-memory benchmarks (facts_bench, nav_bench):
// about `lines` lines of labels, DEFINEs, SETs and macro calls whose
// arguments and body name symbols, in modules of 2,000 lines (far below a
// module's 4,096 symbols).
#pragma once

#include <algorithm>
#include <string>

namespace tms7::bench {

inline std::string generated(int lines) {
    std::string s = " NAME BENCH\n MACRO #PUT\n MOV %\\0,A\n MOV %K\\1,B\n ADD R\\1,A\n ENDMAC\n";
    for (int k = 0; k < 100; ++k) s += "K" + std::to_string(k) + " DEFINE " + std::to_string(k) + "\n";
    int line = static_cast<int>(std::count(s.begin(), s.end(), '\n'));
    for (int n = 0; line < lines - 1; ++n) {
        if (n > 0 && n % 500 == 0) {
            s += " ENDMOD\n NAME B" + std::to_string(n) + "\n";
            line += 2;
        }
        std::string label = "L" + std::to_string(n);
        s += label + " MOV %K" + std::to_string(n % 100) + ",A\n";
        s += " JMP " + label + "\n";
        s += " #PUT K" + std::to_string((n * 7) % 100) + "," + std::to_string(n % 100) + "\n";
        s += "C SET K" + std::to_string(n % 100) + "+" + std::to_string(n % 3) + "\n";
        line += 4;
    }
    s += " END\n";
    return s;
}

}  // namespace tms7::bench
