// Whole runs with the `--` options: editor-style errors on the error stream,
// include folders, the make rule of the files read, the quiet console, and
// that none of them changes an object or listing byte.
#include <gtest/gtest.h>

#include <algorithm>

#include "source/host_files.h"
#include "support/assembly_run.h"
#include "support/fixture_files.h"

namespace tms7 {
namespace {

using namespace std::string_literals;
using testing::assemble;
using testing::AssemblyRun;
using testing::gnu_errors;

// Also asks for the make rule in PROG.d, which lets a test see which include file was really read.
RunOptions with_folders(std::vector<std::string> folders) {
    RunOptions options;
    options.include_dirs = std::move(folders);
    options.deps_file = "PROG.d";
    return options;
}

const std::map<std::string, std::string> MACRO_AND_INCLUDE = {
    {"PROG.zsx",
     "        NAME    T\n"
     "$inc/defs\n"
     "        MACRO   #LOAD\n"
     "        LDA     @\\0\n"
     "        ENDMAC\n"
     "        MACRO   #OUTER\n"
     "        #LOAD   \\0\n"
     "        ENDMAC\n"
     "        #LOAD   NOWHERE\n"
     "\t#LOAD\tSOMEWHERE\n"
     "\tLDA\t@MISSING\n"
     " #OUTER DEEP\n"
     "+BAD\n"
     "        END\n"},
    {"inc/defs.zsx", "* definitions\nONE     EQU     1\n\tDATA\tUNKNOWN\n"},
};

TEST(GnuErrors, EachDiagnosticNamesFileLineAndColumnOfTheLineAsStored) {
    AssemblyRun run = assemble(MACRO_AND_INCLUDE, "PROG,PROG,PROG", "", gnu_errors());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors,
              "PROG.zsx:13:1: error: Invalid label\n"
              "inc/defs.zsx:3:7: error: Undefined label: UNKNOWN\n"
              "PROG.zsx:9:9: error: Undefined label: NOWHERE\n"
              "PROG.zsx:9:9: note: in expansion of macro '#LOAD'\n"
              "PROG.zsx:10:2: error: Undefined label: SOMEWHERE\n"
              "PROG.zsx:10:2: note: in expansion of macro '#LOAD'\n"
              "PROG.zsx:11:7: error: Undefined label: MISSING\n"
              "PROG.zsx:12:2: error: Undefined label: DEEP\n"
              "PROG.zsx:12:2: note: in expansion of macro '#LOAD'\n"
              "PROG.zsx:12:2: note: in expansion of macro '#OUTER'\n");
    // The same source without the option: the editor-style lines are an addition on the error
    // stream, while console and files stay equal.
    AssemblyRun plain = assemble(MACRO_AND_INCLUDE, "PROG,PROG,PROG");
    EXPECT_EQ(run.console, plain.console);
    EXPECT_EQ(run.files, plain.files);
    EXPECT_EQ(plain.errors, "");
}

TEST(GnuErrors, ADeepExpansionNamesTheInnermostTwentyCalls) {
    // Each call passes its argument less one, so the arguments run from 30 down to 0. That nests
    // 31 calls, and the last one takes the ELSE branch and refers to the undefined BOTTOM.
    const std::string source =
        "        MACRO   #DOWN\n"
        "        IF      \\0\n"
        "        #DOWN   \\0-1\n"
        "        ELSE\n"
        "        DATA    BOTTOM\n"
        "        ENDIF\n"
        "        ENDMAC\n"
        "        #DOWN   30\n"
        "        END\n";
    AssemblyRun run = assemble({{"PROG.zsx", source}}, "PROG", "", gnu_errors());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(run.errors.rfind("PROG.zsx:8:9: error: Undefined label: BOTTOM\n", 0), 0u) << run.errors;
    // One error line and 20 notes; the 11 outermost of the 31 calls are not named.
    EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 21);
}

TEST(GnuErrors, AnIncludeOpenedByAnExpansionLeavesTheCallsPlace) {
    // The argument turns the first line of the macro body into $defs, so the include is opened
    // from within the expansion.
    const std::string source =
        "        MACRO   #LINE\n"
        "\\0\n"
        "        DATA    NOWHERE\n"
        "        ENDMAC\n"
        "        #LINE   $defs\n"
        "        DATA    LATER\n"
        "        END\n";
    AssemblyRun run = assemble({{"PROG.zsx", source}, {"defs.zsx", "        DATA    INSIDE\n"}}, "PROG", "", gnu_errors());
    // Only NOWHERE, which stands in the macro body, gets the call's place and a note. INSIDE is
    // placed in its own file without a note, and LATER shows that the places in PROG.zsx are right
    // again after the include.
    EXPECT_EQ(run.errors,
              "PROG.zsx:5:9: error: Undefined label: NOWHERE\n"
              "PROG.zsx:5:9: note: in expansion of macro '#LINE'\n"
              "defs.zsx:1:17: error: Undefined label: INSIDE\n"
              "PROG.zsx:6:17: error: Undefined label: LATER\n");
}

