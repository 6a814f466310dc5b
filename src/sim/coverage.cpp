// Counts per address into counts per line, and the lcov tracefile both ways.
#include "sim/coverage.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <optional>

#include "common/files.h"
#include "common/printable.h"
#include "debug/debug_index.h"

namespace tms7::sim {

namespace {

// Turns execution counts per address into counts per source line, and moves those counts to and
// from lcov text. When a run is appended, the old tracefile is parsed into a map, the new counts
// are added to it, and the sum is turned into text before the file is replaced. The steps share
// one map of maps, keyed by path and then line, and counts stick at the largest 64-bit value
// instead of wrapping.
constexpr std::uint64_t MAX_COUNT = std::numeric_limits<std::uint64_t>::max();

// The test subtracts first, so it cannot wrap itself: with a one below the maximum and b = 2, a is
// greater than MAX_COUNT - 2 and the result is MAX_COUNT.
std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) { return a > MAX_COUNT - b ? MAX_COUNT : a + b; }

// The result is the key of the coverage map, so two debug files that give the same string share
// one record.
const std::string& source_path(const DebugFile& file) { return file.path.empty() ? file.name : file.path; }

// A decimal number of at most `max`, nothing else.
std::optional<std::uint64_t> decimal(std::string_view text, std::uint64_t max) {
    // The largest 64-bit number has 20 digits. Leading zeros count towards the length too.
    if (text.empty() || text.size() > 20) return std::nullopt;
    std::uint64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(ch - '0');
        // Refuses a digit before it could pass max. With max 4294967295 and value 429496729, a 5
        // is accepted (4294967290 / 10 is 429496729), but a 6 gives 429496728 and is refused. A
        // max below 9 would let the subtraction wrap.
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

// Works in two passes: the first enters the lines that have code with a count of 0, so that lines
// never reached still show up, and the second adds the executed counts on top.
Coverage coverage_of(const std::vector<std::uint64_t>& executed, const DebugIndex& debug) {
    Coverage coverage;
    const std::vector<DebugFile>& files = debug.debug().files;
    for (std::uint32_t f = 0; f < files.size(); ++f) {
        std::vector<std::uint32_t> lines = debug.lines_with_code(f);
        if (lines.empty()) continue;
        LineCounts& counts = coverage[source_path(files[f])];
        // try_emplace leaves a line alone that is already there, as when two debug files share a
        // path.
        for (std::uint32_t line : lines) counts.try_emplace(line, 0);
    }
    // Each executed address once: its innermost line, then the line of every
    // call that expanded it, a line met twice in one chain counted once.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places;
    // Addresses are 16 bits wide, so counts past 65536 are ignored; a shorter vector is read only
    // to its end.
    std::size_t size = std::min<std::size_t>(executed.size(), 0x10000);
    for (std::uint32_t address = 0; address < size; ++address) {
        std::uint64_t n = executed[address];
        if (n == 0) continue;
        const LinkedLine* line = debug.line_at(address);
        // Data lines are no lines of code, even when a program runs into them.
        if (line == nullptr || line->kind != DebugKind::code) continue;
        places.clear();
        places.push_back({line->file, line->line});
        for (const DebugCall* call : debug.call_chain(*line)) {
            std::pair<std::uint32_t, std::uint32_t> place{call->file, call->line};
            // If a chain of calls passes the same line twice, an address executed 5 times adds 5
            // to that line, not 10.
            if (std::find(places.begin(), places.end(), place) == places.end()) places.push_back(place);
        }
        for (auto [file, at] : places) {
            if (file >= files.size()) continue;
            // Creates the entry if the first pass did not, for instance for a call line that has
            // no code of its own.
            std::uint64_t& count = coverage[source_path(files[file])][at];
            count = saturating_add(count, n);
        }
    }
    return coverage;
}

// The maps are sorted, so equal coverage gives identical text. On failure, text still holds the
// records of the paths before the bad one and must not be used.
bool lcov_text(const Coverage& coverage, std::string& text, std::string& error) {
    text.clear();
    for (const auto& [path, lines] : coverage) {
        if (path.find_first_of("\r\n") != std::string::npos) {
            error = "the source path " + printable_name(path) + " holds a line break, which a coverage file cannot hold";
            return false;
        }
        std::size_t hit = 0;
        text += "TN:\nSF:" + path + "\n";
        for (const auto& [line, count] : lines) {
            text += "DA:" + std::to_string(line) + "," + std::to_string(count) + "\n";
            if (count != 0) ++hit;
        }
        text += "LF:" + std::to_string(lines.size()) + "\nLH:" + std::to_string(hit) + "\nend_of_record\n";
    }
    return true;
}

// record is the parser's state: null between files, else the counts of the file named by the last
// SF. Counts are added to coverage as they are read, so after a failure it holds those from the
// lines before the error.
bool parse_lcov(std::string_view text, std::string_view name, Coverage& coverage, std::string& error) {
    std::size_t number = 0;
    LineCounts* record = nullptr;
    std::size_t position = 0;
    auto fail = [&](const std::string& what) {
        error = std::string(name) + ":" + std::to_string(number) + ": " + what;
        return false;
    };
    while (position < text.size()) {
        std::size_t end = text.find('\n', position);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(position, end - position);
        // For a last line without a line break this lands one past the end, which finishes the
        // loop.
        position = end + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        std::size_t colon = line.find(':');
        std::string_view key = line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
        if (line == "end_of_record") {
            if (record == nullptr) return fail("end_of_record without an SF record before it");
            record = nullptr;
        } else if (colon == std::string_view::npos) {
            return fail("\"" + printable_name(line) + "\" is no tracefile record (KEY:VALUE)");
        } else if (key == "TN" || key == "VER") {
            // Test names and the format version carry no counts.
        } else if (key == "SF") {
            if (record != nullptr) return fail("SF before the end_of_record of the file before it");
            if (value.empty()) return fail("SF names no source file");
            // A path seen before gets its old record back, so repeated records for one file add
            // up. Map entries do not move, so the pointer stays valid as others are added.
            record = &coverage[std::string(value)];
        } else if (key == "DA") {
            if (record == nullptr) return fail("DA outside a file's record (no SF before it)");
            std::size_t comma = value.find(',');
            // A DA record may have a third field, which is ignored. For "12,5,abc" the commas are
            // at 2 and 4, so the count is the 4 - 2 - 1 = 1 character "5".
            std::size_t second = comma == std::string_view::npos ? comma : value.find(',', comma + 1);
            auto at = decimal(value.substr(0, comma), 0xFFFFFFFFu);
            std::optional<std::uint64_t> count;
            if (comma != std::string_view::npos) {
                std::string_view digits = value.substr(comma + 1, second == std::string_view::npos ? second : second - comma - 1);
                count = decimal(digits, MAX_COUNT);
            }
            // Without a comma, count was never set, so such a record is refused here. The 32-bit
            // limit on the line number makes the cast below lossless.
            if (!at || *at == 0 || !count) return fail("DA needs LINE,COUNT (decimal, the line from 1), not \"" + printable_name(value) + "\"");
            std::uint64_t& sum = (*record)[static_cast<std::uint32_t>(*at)];
            sum = saturating_add(sum, *count);
        } else if (key == "LF" || key == "LH" || key == "FNF" || key == "FNH" || key == "BRF" || key == "BRH") {
            // Summaries: written anew from the counts.
        } else if (key == "FN" || key == "FNDA" || key == "FNL" || key == "FNA" || key == "BRDA" || key == "BA") {
            return fail("a " + std::string(key) +
                        " record: function and branch counts are not kept by tms7sim; merge such files with lcov -a");
        } else {
            return fail("unknown record " + printable_name(key));
        }
    }
    // Catches a file cut off in the middle of a record, which would otherwise pass with counts
    // lost.
    if (record != nullptr) return fail("the file ends inside a record (end_of_record missing)");
    return true;
}

void add_coverage(Coverage& into, const Coverage& more) {
    for (const auto& [path, lines] : more) {
        LineCounts& counts = into[path];
        for (const auto& [line, count] : lines) {
            std::uint64_t& sum = counts[line];
            sum = saturating_add(sum, count);
        }
    }
}

bool write_coverage(const std::string& path, const Coverage& coverage, bool append, std::string& error) {
    const Coverage* result = &coverage;
    Coverage sum;
    std::string reason;
    if (append) {
        std::error_code status;
        // This overload does not throw. A file that does not exist gives false with no error, and
        // the sum starts empty; a failed check gives false with status set and is reported below.
        bool exists = std::filesystem::exists(path, status);
        if (exists) {
            std::string text;
            if (!read_whole_file(path, text, reason)) {
                error = "cannot read the coverage file " + printable_name(path) + " to add to it: " + reason;
                return false;
            }
            if (!parse_lcov(text, printable_name(path), sum, reason)) {
                error = "cannot add to the coverage file: " + reason;
                return false;
            }
        } else if (status) {
            error = "cannot read the coverage file " + printable_name(path) + " to add to it: " + status.message();
            return false;
        }
        // The sum is built in the local map because the caller's coverage is const.
        add_coverage(sum, coverage);
        result = &sum;
    }
    std::string text;
    if (!lcov_text(*result, text, reason)) {
        error = "cannot write the coverage file " + printable_name(path) + ": " + reason;
        return false;
    }
    if (!write_file_atomically(path, text, reason)) {
        error = "cannot write the coverage file " + printable_name(path) + ": " + reason;
        return false;
    }
    return true;
}

}  // namespace tms7::sim
