/*
 * Runs whole assemblies in memory and checks that a fatal error ends each with exit code 2 and its
 * message on the console.
 */
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::assemble;

namespace {

TEST(Fatal, FullSymbolTableEndsTheRunCleanly) {
    std::string source;
    // Gives 4200 distinct labels, L0 to L4199, so the table fills before END is reached.
    for (int i = 0; i < 4200; ++i) source += "L" + std::to_string(i) + " NOP\n";
    source += " END\n";
    auto run = assemble({{"BIG.zsx", source}}, "BIG,BIG");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.console.find("Fatal error: Symbol table full"), std::string::npos);
    EXPECT_NE(run.file("BIG.lst").find("Fatal error: Symbol table full"), std::string::npos);
    EXPECT_TRUE(run.files.count("BIG.r12"));
}

TEST(Fatal, FailedWriteIsReported) {
    tms7::MemoryPlatform mem;
    mem.files = {{"PROG.zsx", " NOP\n BAD\n END\n"}};
    mem.write_limit = 10;
    tms7::Platform p = mem.platform("PROG,PROG");
    EXPECT_EQ(tms7::run_assembler(p), 2);
    // The match stops after the dot, so it holds for whichever output's write fails.
    EXPECT_NE(mem.console_output.find("Fatal error: Could not write \"prog."), std::string::npos)
        << mem.console_output;
}

}  // namespace
