// Runs that must end early: macro expansions without end, full disks, and a
// full standard output. Each ends with a fatal message and exit code 2.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/memory_platform.h"
#include "support/assembly_run.h"

namespace {

// Calls itself twice per level: 2^61 calls within every nesting limit.
constexpr const char* RUNAWAY =
    "        MACRO   #R\n"
    "        IF      \\0\n"
    "        XXX\n"
    "        #R      \\0-1\n"
    "        #R      \\0-1\n"
    "        ENDIF\n"
    "        ENDMAC\n"
    "        #R      60\n"
    "        END\n";

// The caller owns mem, so its files and console output can be examined after the run; max_lines
// bounds the expanded lines of one pass.
int run_in(tms7::MemoryPlatform& mem, const std::string& tail, std::uint64_t max_lines) {
    tms7::Platform p = mem.platform(tail);
    return tms7::run_assembler(p, max_lines);
}

TEST(Runaway, EndlessExpansionEndsTheRunWithTheListingClosed) {
    tms7::MemoryPlatform mem;
    mem.files = {{"RUN.zsx", RUNAWAY}};
    EXPECT_EQ(run_in(mem, "RUN,RUN,RUN", 500), 2);
    const std::string message = "Fatal error: Macro expansions exceed 500 lines in one pass (line 8)\n";
    // The size is asserted first: the unsigned subtraction in the next line would wrap for a
    // shorter text and substr would throw.
    ASSERT_GE(mem.console_output.size(), message.size());
    EXPECT_EQ(mem.console_output.substr(mem.console_output.size() - message.size()), message);
    const std::string& listing = mem.files["RUN.lst"];
    ASSERT_GE(listing.size(), message.size());
    EXPECT_EQ(listing.substr(listing.size() - message.size()), message);
    EXPECT_LT(listing.size(), 100000u);
    EXPECT_TRUE(mem.files.count("RUN.r12"));
}

TEST(Runaway, TheBoundHoldsPerPassNotPerRun) {
    // 3 lines per call, 30 calls per module: 90 lines in each pass.
    std::string calls;
    for (int i = 0; i < 30; ++i) calls += "        #M\n";
    // Only the first module defines #M; the later ones call it too, so the definition must outlive
    // ENDMOD.
    std::string source = "        NAME    M0\n        MACRO   #M\n        NOP\n        NOP\n        NOP\n        ENDMAC\n";
    for (int m = 0; m < 3; ++m) {
        if (m > 0) source += "        NAME    M" + std::to_string(m) + "\n";
        source += calls + "        ENDMOD\n";
    }
    source += "        NAME    LAST\n" + calls + "        END\n";
    // Four modules of 90 lines make 360 expanded lines even when each is read once, so a limit of
    // 90 passes only if the count restarts. The limit itself is allowed: 90 succeeds and 89 fails.
    for (auto [limit, exit_code] : {std::pair<std::uint64_t, int>{90, 0}, {89, 2}}) {
        tms7::MemoryPlatform mem;
        mem.files = {{"P.zsx", source}};
        EXPECT_EQ(run_in(mem, "P,P,P", limit), exit_code) << limit << "\n" << mem.console_output;
    }
}

TEST(Runaway, FullDiskEndsTheRunAtTheFirstFailedWrite) {
    std::string source;
    for (int i = 1; i <= 2000; ++i) source += " BAD\n";
    source += " END\n";
    tms7::MemoryPlatform mem;
    mem.files = {{"P.zsx", source}};
    mem.write_limit = 100;
    EXPECT_EQ(run_in(mem, "P,P,P", 1000000), 2);
    EXPECT_NE(mem.console_output.find("Fatal error: Could not write \"p.lst\"   code: 28"), std::string::npos);
    EXPECT_EQ(mem.console_output.find("Error in 2000"), std::string::npos) << "the run went on";
}

TEST(Runaway, FullStandardOutputGivesExitTwo) {
    // The listing on the console ends the run at its first failed write; a
    // console message that cannot be written still makes the run fail.
    for (const char* tail : {"P,CON,P", "P,P,P"}) {
        tms7::MemoryPlatform mem;
        std::string source = " BAD\n";
        for (int i = 0; i < 2000; ++i) source += " NOP\n";
        mem.files = {{"P.zsx", source + " END\n"}};
        mem.console_write_limit = 50;
        EXPECT_EQ(run_in(mem, tail, 1000000), 2) << tail;
    }
}

#ifdef TMS7_ASM_PATH
namespace fs = std::filesystem;

// Runs the assembler in `dir` with `arguments`; the exit code.
int run_tool(const fs::path& dir, const std::string& arguments) {
    // Directory and program are quoted for the shell, but the arguments are not, so that
    // redirections in them work. After the cd, relative names such as out.txt land in dir.
    std::string command = "cd '" + dir.string() + "' && '" TMS7_ASM_PATH "' " + arguments;
    int status = std::system(command.c_str());
    // std::system returns a wait status, not the exit code; -1 matches none of the codes expected
    // below.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(Runaway, CommandLineSetsTheBoundAndAFullStdoutFails) {
    // The process id keeps test processes running at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("tms7_runaway_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the tool starts.
    std::ofstream(dir / "run.zsx") << RUNAWAY;
    std::ofstream(dir / "ok.zsx") << " NOP\n END\n";
    EXPECT_EQ(run_tool(dir, "--max-expansion-lines=100 run,run,run > out.txt 2>&1"), 2);
    std::ifstream out(dir / "out.txt");
    std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Fatal error: Macro expansions exceed 100 lines in one pass"), std::string::npos) << text;
    // A bound of zero and a number with trailing letters are both refused with exit code 2.
    EXPECT_EQ(run_tool(dir, "--max-expansion-lines=0 run > /dev/null 2>&1"), 2);
    EXPECT_EQ(run_tool(dir, "--max-expansion-lines=12x run > /dev/null 2>&1"), 2);
    EXPECT_EQ(run_tool(dir, "ok,ok,ok > /dev/null"), 0);
    // Not every system has this device, on which each write fails for lack of space. ok.zsx gave
    // exit code 0 above, so the 2 expected here comes from the output alone, first with the
    // listing on the console and then with only the messages.
    if (fs::exists("/dev/full")) {
        EXPECT_EQ(run_tool(dir, "ok,CON,ok > /dev/full 2>/dev/null"), 2);
        EXPECT_EQ(run_tool(dir, "ok,ok,ok > /dev/full 2>/dev/null"), 2);
    }
    fs::remove_all(dir);
}
#endif

}  // namespace
