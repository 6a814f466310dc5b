// Assembles a generated source of 20,000 lines full of references (labels,
// DEFINEs, SETs, macro calls whose arguments and body name symbols) in memory,
// without and with Platform::facts, and prints the time of each (the best of
// several runs) and what the facts hold. An argument sets another number of lines. Built and run by bench/facts_bench.sh.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/driver.h"
#include "facts/source_facts.h"
#include "platform/memory_platform.h"
#include "reference_source.h"

namespace {

using namespace tms7;
using bench::generated;


double run_ms(const std::string& source, SourceFacts* facts) {
    double best = 1e9;
    for (int i = 0; i < 7; ++i) {
        MemoryPlatform mem;
        mem.files = {{"BENCH.zsx", source}};
        Platform platform = mem.platform("BENCH,,BENCH");
        platform.facts = facts;
        auto start = std::chrono::steady_clock::now();
        int code = run_assembler(platform);
        auto end = std::chrono::steady_clock::now();
        if (code != 0) std::printf("%s", mem.console_output.substr(0, 2000).c_str());
        best = std::min(best, std::chrono::duration<double, std::milli>(end - start).count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    std::string source = generated(argc > 1 ? std::atoi(argv[1]) : 20000);
    SourceFacts facts;
    double without = run_ms(source, nullptr);
    double with = run_ms(source, &facts);
    std::size_t references = 0;
    for (const FactSymbol& s : facts.symbols) references += s.references.size();
    std::printf("source lines:        %zu\n", static_cast<std::size_t>(std::count(source.begin(), source.end(), '\n')));
    std::printf("without facts:       %.2f ms\n", without);
    std::printf("with facts:          %.2f ms (%+.2f ms)\n", with, with - without);
    std::printf("symbols, references: %zu, %zu; set values %zu\n", facts.symbols.size(), references,
                facts.set_values.size());
    return 0;
}