TEST(GnuErrors, FatalConditionsAlsoReachTheErrorStream) {
    // The s suffix makes a std::string that keeps the characters behind the NUL; a plain literal
    // would end there and the run would never see it.
    AssemblyRun run = assemble({{"PROG.zsx", "        NOP\n        NOP\0\n        END\n"s}}, "PROG", "", gnu_errors());
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_EQ(run.errors, "tms7asm: fatal error: \"prog.zsx\" is not a text file (NUL byte in line 2)\n");
}

TEST(IncludeFolders, AnIncludeNotFoundByItsOwnNameIsSoughtInEachFolderInOrder) {
    const std::string main = "        NAME    T\n$defs\n        DATA    VALUE\n        END\n";
    struct Case {
        std::map<std::string, std::string> files;
        std::vector<std::string> folders;
        std::string read;  // the include file the run read
    };
    // Each case holds one rule of the search. The name as written wins over a folder, even when
    // only its .s12 form exists and the folder has a .zsx. Among folders the order counts before
    // the extension: a/defs.s12 wins over b/defs.zsx. A folder given as "a/" yields a/defs.s12
    // without a double slash. A folder without the file is passed over.
    const std::vector<Case> cases = {
        {{{"defs.zsx", "VALUE EQU 1\n"}, {"a/defs.zsx", "VALUE EQU 2\n"}}, {"a"}, "defs.zsx"},
        {{{"defs.s12", "VALUE EQU 1\n"}, {"a/defs.zsx", "VALUE EQU 2\n"}}, {"a"}, "defs.s12"},
        {{{"a/defs.s12", "VALUE EQU 1\n"}, {"b/defs.zsx", "VALUE EQU 2\n"}}, {"a/", "b"}, "a/defs.s12"},
        {{{"b/defs.zsx", "VALUE EQU 2\n"}}, {"a", "b"}, "b/defs.zsx"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::string> files = c.files;
        files["PROG.zsx"] = main;
        AssemblyRun run = assemble(files, "PROG,PROG,PROG", "", with_folders(c.folders));
        EXPECT_EQ(run.exit_code, 0) << c.read << "\n" << run.console;
        // The rule names the file actually opened, which tells the candidates apart; the exit code
        // cannot, as both define VALUE. The include also gets a rule of its own without
        // prerequisites, so that make does not stop when that file is later deleted.
        EXPECT_EQ(run.file("PROG.d"), "PROG.r12 PROG.lst: PROG.zsx \\\n " + c.read + "\n\n" + c.read + ":\n");
    }
}

TEST(IncludeFolders, TheListingAndMessagesNameTheIncludeAsWritten) {
    const std::string main = "        NAME    T\n$defs\n        END\n";
    AssemblyRun found_in_folder =
        assemble({{"PROG.zsx", main}, {"lib/defs.zsx", "        DATA    NOWHERE\n"}}, "PROG,PROG,PROG,W", "",
                 with_folders({"lib"}));
    AssemblyRun found_beside =
        assemble({{"PROG.zsx", main}, {"defs.zsx", "        DATA    NOWHERE\n"}}, "PROG,PROG,PROG,W");
    // Checked first, so that the comparison below is known to cover a message that names the
    // include. It must read defs.zsx in both runs, not lib/defs.zsx.
    EXPECT_NE(found_beside.console.find("in \"defs.zsx\""), std::string::npos);
    EXPECT_EQ(found_in_folder.console, found_beside.console);
    EXPECT_EQ(found_in_folder.file("PROG.lst"), found_beside.file("PROG.lst"));
    EXPECT_EQ(found_in_folder.file("PROG.r12"), found_beside.file("PROG.r12"));
}

TEST(IncludeFolders, AMissingIncludeIsReportedAsWithoutFolders) {
    // Folder a holds a different file and b holds nothing, so the search goes through both and
    // fails.
    const std::map<std::string, std::string> files = {{"PROG.zsx", "        NAME    T\n$defs\n        END\n"},
                                                      {"a/other.zsx", "\n"}};
    AssemblyRun searched = assemble(files, "PROG,PROG,PROG", "", with_folders({"a", "b"}));
    AssemblyRun plain = assemble(files, "PROG,PROG,PROG");
    // The message names the include without a folder, and the search must not replace it with a
    // path it tried later.
    EXPECT_NE(plain.console.find("Could not open \"defs.s12\""), std::string::npos);
    EXPECT_EQ(searched.console, plain.console);
    // Console and listing are compared one by one, not the whole file maps, because with_folders
    // also asks for PROG.d.
    EXPECT_EQ(searched.file("PROG.lst"), plain.file("PROG.lst"));
}

TEST(IncludeFolders, AnAbsoluteNameIsNotSought) {
    // The key a//defs.zsx is exactly what joining folder a, a slash and the name /defs would give.
    // If absolute names were sought in folders, the include would be found and the message would
    // be absent.
    AssemblyRun run = assemble({{"PROG.zsx", "        NAME    T\n$/defs\n        END\n"}, {"a//defs.zsx", "\n"}},
                               "PROG,PROG,PROG", "", with_folders({"a"}));
    EXPECT_NE(run.console.find("No such file"), std::string::npos);
}

TEST(Dependencies, TheRuleNamesTheOutputsAndEveryFileReadOnce) {
    RunOptions options;
    options.deps_file = "out/PROG.d";
    // defs is included twice and reads inner.s12 each time, yet both appear once, in the order of
    // their first reading. The list name comes second on the command line, but the rule puts the
    // object first.
    AssemblyRun run = assemble({{"PROG.zsx", "        NAME    T\n$defs\n$defs\n        END\n"},
                                {"defs.zsx", "$inner.s12\n"},
                                {"inner.s12", "* nothing\n"}},
                               "PROG,LIST,OBJ", "", options);
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.file("out/PROG.d"),
              "OBJ.r12 LIST.lst: PROG.zsx \\\n defs.zsx \\\n inner.s12\n\ndefs.zsx:\n\ninner.s12:\n");
    // The second run starts from the files the first left behind, without options, and must show
    // the same console.
    EXPECT_EQ(run.console, assemble(run.files, "PROG,LIST,OBJ").console);
}

