/*
 * Assembles generated sources that take the error count and the line number past 32767, the top of
 * a signed 16-bit integer, and checks the exit code and the printed numbers.
 */
#include <gtest/gtest.h>

#include "object/object_dump.h"
#include "support/assembly_run.h"

using tms7::testing::assemble;

namespace {

TEST(Limits, ManyErrorsStillFailTheRun) {
    std::string source;
    // Three more than 32767, so a signed 16-bit count would have turned negative by the end.
    for (int i = 0; i < 32770; ++i) source += " BAD\n";
    source += " END\n";
    auto run = assemble({{"PROG.zsx", source}}, "PROG,PROG");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.file("PROG.lst").find("    Errors:  32770   "), std::string::npos);
    std::string dump;
    tms7::dump_object(run.file("PROG.r12"), dump);
    EXPECT_NE(dump.find("3C ERRORS"), std::string::npos);
}

TEST(Limits, LineNumbersBeyond32767StayPositive) {
    std::string source;
    for (int i = 0; i < 33000; ++i) source += "* comment\n";
    source += " EXTERN E\n DATA E\n NOP\n BAD\n END\n";
    auto run = assemble({{"PROG.zsx", source}}, "PROG");
    EXPECT_EQ(run.console.find("Multiple or invalid declaration"), std::string::npos);
    // 33000 comments, then EXTERN, DATA and NOP on 33001 to 33003, put BAD on 33004.
    EXPECT_NE(run.console.find("Error in 33004: Invalid instruction"), std::string::npos);
}

}  // namespace
