/*
 * Runs the whole assembler on files held in memory and judges it by the files it leaves, its
 * console text and its exit code. Each run gets its source files, a command tail of up to four
 * fields (source, list, object, options) and, where prompts are expected, the lines typed in
 * answer. File names are found whatever their case and created as spelled, while messages show
 * them in lower case.
 */
#include <gtest/gtest.h>

#include "support/assembly_run.h"

using tms7::testing::after_banner;
using tms7::testing::assemble;

namespace {

// The smallest source that assembles without a diagnostic, so console text in these tests comes
// from the handling of names and options.
const std::string kSource = " NOP\n END\n";

TEST(CommandLine, SourceNameAloneTakesDefaults) {
    auto run = assemble({{"PROG.zsx", kSource}}, "PROG");
    EXPECT_TRUE(run.files.count("PROG.r12"));
    EXPECT_FALSE(run.files.count("PROG.lst"));
    EXPECT_EQ(after_banner(run.console).find("file ["), std::string::npos);  // nothing prompted
}

TEST(CommandLine, SecondDefaultExtensionIsTried) {
    auto run = assemble({{"PROG.s12", kSource}}, "PROG");
    EXPECT_TRUE(run.files.count("PROG.r12"));
    // The miss on .zsx stays silent; only when .s12 fails as well is there a message, and it names
    // the .s12 file.
    EXPECT_EQ(run.console.find("Could not open"), std::string::npos);
}

TEST(CommandLine, FourFieldsWithOptions) {
    auto run = assemble({{"PROG.zsx", kSource}}, "PROG,PROG,OBJ,XP=60");
    EXPECT_TRUE(run.files.count("PROG.lst"));
    EXPECT_TRUE(run.files.count("OBJ.r12"));
    EXPECT_FALSE(run.files.count("PROG.r12"));
}

TEST(CommandLine, BlanksSeparateFieldsToo) {
    auto run = assemble({{"PROG.zsx", kSource}}, "PROG PROG OBJ X");
    EXPECT_TRUE(run.files.count("PROG.lst"));
    EXPECT_TRUE(run.files.count("OBJ.r12"));
}

TEST(CommandLine, DirectoryAndExtensionInSourceName) {
    auto run = assemble({{"dir/prog.asm", kSource}}, "dir/prog.asm");
    // The default object name keeps only the base name, so the object does not land in dir.
    EXPECT_TRUE(run.files.count("prog.r12"));
}

TEST(CommandLine, BackslashIsAPathDelimiterForTheDefaultName) {
    auto run = assemble({{"DIR\\PROG.ASM", kSource}}, "DIR\\PROG.ASM");
    EXPECT_TRUE(run.files.count("PROG.r12"));
}

TEST(CommandLine, EmptyListFieldAndOptionE) {
    auto run = assemble({{"PROG.zsx", kSource}}, "PROG,,,E");
    EXPECT_FALSE(run.files.count("PROG.lst"));
    EXPECT_TRUE(run.files.count("PROG.r12"));
    EXPECT_EQ(after_banner(run.console).find("Options"), std::string::npos);
}

TEST(Prompts, EmptyCommandLinePromptsForEverything) {
    auto run = assemble({{"PROG.zsx", kSource}}, "", "prog\n\n\nx\n");
    // Typed answers are not echoed, so the four prompts run together: 24 + 17 + 23 + 8 = 72
    // characters. The object prompt already offers prog.r12, built from the first answer.
    EXPECT_EQ(after_banner(run.console).substr(0, 72),
              "Source file [.zsx/.s12]=List file [.lst]=Object file [prog.r12]=Options=");
    EXPECT_TRUE(run.files.count("prog.r12"));
}

TEST(Prompts, AnswerLineMayHoldFurtherNames) {
    // Commas in an answer fill the following fields, so only the options are still asked for.
    auto run = assemble({{"PROG.zsx", kSource}}, "", "prog,lst,obj\nx\n");
    std::string text = after_banner(run.console);
    EXPECT_EQ(text.find("List file"), std::string::npos);
    EXPECT_EQ(text.find("Object file"), std::string::npos);
    EXPECT_NE(text.find("Options="), std::string::npos);
    EXPECT_TRUE(run.files.count("lst.lst"));
    EXPECT_TRUE(run.files.count("obj.r12"));
}

TEST(Prompts, MissingSourceIsAskedForAgain) {
    // A failed source name discards the field, not the run; the new answer is followed by the
    // prompts for the remaining fields, hence four typed lines.
    auto run = assemble({{"GOOD.zsx", kSource}}, "NOPE", "GOOD\n\n\n\n");
    std::string text = after_banner(run.console);
    EXPECT_EQ(text.substr(0, 64),
              "Could not open \"nope.s12\"   code: 2\nSource file [.zsx/.s12]=List");
    EXPECT_TRUE(run.files.count("GOOD.r12"));
}

TEST(Prompts, EndOfInputAtAPromptEndsTheRun) {
    auto run = assemble({}, "NOPE", "");
    EXPECT_EQ(run.exit_code, 2);
    EXPECT_NE(run.console.find("End of input while waiting for an answer"), std::string::npos);
}

TEST(Prompts, TooLongNameIsRefused) {
    std::string long_name(59, 'a');
    auto run = assemble({{"PROG.zsx", kSource}}, long_name, "PROG\n");
    EXPECT_NE(run.console.find("Too long parameter\nSource file [.zsx/.s12]="), std::string::npos);
}

TEST(Prompts, EmptyDefaultObjectNameIsAskedFor) {
    // A source named only by its extension has an empty base name, so the default object would be
    // just ".r12". The run asks instead of creating it.
    auto run = assemble({{".zsx", kSource}}, ".zsx", "obj\n");
    EXPECT_NE(run.console.find("Object file [.r12]="), std::string::npos);
    EXPECT_TRUE(run.files.count("obj.r12"));
}

TEST(Prompts, UnwritableObjectIsAskedForAgain) {
    tms7::MemoryPlatform mem;
    mem.files = {{"PROG.zsx", kSource}};
    // Makes creation of this one file fail with code 13, which the message must repeat. The typed
    // name then replaces the default.
    mem.create_errors["PROG.r12"] = 13;
    mem.console_input = "OTHER\n";
    tms7::Platform p = mem.platform("PROG");
    tms7::run_assembler(p);
    EXPECT_NE(mem.console_output.find("Could not open \"prog.r12\"   code: 13\nObject file [prog.r12]="),
              std::string::npos);
    EXPECT_TRUE(mem.files.count("OTHER.r12"));
}

struct OptionCase {
    const char* options;
    bool valid;
};

class Options : public ::testing::TestWithParam<OptionCase> {};

TEST_P(Options, AcceptedOrHelpShown) {
    // The typed x answers the Options prompt that a refused row brings up again; for an accepted
    // row it is not needed.
    auto run = assemble({{"PROG.zsx", kSource}}, std::string("PROG,PROG,PROG,") + GetParam().options, "x\n");
    bool help = run.console.find("Options available:\n   X     Cross reference and symbol table\n") !=
                std::string::npos;
    EXPECT_EQ(help, !GetParam().valid) << GetParam().options;
    if (!GetParam().valid) {
        EXPECT_NE(run.console.find("   S     Put local symbols in object\nOptions="), std::string::npos);
    }
}

// Letters may be in either case and may be run together or separated by commas or blanks, but a
// repeated letter is refused. P needs '=' and a number from 10 to 150; leading zeros are allowed,
// and a number too large for 32 bits is refused like any other outside the range.
INSTANTIATE_TEST_SUITE_P(Letters, Options, ::testing::Values(
    OptionCase{"X", true}, OptionCase{"xp=60", true}, OptionCase{"P=10", true}, OptionCase{"P=150", true},
    OptionCase{"P=0150", true}, OptionCase{"E,F W S", true}, OptionCase{"P=9", false},
    OptionCase{"P=151", false}, OptionCase{"P", false}, OptionCase{"PX", false}, OptionCase{"XX", false},
    OptionCase{"Q", false}, OptionCase{"P=1000000000000", false}));

TEST(ConsoleFiles, ListingOnTheConsole) {
    auto run = assemble({{"PROG.zsx", " BAD\n END\n"}}, "PROG,CON");
    // The diagnostic is shown once: the list file is the console.
    std::string text = after_banner(run.console);
    std::size_t first = text.find("Invalid instruction");
    ASSERT_NE(first, std::string::npos);
    // The search resumes one character past the first hit, so it finds only a second copy of the
    // message.
    EXPECT_EQ(text.find("Invalid instruction", first + 1), std::string::npos);
    EXPECT_FALSE(run.files.count("CON.lst"));
}

TEST(ConsoleFiles, DiagnosticGoesToListFileAndConsole) {
    auto run = assemble({{"PROG.zsx", " BAD\n END\n"}}, "PROG,PROG");
    EXPECT_NE(run.console.find("Invalid instruction"), std::string::npos);
    // The caret stands under the first letter of BAD, in column 2 because of the leading blank.
    EXPECT_NE(run.file("PROG.lst").find("Error in 1: Invalid instruction\n BAD\n ^\n"), std::string::npos);
}

TEST(ConsoleFiles, SourceTypedOnTheConsoleIsReadOnce) {
    auto run = assemble({}, "con:,,obj", " BAD\n");
    // Both passes read the same typed text; the pass 1 error is shown once.
    EXPECT_NE(run.console.find("Error in 1: Invalid instruction"), std::string::npos);
    // An object file is created even though the source has an error.
    EXPECT_TRUE(run.files.count("obj.r12"));
}

}  // namespace

namespace {

TEST(Prompts, ListingOverTheSourceIsRefused) {
    auto run = assemble({{"PROG.zsx", kSource}}, "PROG,PROG.zsx", "PROG\n\n\n");
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_NE(run.console.find("Could not open \"prog.zsx\"   code: 16\nList file [.lst]="), std::string::npos)
        << run.console;
    // The source must be intact after the refusal: opening it for the listing first and comparing
    // names afterwards would already have emptied it.
    EXPECT_EQ(run.file("PROG.zsx"), kSource);
    EXPECT_TRUE(run.files.count("PROG.lst"));
}

}  // namespace