TEST(Dependencies, WithoutAListFileTheObjectIsTheOnlyTarget) {
    RunOptions options;
    options.deps_file = "PROG.d";
    const std::map<std::string, std::string> files = {{"PROG.zsx", "        NOP\n        END\n"}};
    // The source gets no rule of its own; only includes do, and there are none here.
    EXPECT_EQ(assemble(files, "PROG", "", options).file("PROG.d"), "PROG.r12: PROG.zsx\n");
    // With no list file and NUL as the object name there is no target to write a rule for.
    EXPECT_EQ(assemble(files, "PROG,,NUL", "", options).file("PROG.d"), "");
    // A run with errors still writes its rule: the next make runs it again anyway.
    AssemblyRun failed = assemble({{"PROG.zsx", "        BAD\n        END\n"}}, "PROG", "", options);
    EXPECT_EQ(failed.exit_code, 2);
    EXPECT_EQ(failed.file("PROG.d"), "PROG.r12: PROG.zsx\n");
}

TEST(Dependencies, AFileThatCannotBeWrittenEndsTheRunWithExitCode2) {
    MemoryPlatform mem;
    mem.files["PROG.zsx"] = "        NOP\n        END\n";
    // The failure is tied to this one path, so the other files of the run can still be created.
    mem.create_errors["ro/PROG.d"] = 13;
    Platform platform = mem.platform("PROG");
    platform.options.deps_file = "ro/PROG.d";
    EXPECT_EQ(run_assembler(platform), 2);
    EXPECT_NE(mem.console_output.find("Fatal error: Could not write \"ro/PROG.d\": cannot be created"),
              std::string::npos);
    EXPECT_EQ(mem.files.count("ro/PROG.d"), 0u);

    // The create error set above does not apply to this path, so exit code 2 now comes from the
    // clash with the source, whose text must be unchanged.
    platform.options.deps_file = "PROG.zsx";  // never over a file the run reads
    EXPECT_EQ(run_assembler(platform), 2);
    EXPECT_EQ(mem.files["PROG.zsx"], "        NOP\n        END\n");
}

TEST(Dependencies, NamesAreWrittenAsMakeReadsThem) {
    // A blank and # get a backslash and $ is doubled, both in the prerequisites and where an
    // include is the target of its own rule. The first name is the main source and gets no such
    // rule.
    EXPECT_EQ(dependency_rule({"my prog.r12"}, {"a b.zsx", "cost$.zsx", "no#1.zsx"}),
              "my\\ prog.r12: a\\ b.zsx \\\n cost$$.zsx \\\n no\\#1.zsx\n\ncost$$.zsx:\n\nno\\#1.zsx:\n");
}

// The runs of every golden fixture, with and without options.
class OptionsOnFixture : public ::testing::TestWithParam<std::string> {
protected:
    // Loaded anew for each test, as the framework creates one fixture object per test and
    // parameter.
    testing::FixtureInputs inputs = testing::load_fixture_inputs(std::filesystem::path(TMS7_FIXTURE_DIR) / GetParam());
    // Every call starts from the same inputs, so two results can differ only through the options;
    // the default is the plain run.
    AssemblyRun run(const RunOptions& options = {}) {
        return assemble(inputs.sources, inputs.command, inputs.typed, options);
    }
};

