// The whole chain with debug information as a user runs it: the example
// firmware (two sources, include files, macros, library modules) built by
// its Makefile, then run, stopped, covered, profiled and disassembled by the
// names and lines of its source.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/scratch_dir.h"
#include "support/shell_run.h"

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error, so a test that looks for text
// in it fails there, while a test that text is absent needs its own check that something was read.
std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Single quotes keep blanks and shell characters in a tool's path from splitting the command; the
// path itself must hold no single quote.
std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Each test gets its own build of the firmware, so a test may edit sources or overwrite build
// products without touching the others.
class DebugChain : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip, like a failed ASSERT below, in SetUp keeps the test body from running, so the
        // bodies may rely on a finished build.
        if (std::system("command -v make >/dev/null 2>&1") != 0) GTEST_SKIP() << "make is not installed";
        dir_ = scratch_dir("tms7_debug_chain");
        fs::copy(fs::path(TMS7_SOURCE_DIR) / "examples" / "firmware", dir_, fs::copy_options::recursive);
        // A build folder left in the source tree is copied along with the rest; with it in place
        // make could take old products as up to date and not run the tools under test.
        fs::remove_all(dir_ / "build");
        ShellRun built = run_in_dir(dir_, "make --no-print-directory ASM=" + quoted(TMS7_ASM_PATH) +
                                              " LINK=" + quoted(TMS7_LINK_PATH));
        ASSERT_EQ(built.exit_code, 0) << built.out << built.err;
        ASSERT_EQ(built.err, "") << "a clean build warns of nothing";
    }

    ShellRun sim(const std::string& arguments) {
        // The command runs inside dir_, so the image and the report files named in `arguments` are
        // relative to the copied example.
        return run_in_dir(dir_, quoted(TMS7_SIM_PATH) + " --acia=0x1F0 " + arguments + " build/firmware.hex </dev/null");
    }

    // scratch_dir empties this folder on every SetUp, which is why one name serves all the tests.
    fs::path dir_;
};

TEST_F(DebugChain, EveryStepWritesItsDebugFile) {
    for (const char* file : {"build/main.d12", "build/lib.d12", "build/firmware.dbg"}) {
        EXPECT_TRUE(fs::exists(dir_ / file)) << file;
    }
    std::string linked = read_text(dir_ / "build" / "firmware.dbg");
    EXPECT_TRUE(linked.starts_with("tms7-debug-linked\t1\n"));
    // Both sources and the include files they read, with the routines of the library.
    for (const char* part : {"src/main.zsx", "src/lib.zsx", "include/macros.zsx", "\tPUTHEX\t"}) {
        EXPECT_TRUE(has(linked, part)) << part;
    }
}

TEST_F(DebugChain, RoutinesAreCalledAndStoppedByTheirNamesAndLines) {
    ShellRun call = sim("--call=PUTHEX --set=A=0x5A");
    EXPECT_EQ(call.exit_code, 0) << call.err;
    // An exact comparison: standard output holds only what the firmware printed, and the stop
    // report is looked for in the error stream.
    EXPECT_EQ(call.out, "5A");
    // The address and line follow the layout of the example's sources. An edit there that moves
    // PUTHEX has to be followed here, and likewise for the other line numbers in these tests.
    EXPECT_TRUE(has(call.err, "stopped: routine at F04FH (PUTHEX, lib.zsx:25) returned")) << call.err;

    ShellRun until = sim("--until=main.zsx:22 --cycles=5M");
    EXPECT_EQ(until.exit_code, 0) << until.err;
    EXPECT_TRUE(has(until.err, "(FOREVER+2, main.zsx:22)")) << until.err;

    ShellRun traced = sim("--call=PUTC --set=A=0x41 --trace-source");
    EXPECT_EQ(traced.exit_code, 0) << traced.err;
    EXPECT_TRUE(has(traced.err, "PUTC+4")) << traced.err;
    EXPECT_TRUE(has(traced.err, "lib.zsx:33")) << traced.err;

    ShellRun unknown = sim("--call=NOSUCH");
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_TRUE(has(unknown.err, "NOSUCH is not defined")) << unknown.err;
}

