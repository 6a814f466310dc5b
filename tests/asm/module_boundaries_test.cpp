// Module boundaries met in awkward places: listing controls before NAME,
// ENDMOD and END inside false conditional blocks, a DEFINE that failed, and
// external numbers that start again in the next module.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "object/object_dump.h"
#include "support/assembly_run.h"

namespace {

struct ModuleRun {
    std::string dump;                 // readable object records
    std::vector<std::string> errors;  // diagnostic header lines, in order
};

ModuleRun run_lines(const std::vector<std::string>& source) {
    std::string text;
    for (const std::string& line : source) text += line + "\n";
    tms7::testing::AssemblyRun run = tms7::testing::assemble({{"PROG.ZSX", text}}, "PROG,PROG,PROG");
    ModuleRun out;
    tms7::dump_object(run.file("PROG.r12"), out.dump);
    std::istringstream console(run.console);
    for (std::string line; std::getline(console, line);) {
        if (line.rfind("Error in ", 0) == 0) out.errors.push_back(line);
    }
    return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ModuleBoundaries, ListingControlsMayPrecedeName) {
    ModuleRun run = run_lines({" TITL 'T'", " LSTCOD +", " STITL 'S'", " NAME FIRST", " BYTE 1", " END"});
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(has(run.dump, "NAME-HEADER  type=0 date=31/12/26 name=\"FIRST\"")) << run.dump;
}

TEST(ModuleBoundaries, EndmodInAFalseBranchDoesNotEndTheModule) {
    ModuleRun run = run_lines({" IF 0", " ENDMOD", " ENDIF", " BYTE 1", " END"});
    EXPECT_TRUE(run.errors.empty());
    EXPECT_TRUE(has(run.dump, "OK: 1 module(s)")) << run.dump;
    EXPECT_TRUE(has(run.dump, "ABS-BYTE  01")) << run.dump;
}

// END in a false block is forced through: the error shows in both passes,
// assembly is on again, so the start address counts; the segment counter was
// not saved because assembly was off when END began.
TEST(ModuleBoundaries, EndInAFalseBranchStillTakesItsStartAddress) {
    ModuleRun run = run_lines({" RSEG CODE", "S BYTE 1", " IF 0", " END S"});
    const std::string nesting = "Error in 4: Bad ELSE or ENDIF nesting";
    EXPECT_EQ(run.errors, (std::vector<std::string>{nesting, nesting}));
    EXPECT_TRUE(has(run.dump, "ABS-BYTE  01\n")) << run.dump;
    EXPECT_TRUE(has(run.dump, "3C ERRORS")) << run.dump;
    EXPECT_TRUE(has(run.dump, "3E END-REL  seg=0 start=00000000")) << run.dump;
    EXPECT_FALSE(has(run.dump, "loc=00000001")) << run.dump;
}

// A DEFINE of a relocatable value leaves an ordinary absolute symbol, which
// the next module no longer knows; external numbers start again at 0.
TEST(ModuleBoundaries, FailedDefineDoesNotSurviveAndExternalsRenumber) {
    ModuleRun run = run_lines({" NAME FIRST", " RSEG CODE", " EXTERN EA,EB", "K DEFINE $", " ENDMOD",
                               " NAME SECOND", " EXTERN EC", " LONG EC,K", " END"});
    EXPECT_EQ(run.errors, (std::vector<std::string>{"Error in 4: Expression is not absolute",
                                                    "Error in 8: Undefined label: K"}));
    EXPECT_TRUE(has(run.dump, "EXTERN  ext=1 name=\"EB\"")) << run.dump;
    EXPECT_TRUE(has(run.dump, "EXTERN  ext=0 name=\"EC\"")) << run.dump;
    EXPECT_TRUE(has(run.dump, "EXT-LONG  ext=0  00 00 00 00")) << run.dump;
}

}  // namespace
