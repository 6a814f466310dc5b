// tms7sim as a user runs it: help, version, bad input of every kind with its
// message and exit code 2, and output that cannot be written.
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "image/image.h"
#include "sim/options.h"
#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

using SimRun = ShellRun;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

fs::path scratch() {
    fs::path dir = scratch_dir("tms7sim_tool_" +
                               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // F000: MOV %41H,A; MOVP A,P241; IDLE, with the reset vector.
    std::ofstream(dir / "ok.hex") << ":05F00000224182F10134\n:02FFFE00F00011\n:00000001FF\n";
    std::ofstream(dir / "other.hex") << ":01F0000023EC\n:00000001FF\n";
    std::ofstream(dir / "bad.hex") << ":05F00000224182F10135\n";
    return dir;
}

SimRun sim(const fs::path& dir, const std::string& args) {
    return run_in_dir(dir, std::string("'") + TMS7_SIM_PATH + "' " + args);
}

TEST(SimTool, HelpVersionAndARun) {
    fs::path dir = scratch();
    SimRun help = sim(dir, "--help");
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_EQ(help.out.rfind("usage: tms7sim [OPTIONS] IMAGE...\n", 0), 0u);
    EXPECT_NE(help.out.find("--call=ADDR"), std::string::npos);
    SimRun version = sim(dir, "--version");
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out.rfind("tms7sim 1.", 0), 0u) << version.out;
    SimRun run = sim(dir, "--acia=0x1F0 ok.hex </dev/null");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.out, "A");
    EXPECT_EQ(run.err, "tms7sim: 23 cycles, 3 instructions, stopped: IDLE at F004H with interrupts disabled\n");
}

// --help names every image extension and count suffix that chapter 8 of the
// manual names, and the tool takes each of them as the manual says.
TEST(SimTool, HelpNamesTheExtensionsAndSuffixesOfTheManual) {
    std::string manual = read_file(fs::path(TMS7_SOURCE_DIR) / "docs" / "manual.md");
    std::size_t from = manual.find("### 8.1 Images");
    std::size_t to = manual.find("### 8.2", from);
    ASSERT_NE(to, std::string::npos);
    std::string images = manual.substr(from, to - from);
    std::string help = sim(scratch(), "--help").out;
    int extensions = 0;
    std::regex quoted(R"(`(\.[a-z0-9]+)`)");
    for (auto it = std::sregex_iterator(images.begin(), images.end(), quoted); it != std::sregex_iterator(); ++it) {
        std::string ext = (*it)[1];
        SCOPED_TRACE(ext);
        ++extensions;
        EXPECT_NE(help.find(ext), std::string::npos);
        EXPECT_NE(tms7::image_format_for_path("prog" + ext), tms7::ImageFormat::binary);
    }
    EXPECT_GE(extensions, 6);
    EXPECT_NE(manual.find("may end in K, M or G, in either case"), std::string::npos);
    EXPECT_NE(help.find("may end in K, M, G"), std::string::npos);
    const std::pair<const char*, std::uint64_t> counts[] = {
        {"3K", 3000}, {"3k", 3000}, {"5M", 5000000}, {"5m", 5000000}, {"2G", 2000000000}, {"2g", 2000000000},
    };
    for (const auto& [text, value] : counts) EXPECT_EQ(tms7::sim::parse_count(text), value) << text;
}

TEST(SimTool, BadInputExitsWith2) {
    struct Case {
        const char* args;
        const char* err;
    };
    const Case cases[] = {
        {"", "tms7sim: error: no image to run\n"
             "Try 'tms7sim --help' for more information.\n"},
        {"--speed=9 ok.hex", "tms7sim: error: unknown option --speed\n"
                             "Try 'tms7sim --help' for more information.\n"},
        {"missing.hex", "tms7sim: error: cannot read missing.hex: No such file or directory\n"},
        {".", "tms7sim: error: cannot read .: is a directory\n"},
        {"bad.hex", "tms7sim: error: bad.hex: line 1: bad checksum\n"},
        {"ok.hex other.hex",
         "tms7sim: error: other.hex: the byte at F000H (23H) differs from the one an earlier image puts there (22H)\n"},
        {"--mode=single-chip ok.hex",
         "tms7sim: error: TMS7000 has no on-chip ROM, so single-chip mode has no program memory; use --mode=full or "
         "--mode=microprocessor\n"},
        {"--trace=nodir/t.txt ok.hex", "tms7sim: error: cannot write the trace nodir/t.txt: No such file or directory\n"},
        {"--acia=0x1F0 - <ok.hex", "tms7sim: error: standard input cannot be both an image and the serial port's input\n"},
    };
    fs::path dir = scratch();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        SimRun run = sim(dir, c.args);
        EXPECT_EQ(run.exit_code, 2);
        EXPECT_EQ(run.err, c.err);
        EXPECT_EQ(run.out, "");
    }
}