TEST_P(OptionsOnFixture, NoOptionChangesAnObjectOrListingByte) {
    RunOptions all;
    all.gnu_errors = true;
    all.quiet = true;
    // Neither folder is meant to hold an include, so the search has no effect on which files are
    // read.
    all.include_dirs = {"nowhere", "also/nowhere"};
    all.deps_file = "fixture.d";
    AssemblyRun plain = run();
    AssemblyRun optioned = run(all);
    EXPECT_EQ(optioned.exit_code, plain.exit_code);
    // The rule file is the one output allowed to be extra. It must exist, and it is taken out
    // before the rest is compared.
    EXPECT_EQ(optioned.files.count("fixture.d"), 1u);
    optioned.files.erase("fixture.d");
    EXPECT_EQ(optioned.files, plain.files);
    // A separate run with only this option, because the combined one is quiet and its console may
    // differ from the plain one.
    EXPECT_EQ(run(gnu_errors()).console, plain.console);
}

TEST_P(OptionsOnFixture, QuietShowsTheUsualConsoleOnlyAfterAnError) {
    RunOptions quiet;
    quiet.quiet = true;
    AssemblyRun plain = run();
    AssemblyRun quieted = run(quiet);
    // Exit code 2 marks a failed run; with any other code the quiet console must be empty.
    if (plain.exit_code == 2) {
        EXPECT_EQ(quieted.console, plain.console);
    } else {
        EXPECT_EQ(quieted.console, "");
    }
}

// Each fixture name becomes the parameter of one instance of both tests above.
INSTANTIATE_TEST_SUITE_P(Golden, OptionsOnFixture, ::testing::ValuesIn(testing::fixture_names(TMS7_FIXTURE_DIR)));

TEST(Quiet, AListingOnTheConsoleStaysWithoutTheBanner) {
    RunOptions quiet;
    quiet.quiet = true;
    const std::map<std::string, std::string> files = {{"PROG.zsx", "        NOP\n        END\n"}};
    AssemblyRun plain = assemble(files, "PROG,CON");
    AssemblyRun quieted = assemble(files, "PROG,CON", "", quiet);
    EXPECT_EQ(quieted.exit_code, 0);
    // A listing sent to the console is output that was asked for, so quiet drops only the banner
    // in front of it.
    EXPECT_EQ(quieted.console, testing::after_banner(plain.console));
    // Makes sure the line listed for NOP is really there; two empty strings would pass the
    // comparison above.
    EXPECT_NE(quieted.console.find("0000 00"), std::string::npos);
}

TEST(Quiet, AQuietRunIsSilentAndAnErrorShowsTheUsualConsole) {
    RunOptions quiet;
    quiet.quiet = true;
    const std::map<std::string, std::string> good = {{"PROG.zsx", "        NOP\n        END\n"},
                                                      {"TWO.zsx", "        NAME M1\n        ENDMOD\n        NAME M2\n        END\n"}};
    // PROG fails on a missing include. In TWO the error lies in the first module and a good one
    // follows, so the held-back console must come out complete across modules.
    const std::map<std::string, std::string> bad = {
        {"PROG.zsx", "        NOP\n$missing\n        END\n"},
        {"TWO.zsx", "        NAME M1\n        DATA NOWHERE\n        ENDMOD\n        NAME M2\n        END\n"}};
    // Without a list file (errors on the console only), with an errors-only
    // list file, with a listing, of one and of two modules.
    for (const char* tail : {"PROG", "PROG,,,E", "PROG,PROG", "TWO", "TWO,TWO,,E"}) {
        AssemblyRun silent = assemble(good, tail, "", quiet);
        EXPECT_EQ(silent.exit_code, 0) << tail;
        EXPECT_EQ(silent.console, "") << tail;
        // Quiet must change only the console, so all files are compared with those of a usual run.
        EXPECT_EQ(silent.files, assemble(good, tail).files) << tail;
        AssemblyRun plain = assemble(bad, tail);
        EXPECT_EQ(plain.exit_code, 2) << tail;
        EXPECT_EQ(assemble(bad, tail, "", quiet).console, plain.console) << tail;
    }
}

TEST(Quiet, AFatalErrorShowsTheBannerFirst) {
    RunOptions quiet;
    quiet.quiet = true;
    const std::map<std::string, std::string> files = {{"PROG.zsx", "        NOP\n\0\n"s}};
    AssemblyRun plain = assemble(files, "PROG");
    EXPECT_EQ(plain.exit_code, 2);
    EXPECT_NE(plain.console.find("Fatal error"), std::string::npos);
    // Equality with the plain console means that the banner held back by quiet is still printed,
    // and ahead of the fatal message.
    EXPECT_EQ(assemble(files, "PROG", "", quiet).console, plain.console);
}

}  // namespace
}  // namespace tms7
