// Whole runs through the statement driver: the local-symbol records of
// option S, and include lines inside a false conditional block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/object_dump.h"
#include "support/assembly_run.h"

using tms7::testing::assemble;

namespace {

std::string dump(const std::string& bytes) {
    std::string text;
    EXPECT_EQ(tms7::dump_object(bytes, text), 0) << text;
    return text;
}

const char* const kLabels =
    " PUBLIC PUB\n"
    "ABS NOP\n"
    " RSEG CODE\n"
    "REL NOP\n"
    "PUB NOP\n"
    "VAR SET 5\n"
    "CON EQU 7\n"
    " END\n";

// Fixed local labels get a record after their line's code: absolute ones with
// tag 8, relocatable ones with tag 9 and their segment; public labels and SET
// symbols get none.
TEST(DriverRun, OptionSWritesFixedLocalLabels) {
    auto run = assemble({{"PROG.zsx", kLabels}}, "PROG,PROG,PROG,S");
    EXPECT_EQ(run.exit_code, 0) << run.console;
    std::string text = dump(run.file("PROG.r12"));
    std::size_t at = 0;
    for (const char* record : {"36 ABS-BYTE  00", "08 LOCAL-ABS  value=00000000 name=\"ABS\"",
                               "36 ABS-BYTE  00", "09 LOCAL-REL  seg=0 value=00000000 name=\"REL\"",
                               "36 ABS-BYTE  00", "08 LOCAL-ABS  value=00000007 name=\"CON\""}) {
        std::size_t next = text.find(record, at);
        ASSERT_NE(next, std::string::npos) << record << "\n" << text;
        at = next + 1;
    }
    EXPECT_EQ(text.find("name=\"PUB\"", text.find("LOCAL")), std::string::npos) << text;
    EXPECT_EQ(text.find("name=\"VAR\""), std::string::npos) << text;
}

TEST(DriverRun, WithoutOptionSNoLocalLabels) {
    auto run = assemble({{"PROG.zsx", kLabels}}, "PROG,PROG,PROG");
    EXPECT_EQ(dump(run.file("PROG.r12")).find("LOCAL"), std::string::npos);
}

// An include line in a false branch is listed but not followed, so a missing
// file is no error; the same line in a true branch is.
TEST(DriverRun, IncludeInFalseBranchIsListedNotFollowed) {
    auto off = assemble({{"PROG.zsx", " IF 0\n$nosuch\n ENDIF\n NOP\n END\n"}}, "PROG,PROG,PROG");
    EXPECT_EQ(off.exit_code, 0) << off.console;
    EXPECT_NE(off.file("PROG.lst").find("$nosuch\n"), std::string::npos) << off.file("PROG.lst");
    EXPECT_NE(off.file("PROG.lst").find(" NOP\n"), std::string::npos);

    auto on = assemble({{"PROG.zsx", " IF 1\n$nosuch\n ENDIF\n NOP\n END\n"}}, "PROG,PROG,PROG");
    EXPECT_EQ(on.exit_code, 2);
    EXPECT_NE(on.console.find("Error in 2: No such file"), std::string::npos) << on.console;
}

}  // namespace