TEST_F(DebugChain, CoverageAndProfileOfARun) {
    ShellRun run = sim("--cycles=3M --coverage=cov.info --profile=profile.txt --folded=profile.folded");
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::string coverage = read_text(dir_ / "cov.info");
    for (const char* part : {"SF:src/main.zsx\n", "SF:src/lib.zsx\n", "SF:include/macros.zsx\n", "end_of_record\n"}) {
        EXPECT_TRUE(has(coverage, part)) << part << coverage;
    }
    // The strings and the vector table are data: no line of coverage, run or not.
    auto record_of = [&](const std::string& path) {
        std::size_t from = coverage.find("SF:" + path + "\n");
        if (from == std::string::npos) return std::string();
        return coverage.substr(from, coverage.find("end_of_record", from) - from);
    };
    // The newline before and the comma after the number make the match exact: "\nDA:37," does not
    // match DA:370 or DA:137.
    const std::pair<const char*, const char*> data_lines[] = {
        {"src/lib.zsx", "\nDA:37,"},  {"src/main.zsx", "\nDA:35,"}, {"src/main.zsx", "\nDA:36,"},
        {"src/main.zsx", "\nDA:44,"}, {"src/main.zsx", "\nDA:47,"},
    };
    for (auto [path, line] : data_lines) {
        std::string record = record_of(path);
        // Without this check a missing record would pass the next one, as an empty string contains
        // no DA line.
        EXPECT_FALSE(record.empty()) << path;
        EXPECT_FALSE(has(record, line)) << path << line << record;
    }
    EXPECT_TRUE(has(record_of("src/lib.zsx"), "\nDA:31,")) << coverage;  // the instruction that reads the table
    std::string profile = read_text(dir_ / "profile.txt");
    EXPECT_TRUE(has(profile, "PUTHEX")) << profile;
    // The blank after DIGIT ends the stack, so DIGIT has to be the innermost routine, called from
    // PUTHEX.
    EXPECT_TRUE(has(read_text(dir_ / "profile.folded"), "RESET;PUTHEX;DIGIT ")) << read_text(dir_ / "profile.folded");

    if (std::system("command -v genhtml >/dev/null 2>&1") != 0) GTEST_SKIP() << "genhtml (lcov) is not installed";
    ShellRun report = run_in_dir(dir_, "genhtml --quiet --output-directory html cov.info");
    EXPECT_EQ(report.exit_code, 0) << report.out << report.err;
    EXPECT_TRUE(fs::exists(dir_ / "html" / "index.html"));
}

TEST_F(DebugChain, AStaleModuleFileIsNamedAndItsModuleLeftWithoutLines) {
    // Saved before the source is edited, so old.d12 describes the former main.zsx.
    fs::copy_file(dir_ / "build" / "main.d12", dir_ / "old.d12");
    std::ofstream(dir_ / "src" / "main.zsx", std::ios::app) << "* one more line\n";
    std::string source = read_text(dir_ / "src" / "main.zsx");
    std::string line = "FOREVER MOV     TICKS,A\n";
    // If the line were missing, find would give npos and the replace below would throw.
    ASSERT_TRUE(has(source, line));
    // A comment line changes no code; the NOP also changes the object and moves FOREVER down a
    // line.
    std::ofstream(dir_ / "src" / "main.zsx", std::ios::binary)
        << source.replace(source.find(line), line.size(), "        NOP\n" + line);
    ShellRun rebuilt = run_in_dir(dir_, "make --no-print-directory ASM=" + quoted(TMS7_ASM_PATH) +
                                            " LINK=" + quoted(TMS7_LINK_PATH));
    ASSERT_EQ(rebuilt.exit_code, 0) << rebuilt.err;
    // This has to come after make, which writes a new main.d12. The linker is then run directly,
    // so that no rebuild replaces the old file first.
    fs::copy_file(dir_ / "old.d12", dir_ / "build" / "main.d12", fs::copy_options::overwrite_existing);
    ShellRun relinked = run_in_dir(dir_, quoted(TMS7_LINK_PATH) +
                                             " --place=CODE,TABLES=0xF000-0xFFF7 --place=STK=0x0040-0x007F"
                                             " --debug-info -o build/firmware.hex build/main.r12 build/lib.r12");
    EXPECT_EQ(relinked.exit_code, 0) << relinked.err;
    EXPECT_TRUE(has(relinked.err, "warning:")) << relinked.err;
    EXPECT_TRUE(has(relinked.err, "build/main.d12")) << relinked.err;
    EXPECT_TRUE(has(relinked.err, "MAIN")) << relinked.err;
    // The library's lines are still there; the main module has none.
    ShellRun call = sim("--call=PUTHEX --set=A=0x5A");
    // The address is left out here, as the added NOP can move the library's code; its line number
    // stays, since lib.zsx was not edited.
    EXPECT_TRUE(has(call.err, "(PUTHEX, lib.zsx:25)")) << call.err;
    ShellRun until = sim("--until=main.zsx:22 --cycles=5M");
    // The same --until stopped with exit code 0 in the earlier test; without lines for main.zsx it
    // is refused.
    EXPECT_EQ(until.exit_code, 2) << until.err;
}

TEST_F(DebugChain, TheDisassemblerNamesTheImageFromTheDebugFile) {
    ShellRun dis = run_in_dir(dir_, quoted(TMS7_DIS_PATH) + " --symbols=build/firmware.dbg build/firmware.hex -o back.zsx");
    EXPECT_EQ(dis.exit_code, 0) << dis.err;
    std::string back = read_text(dir_ / "back.zsx");
    // The names come from both modules: PUTHEX stands in lib.zsx, FOREVER in main.zsx.
    for (const char* name : {"PUTHEX", "DIGIT", "DELAY", "FOREVER"}) EXPECT_TRUE(has(back, name)) << name;
}

}  // namespace
