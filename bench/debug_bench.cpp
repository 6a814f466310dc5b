// Loads the linked debug file of a full 64 KiB ROM (10,000 symbols, 100,000
// line ranges, macro calls among them) and prints how long reading and
// indexing take, the memory they need, and the cost of the look-ups.
// Built and run by bench/debug_bench.sh.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "common/files.h"
#include "debug/debug_format.h"
#include "debug/debug_index.h"

namespace {

using namespace tms7;

// Fills every table from plain counters, so each run of the benchmark gets the same data. With 40
// modules each part is 65,536 / 40 = 1,638 bytes, and the 16 bytes left over at the top belong to
// no part.
LinkedDebug generated(std::uint32_t lines, std::uint32_t symbols, std::uint32_t modules) {
    LinkedDebug d;
    d.segments.push_back({"CODE", DebugSegmentType::rseg, 0, 0x10000});
    std::uint32_t part = 0x10000 / modules;
    for (std::uint32_t m = 0; m < modules; ++m) {
        d.modules.push_back({"MOD" + std::to_string(m), "lib/mod" + std::to_string(m) + ".r12", 0x1234, true, true});
        d.parts.push_back({m, 0, m * part, part});
        d.files.push_back({"MOD" + std::to_string(m), "src/mod" + std::to_string(m) + ".zsx"});
    }
    d.files.push_back({"MACROS", "inc/macros.zsx"});
    auto macros = static_cast<std::uint16_t>(d.files.size() - 1);
    for (std::uint32_t i = 0; i < lines; ++i) {
        // 100,000 ranges over 65,536 bytes: every third one is a line of a
        // macro expansion lying over the code of its call's other lines.
        LinkedLine l;
        // Spreads the starts evenly over the 64 KiB: of 100,000 ranges number 50,000 starts at
        // 32,768. The product is taken in 64 bits because 99,999 * 65,536 does not fit in 32.
        l.address = static_cast<std::uint16_t>((std::uint64_t{i} * 0x10000 / lines) & 0xFFFF);
        // The end is 1 to 3 above the start and is held at FFFF, since a wrapped end would come
        // before its start.
        l.last = static_cast<std::uint16_t>(std::min<std::uint32_t>(l.address + 1 + i % 3, 0xFFFF));
        // The division gives 40 for the bytes left over by `part` (65,535 / 1,638), one past the
        // last module, so it is capped at 39.
        l.module = static_cast<std::uint16_t>(std::min(l.address / part, modules - 1));
        l.column = 9;
        if (i % 3 == 2) {
            d.calls.push_back({0, l.module, i / 3 + 1, 9, "#MACRO" + std::to_string(i % 50), macros, i % 50 * 10 + 1});
            l.file = macros;
            l.line = i % 50 * 10 + 2;
            l.call = static_cast<std::uint32_t>(d.calls.size());
        } else {
            l.file = l.module;
            l.line = i / 3 + 1;
        }
        d.lines.push_back(l);
    }
    for (std::uint32_t s = 0; s < symbols; ++s) {
        // Labels stand 6 or 7 bytes apart with 10,000 of them, and every fourth one is public. The
        // module is capped for the same reason as that of a line.
        std::uint32_t value = static_cast<std::uint32_t>(std::uint64_t{s} * 0x10000 / symbols);
        std::uint32_t module = std::min(value / part, modules - 1);
        d.symbols.push_back({"LABEL_" + std::to_string(s), DebugSymbolKind::label,
                             s % 4 == 0 ? DebugScope::public_ : DebugScope::local, module, 0, value, module, s + 1, 1});
    }
    return d;
}

// ru_maxrss is a high-water mark, in KiB on Linux. It does not fall when memory is given back, so
// the difference of two readings shows just the growth beyond the earlier peak.
long peak_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: debug_bench FILE.dbg (written, then read)\n");
        return 2;
    }
    std::string path = argv[1], error;
    {
        LinkedDebug d = generated(100000, 10000, 40);
        if (!save_linked_debug(path, d, error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 2;
        }
    }
    long before = peak_kib();
    auto start = std::chrono::steady_clock::now();
    std::string text, reason;
    if (!read_whole_file(path, text, reason)) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), reason.c_str());
        return 2;
    }
    double file_ms = ms_since(start);
    auto parse_start = std::chrono::steady_clock::now();
    LinkedDebug d;
    if (!parse_linked_debug(text, path, d, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    text = std::string();
    double read_ms = ms_since(parse_start);
    // Counted now because the index takes over the contents of `d` two lines below, after which
    // `d` must not be read.
    std::size_t lines = d.lines.size(), symbols = d.symbols.size();
    auto index_start = std::chrono::steady_clock::now();
    DebugIndex index(std::move(d));
    double index_ms = ms_since(index_start);
    double total_ms = ms_since(start);
    long after = peak_kib();

    auto lookups = std::chrono::steady_clock::now();
    std::size_t found = 0;
    for (std::uint32_t k = 0; k < 1000000; ++k) {
        // The factor is odd, so any 65,536 consecutive values of k give each address exactly once,
        // in scattered order: 0, 40503, 15470 and so on. Overflow of the 32-bit product does no
        // harm, as only the low 16 bits are kept.
        std::uint32_t address = (k * 40503u) & 0xFFFF;
        if (index.line_at(address) != nullptr) found += 1;
        if (index.symbol_at(address).symbol != nullptr) found += 1;
    }
    // Each of the million rounds makes two look-ups, hence 2e6; the factor 1e6 turns milliseconds
    // into nanoseconds.
    double lookup_ns = ms_since(lookups) * 1e6 / 2e6;
    auto by_line = std::chrono::steady_clock::now();
    for (std::uint32_t k = 0; k < 100000; ++k) found += index.addresses_of_line(k % 40, k % 800 + 1).size();
    double line_ns = ms_since(by_line) * 1e6 / 1e5;
    auto by_name = std::chrono::steady_clock::now();
    for (std::uint32_t k = 0; k < 100000; ++k) {
        std::string e;
        // The time includes building the name and the error string, not the search alone.
        if (index.find_symbol("LABEL_" + std::to_string(k % 10000), k % 40, e)) found += 1;
    }
    double name_ns = ms_since(by_name) * 1e6 / 1e5;

    std::printf("debug file:          %zu line ranges, %zu symbols\n", lines, symbols);
    std::printf("file read:           %.1f ms\n", file_ms);
    std::printf("parse:               %.1f ms\n", read_ms);
    std::printf("index:               %.1f ms\n", index_ms);
    std::printf("load in all:         %.1f ms (goal: at most 20 ms)\n", total_ms);
    std::printf("memory of the load:  %.1f MiB more at the peak (goal: at most 16 MiB)\n", (after - before) / 1024.0);
    std::printf("address look-up:     %.0f ns (line or label)\n", lookup_ns);
    std::printf("line look-up:        %.0f ns\n", line_ns);
    std::printf("name look-up:        %.0f ns\n", name_ns);
    // Using the count here keeps the look-ups from being optimised away, and a run that found
    // nothing at all ends with status 1.
    return found == 0 ? 1 : 0;
}
