// Whole programs: each folder of tests/sim/programs holds TMS7000 sources,
// assembled with tms7asm, linked with tms7link and run with tms7sim once per
// line of its `command` file (standard input from `input` when present; a
// line that begins with "| " has `input` piped in through cat instead). The
// transcript of the runs (command, standard output, standard error, exit
// code and any trace file) must equal expected.transcript. A piped run's
// cycle and instruction counts depend on when the bytes come through the
// pipe, so its transcript shows N for them. With
// TMS7_UPDATE_FIXTURES=1 the transcripts are rewritten; review the diff.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

using Run = ShellRun;

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The trace file named by --trace=FILE in `args`, or "".
std::string trace_file(const std::string& args) {
    std::size_t at = args.find("--trace=");
    if (at == std::string::npos) return "";
    std::size_t end = args.find(' ', at);
    return args.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
}

// Builds the program of `fixture` in a scratch folder; the transcript of its runs.
std::string run_fixture(const fs::path& fixture) {
    fs::path dir = scratch_dir("tms7sim_program_" + fixture.filename().string());
    std::vector<std::string> sources;
    for (const auto& entry : fs::directory_iterator(fixture)) {
        fs::copy(entry.path(), dir / entry.path().filename());
        if (entry.path().extension() == ".zsx") sources.push_back(entry.path().stem().string());
    }
    std::sort(sources.begin(), sources.end());
    std::string objects;
    for (const std::string& source : sources) {
        Run assembled = run_in_dir(dir, std::string("'") + TMS7_ASM_PATH + "' " + source);
        EXPECT_EQ(assembled.exit_code, 0) << source << ":\n" << assembled.out << assembled.err;
        objects += " " + source + ".r12";
    }
    Run linked = run_in_dir(dir, std::string("'") + TMS7_LINK_PATH + "' -o " + sources.at(0) + ".hex" + objects);
    EXPECT_EQ(linked.exit_code, 0) << linked.err;
    std::string transcript;
    for (std::string args : lines_of(read_file(fixture / "command"))) {
        bool piped = args.rfind("| ", 0) == 0;
        std::string input = fs::exists(fixture / "input") ? " <input" : " </dev/null";
        std::string prompt = "$ tms7sim ";
        if (piped) {
            args.erase(0, 2);
            input.clear();
            prompt = "$ cat input | tms7sim ";
        }
        std::string sim = std::string("'") + TMS7_SIM_PATH + "' " + args + input;
        Run run = run_in_dir(dir, piped ? "cat input | " + sim : sim);
        transcript += prompt + args + "\n" + run.out;
        if (!run.out.empty() && run.out.back() != '\n') transcript += "\n";
        if (piped) run.err = std::regex_replace(run.err, std::regex(R"(\d+ (cycles?), \d+ (instructions?))"), "N $1, N $2");
        transcript += run.err + "exit " + std::to_string(run.exit_code) + "\n";
        if (std::string trace = trace_file(args); !trace.empty()) {
            transcript += "--- " + trace + "\n" + read_file(dir / trace);
        }
    }
    return transcript;
}

TEST(SimPrograms, AssembledLinkedAndRun) {
    fs::path root = fs::path(TMS7_SOURCE_DIR) / "tests" / "sim" / "programs";
    bool update = std::getenv("TMS7_UPDATE_FIXTURES") != nullptr;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (!entry.is_directory()) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++count;
        std::string transcript = run_fixture(entry.path());
        fs::path expected = entry.path() / "expected.transcript";
        if (update) {
            write_file(expected, transcript);
        } else {
            EXPECT_EQ(transcript, read_file(expected));
        }
    }
    EXPECT_GE(count, 5);
}

}  // namespace
