// Navigation on a generated source of 20,000 lines (labels, DEFINEs, SETs,
// macro calls, modules of 500 labels): the time to build the symbol index
// of its analysis, and per request the name at a position with its
// definition, the references of a much used DEFINE and of a label, and a
// rename plan. Built and run by bench/nav_bench.sh; an argument sets another
// number of lines.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lsp/navigation.h"
#include "reference_source.h"

namespace {

using namespace tms7;
using namespace tms7::lsp;
using bench::generated;


using Steady = std::chrono::steady_clock;
double ms_since(Steady::time_point t) { return std::chrono::duration<double, std::milli>(Steady::now() - t).count(); }

}  // namespace

int main(int argc, char** argv) {
    int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
    std::string text = generated(lines);
    AnalysisRequest request;
    request.root = "/bench/bench.zsx";
    request.base_dir = "/bench";
    request.open_texts[request.root] = &text;
    auto t0 = Steady::now();
    Analysis analysis = analyse(request);
    double assemble = ms_since(t0);
    analysis.generation = 1;
    std::vector<const Analysis*> all{&analysis};

    double build = 1e9;
    for (int i = 0; i < 5; ++i) {
        auto t = Steady::now();
        SymbolIndex index(analysis);
        build = std::min(build, ms_since(t));
    }
    IndexCache cache;
    const SymbolIndex& index = cache.of(analysis);
    std::uint32_t file = index.file_of(request.root);
    std::uint32_t line_count = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));

    // The definition of the name at the start of every 7th line's operand.
    int requests = 0, found = 0;
    auto t = Steady::now();
    for (std::uint32_t l = 110; l < line_count; l += 7) {
        auto target = target_at(index, request.root, l, 5);
        ++requests;
        if (target && target->node.symbol != FACT_NONE) {
            found += !definitions_of(symbol_group(cache, all, target->node)).empty();
        }
    }
    double definition = ms_since(t) / requests;

    auto timed_references = [&](std::uint32_t line, std::uint32_t byte, std::size_t& count) {
        auto target = target_at(index, request.root, line, byte);
        if (!target) return -1.0;
        double best = 1e9;
        for (int i = 0; i < 5; ++i) {
            auto s = Steady::now();
            GroupPlaces p = places_of(symbol_group(cache, all, target->node));
            count = p.references.size();
            best = std::min(best, ms_since(s));
        }
        return best;
    };
    std::size_t define_uses = 0, label_uses = 0;
    double define_refs = timed_references(7 + 5, 0, define_uses);  // K5's DEFINE line
    double label_refs = timed_references(107, 0, label_uses);       // L0
    auto target = target_at(index, request.root, 107, 0);
    auto r = Steady::now();
    RenamePlan plan = plan_rename(cache, all, target->node, "FIRST", [](const std::string&) { return true; });
    double rename = ms_since(r);

    std::printf("%d lines, %zu symbols: assembly %.1f ms, index build %.2f ms\n", lines, analysis.facts.symbols.size(),
                assemble, build);
    std::printf("definition: %.4f ms per request (%d requests, %d found)\n", definition, requests, found);
    std::printf("references of a DEFINE (%zu uses): %.3f ms; of a label (%zu uses): %.4f ms\n", define_uses,
                define_refs, label_uses, label_refs);
    std::printf("rename plan of a label: %.2f ms (%s)\n", rename, plan.refusal.empty() ? "done" : plan.refusal.c_str());
    return 0;
}