TEST(SimTool, ImageFromStandardInputAndBinaryOrigin) {
    fs::path dir = scratch();
    // A binary image ends at FFFF unless --origin says where it starts.
    std::ofstream(dir / "tail.bin", std::ios::binary) << std::string("\x01\x00\xFF\xFC", 4);  // IDLE at FFFC
    SimRun run = sim(dir, "--cycles=1000 --until=0xFFFC tail.bin");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "tms7sim: 0 cycles, 0 instructions, stopped: reached FFFCH\n");
    run = sim(dir, "--origin=0x1000 tail.bin");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.err.rfind("tms7sim: error: the images hold no reset vector", 0), 0u) << run.err;
    run = sim(dir, "--cycles=1000 --until=0xFFFC - <tail.bin");  // "-": a binary image on standard input
    EXPECT_EQ(run.exit_code, 0) << run.err;
    EXPECT_EQ(run.err, "tms7sim: 0 cycles, 0 instructions, stopped: reached FFFCH\n");
}

// Without a file the trace goes to standard error before the summary; "-"
// sends the same lines to standard output, and no file named "-" appears.
TEST(SimTool, TraceToStandardErrorOrOutput) {
    fs::path dir = scratch();
    SimRun to_err = sim(dir, "--trace ok.hex");
    SimRun to_out = sim(dir, "--trace=- ok.hex");
    EXPECT_EQ(to_err.exit_code, 0);
    EXPECT_EQ(to_out.exit_code, 0);
    const std::string summary = "tms7sim: 23 cycles, 3 instructions, stopped: IDLE at F004H with interrupts disabled\n";
    EXPECT_EQ(to_out.err, summary);
    EXPECT_EQ(to_err.out, "");
    ASSERT_GT(to_err.err.size(), summary.size());
    EXPECT_EQ(to_out.out, to_err.err.substr(0, to_err.err.size() - summary.size()));
    EXPECT_EQ(std::count(to_out.out.begin(), to_out.out.end(), '\n'), 3);
    EXPECT_FALSE(fs::exists(dir / "-"));
}

// A program that sends '*' forever (set up, then MOVP %2A,P241; JMP back).
void write_endless_output(const fs::path& dir) {
    std::ofstream(dir / "endless.hex") << ":08F00000A215F0A22AF1E0FBC9\n:02FFFE00F00011\n:00000001FF\n";
}

// The cycle count of the summary line in `err`, or -1.
long long summary_cycles(const std::string& err) {
    std::size_t at = err.rfind("tms7sim: ");
    if (at == std::string::npos || err.find(" cycles, ", at) == std::string::npos) return -1;
    return std::stoll(err.substr(at + 9));
}

// A write that fails ends the run at once with exit code 2: standard output
// into a pipe its reader closes, a trace into such a pipe or onto a full
// device. The cycle limit of 20 billion cycles (minutes of simulation, of
// traced simulation far more) is never reached.
TEST(SimTool, FailedWriteEndsTheRun) {
    struct Case {
        const char* name;
        const char* command;  // "SIM" stands for the simulator
        const char* stop;
        const char* message;
    };
    const Case cases[] = {
        {"output into a closed pipe",
         "{ SIM --acia=0x1F0 --cycles=20G endless.hex </dev/null 2>run.err; echo $? >code; } | head -c 10 >head.out",
         "standard output could not be written", "tms7sim: error: cannot write standard output: Broken pipe\n"},
        {"trace into a closed pipe",
         "{ SIM --trace=- --cycles=20G endless.hex </dev/null 2>run.err; echo $? >code; } | head -c 10 >head.out",
         "the trace could not be written", "tms7sim: error: cannot write the trace"},
        {"trace onto a full device",
         "SIM --trace=- --cycles=20G endless.hex </dev/null >/dev/full 2>run.err; echo $? >code",
         "the trace could not be written", "tms7sim: error: cannot write the trace"},
    };
    fs::path dir = scratch();
    write_endless_output(dir);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string command = c.command;
        command.replace(command.find("SIM"), 3, std::string("'") + TMS7_SIM_PATH + "'");
        std::string line = "cd '" + dir.string() + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0);
        EXPECT_EQ(read_file(dir / "code"), "2\n");
        std::string err = read_file(dir / "run.err");
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(std::string("stopped: ") + c.stop + "\n"), std::string::npos) << err;
        long long cycles = summary_cycles(err);
        EXPECT_GT(cycles, 0) << err;
        EXPECT_LT(cycles, 1000000000LL) << err;
    }
    EXPECT_EQ(read_file(dir / "head.out").size(), 10u);
}

TEST(SimTool, ClosedOutputIsAnError) {
    fs::path dir = scratch();
    std::string line = "cd '" + dir.string() + "' && '" + TMS7_SIM_PATH +
                       "' --acia=0x1F0 ok.hex </dev/null 2>run.err >/dev/full; echo $? >code";
    ASSERT_EQ(std::system(line.c_str()), 0);
    EXPECT_EQ(read_file(dir / "code"), "2\n");
    EXPECT_NE(read_file(dir / "run.err").find("tms7sim: error: cannot write standard output: No space left on device"),
              std::string::npos)
        << read_file(dir / "run.err");
}

}  // namespace
